/*
 * Folds hub events and freshly read lists and threads into one copy held in memory. apply sends
 * each event to the step for its kind; a step that finds a gap in a loaded thread answers the
 * chat's id, messages() can join the page then read with what is held, and setThread stores a
 * thread. Message events for a thread that isn't loaded are dropped. `chats` must stay sorted
 * newest first, since put finds places by that order. `streamedLength` only saves recounting long
 * texts, so losing an entry costs time and nothing else.
 */
#include "VeltoKit/chat/ChatState.h"

#include <algorithm>
#include <unordered_map>

#include "VeltoKit/chat/BotLooks.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/foundation/LiveUpdate.h"
#include "VeltoKit/foundation/MessagePatch.h"
#include "VeltoKit/foundation/TextDelta.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

namespace {

// The last message with the id: threads are searched from their end.
template <class Messages>
auto findLast(Messages& messages, std::string_view id) -> decltype(&messages.front()) {
    // The pointer returned reaches into the vector, so adding or removing messages can leave it
    // dangling.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

// The sort is stable, so chats updated at the same moment keep their order; merged relies on this
// to leave fresh chats ahead of kept ones.
void sortNewestFirst(std::vector<Chat>& chats) {
    std::stable_sort(chats.begin(), chats.end(), [](const Chat& a, const Chat& b) { return a.updatedAt > b.updatedAt; });
}

// Before the first chat updated at the same moment as `chat` or earlier.
std::vector<Chat>::iterator placeFor(std::vector<Chat>& chats, const Chat& chat) {
    // Needs a sorted list. With times 9, 7, 5, a chat of time 7 goes before the held 7, and one of
    // time 4 goes to the end.
    return std::find_if(chats.begin(), chats.end(), [&](const Chat& c) { return c.updatedAt <= chat.updatedAt; });
}

}  // namespace

const Chat* ChatState::chat(std::string_view id) const {
    auto found = std::find_if(chats.begin(), chats.end(), [&](const Chat& c) { return c.id == id; });
    return found == chats.end() ? nullptr : &*found;
}

const Bot* ChatState::bot(const BotID& id) const {
    auto found = std::find_if(bots.begin(), bots.end(), [&](const Bot& b) { return b.id == id; });
    return found == bots.end() ? nullptr : &*found;
}

std::optional<std::string> ChatState::settledAnchor(std::string_view chatID) const {
    auto thread = threads.find(chatID);
    if (thread == threads.end() || thread->second.empty()) return std::nullopt;
    const Message* before = nullptr;
    for (const auto& message : thread->second) {
        // Settled messages after an open one don't count: with a settled, b open and c settled the
        // anchor is a, so a read after it covers b again.
        if (message.status.isOpen()) return before ? std::optional(before->id) : std::nullopt;
        before = &message;
    }
    return before->id;
}

std::optional<std::vector<Message>> ChatState::messages(std::string_view chatID, std::string_view anchor,
                                                        const ChatThread& answer) const {
    if (!answer.page) return answer.messages;
    auto thread = threads.find(chatID);
    if (thread == threads.end()) return std::nullopt;
    const auto& held = thread->second;
    // Searching from the end finds the last message with the id, and base() of that reverse
    // iterator points one past it, which keeps the anchor inside the copied range.
    auto at = std::find_if(held.rbegin(), held.rend(), [&](const Message& m) { return m.id == anchor; });
    if (at == held.rend()) return std::nullopt;
    // A hub whose `after` leaves the anchor out would otherwise lose it on every anchored read.
    const auto end = at.base();
    // With a, b, c, d held and b as the anchor, an answer of c, d gives a, b, c, d with the
    // answer's copies, and an answer of b, c gives a, b, c: what was held after the anchor goes
    // unless the answer brings it. The sorted views point into `answer`, which stays unchanged
    // while they are searched.
    std::vector<std::string_view> answered;
    answered.reserve(answer.messages.size());
    for (const auto& m : answer.messages) answered.push_back(m.id);
    std::sort(answered.begin(), answered.end());
    std::vector<Message> out;
    for (auto it = held.begin(); it != end; ++it)
        if (!std::binary_search(answered.begin(), answered.end(), std::string_view(it->id))) out.push_back(*it);
    out.insert(out.end(), answer.messages.begin(), answer.messages.end());
    return out;
}

std::optional<std::vector<Message>> ChatState::messages(std::string_view chatID,
                                                        const std::vector<Message>& with) const {
    auto thread = threads.find(chatID);
    if (thread == threads.end()) return std::nullopt;
    std::vector<Message> out = thread->second;
    std::unordered_map<std::string, size_t> at;
    // try_emplace keeps the first index of a repeated id, so the earliest copy is the one
    // replaced.
    for (size_t i = 0; i < out.size(); ++i) at.try_emplace(out[i].id, i);
    for (const auto& m : with) {
        auto found = at.find(m.id);
        if (found != at.end()) {
            out[found->second] = m;
        } else {
            // Noting the new index lets a later message in `with` that has the same id replace
            // this one instead of being added twice.
            at.emplace(m.id, out.size());
            out.push_back(m);
        }
    }
    return out;
}

std::vector<Chat> ChatState::merged(const std::vector<Chat>& stored, const std::vector<Chat>& fresh,
                                    platform::Date askedAt) {
    std::vector<Chat> out;
    std::unordered_map<std::string, size_t> at;
    // Of chats repeated in the fresh list the first is taken.
    for (const auto& c : fresh)
        if (at.try_emplace(c.id, out.size()).second) out.push_back(c);
    std::vector<Chat> kept;
    for (const auto& s : stored) {
        auto found = at.find(s.id);
        if (found != at.end()) {
            // A stored copy that is strictly newer came from an event the fresh list had not seen
            // yet; on equal times the fresh copy wins.
            if (s.updatedAt > out[found->second].updatedAt) out[found->second] = s;
        } else if (s.updatedAt >= askedAt) {
            // A stored chat missing from the fresh list may have appeared after the hub built it,
            // so it stays if updated at or after `askedAt`. Asked at 100, a chat of time 100 stays
            // and one of time 99 is taken as removed.
            kept.push_back(s);
        }
    }
    out.insert(out.end(), kept.begin(), kept.end());
    sortNewestFirst(out);
    return out;
}

void ChatState::put(const Chat& c) {
    auto found = std::find_if(chats.begin(), chats.end(), [&](const Chat& x) { return x.id == c.id; });
    if (found == chats.end()) {
        chats.insert(placeFor(chats, c), c);
        ++chatsRevision;
        return;
    }
    // An identical chat leaves the revision alone, so nobody watching it sees a change.
    if (*found == c) return;
    // The settings are held by chat id alone, so after a change of bot the old bot's values would
    // pass for the new one's.
    if (!(found->bot == c.bot)) settings.erase(c.id);
    ++chatsRevision;
    // The chat stays in place when its new time still fits between its neighbours, by the same
    // rule as placeFor. With times 9, 7, 5, the middle one can become 8 where it stands, but at 9
    // it must move ahead of the first.
    const bool firstOrAfterLater = found == chats.begin() || std::prev(found)->updatedAt > c.updatedAt;
    const bool lastOrBeforeEarlier = std::next(found) == chats.end() || std::next(found)->updatedAt <= c.updatedAt;
    if (firstOrAfterLater && lastOrBeforeEarlier) {
        *found = c;
        return;
    }
    chats.erase(found);
    chats.insert(placeFor(chats, c), c);
}

std::optional<std::string> ChatState::apply(const HubEvent& event) {
    return std::visit(
        [&](const auto& e) -> std::optional<std::string> {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, HubEvent::Bots>) {
                bots = e.bots;
                newChatBot = e.newChatBot;
                botsKnown = true;
                BotLooks::take(bots);
            } else if constexpr (std::is_same_v<E, HubEvent::ChatChanged>) {
                put(e.chat);
            } else if constexpr (std::is_same_v<E, HubEvent::ChatRemoved>) {
                auto found = std::find_if(chats.begin(), chats.end(), [&](const Chat& c) { return c.id == e.id; });
                if (found != chats.end()) {
                    chats.erase(found);
                    ++chatsRevision;
                }
                forget(e.id);
            } else if constexpr (std::is_same_v<E, HubEvent::MessageChanged>) {
                auto thread = threads.find(e.message.chatId);
                // A key in `threads` means the chat is loaded, so starting a thread from this one
                // message would pass it off as the whole conversation.
                if (thread == threads.end()) return std::nullopt;
                // The length has to go with the old text, because applyDelta checks only the byte
                // count: "é" and "ab" both take 2 bytes but 1 and 2 UTF-16 units.
                streamedLength.erase({e.message.chatId, e.message.id});
                if (Message* held = findLast(thread->second, e.message.id))
                    *held = e.message;
                else
                    thread->second.push_back(e.message);
            } else if constexpr (std::is_same_v<E, HubEvent::Delta>) {
                return applyDelta(e.delta);
            } else if constexpr (std::is_same_v<E, HubEvent::Update>) {
                return applyUpdate(e.update);
            } else if constexpr (std::is_same_v<E, HubEvent::MessageStatusChanged>) {
                return applyPatch(e.patch);
            }
            return std::nullopt;
        },
        event.value);
}

// Offsets count UTF-16 units while the text is held as UTF-8. With "hello" held, an offset of 7 is
// a gap and asks for a read; offset 3 with "lo wor" overlaps by 2 units, so " wor" is added and
// the new length is 3 + 6 = 9. The overlapping part isn't compared with the held text.
std::optional<std::string> ChatState::applyDelta(const TextDelta& d) {
    auto thread = threads.find(d.chatId);
    if (thread == threads.end()) return std::nullopt;
    Message* message = findLast(thread->second, d.messageId);
    if (!message) return std::nullopt;
    // An offset below zero names no place in a text.
    if (d.offset < 0) return std::nullopt;
    const MessageKey key{d.chatId, d.messageId};
    int64_t have = 0;
    // The stored count is used only while the byte length still matches; otherwise the text was
    // changed elsewhere and is counted anew.
    auto stored = streamedLength.find(key);
    if (stored != streamedLength.end() && stored->second.utf8 == static_cast<int64_t>(message->text.size()))
        have = stored->second.utf16;
    else
        have = utf16Length(message->text);
    if (d.offset > have) return d.chatId;
    const int64_t overlap = have - d.offset;
    const int64_t n = utf16Length(d.text);
    // Covers a delta sent twice as well as an empty one, both of which add nothing.
    if (overlap >= n) return std::nullopt;
    message->text += overlap == 0 ? d.text : utf16Suffix(d.text, overlap);
    streamedLength.insert_or_assign(key, StreamedLength{static_cast<int64_t>(message->text.size()), d.offset + n});
    return std::nullopt;
}

std::optional<std::string> ChatState::applyUpdate(const LiveUpdate& u) {
    auto thread = threads.find(u.chatId());
    if (thread == threads.end()) return std::nullopt;
    Message* message = findLast(thread->second, u.messageId());
    if (!message) return std::nullopt;
    // The number of updates held decides the case: one that skips ahead asks for a new read, the
    // next in line is added, and a repeat changes nothing.
    switch (u.place(message->updates.size())) {
    case LiveUpdate::Placing::missing: return u.chatId();
    case LiveUpdate::Placing::append: message->updates.push_back(u.update()); break;
    case LiveUpdate::Placing::alreadyHeld: break;
    }
    return std::nullopt;
}

std::optional<std::string> ChatState::applyPatch(const MessagePatch& p) {
    auto thread = threads.find(p.chatId);
    if (thread == threads.end()) return std::nullopt;
    Message* message = findLast(thread->second, p.id);
    // A patch carries only changes to a message, so one that isn't held can't be built from it and
    // the thread must be read.
    if (!message) return p.chatId;
    *message = p.applied(*message);
    return std::nullopt;
}

// Leaves `newChatBot` as it was, since a plain list doesn't carry it; the Bots event sets both.
void ChatState::setBots(std::vector<Bot> list) {
    bots = std::move(list);
    botsKnown = true;
    BotLooks::take(bots);
}

void ChatState::setChats(std::vector<Chat> list) {
    // Sorting comes before the comparison, so the same chats arriving in another order don't count
    // as a change unless equal times are swapped.
    sortNewestFirst(list);
    if (list == chats) return;
    chats = std::move(list);
    ++chatsRevision;
}

void ChatState::setThread(const ChatThread& t) {
    // put must come before the settings are stored: if the chat's bot changed, it erases the held
    // settings, and would take the new ones with them.
    put(t.chat);
    for (const auto& m : t.messages) streamedLength.erase({t.chat.id, m.id});
    threads.insert_or_assign(t.chat.id, t.messages);
    if (t.settings) settings.insert_or_assign(t.chat.id, *t.settings);
}

void ChatState::forget(std::string_view chatID) {
    auto thread = threads.find(chatID);
    if (thread == threads.end()) return;
    // The lengths are found through the thread's messages, so they must be erased before the
    // thread is. The chat's settings and its place in the list stay.
    for (const auto& m : thread->second) streamedLength.erase({std::string(chatID), m.id});
    threads.erase(thread);
}

void ChatState::markRead(std::string_view chatID) {
    auto found = std::find_if(chats.begin(), chats.end(), [&](const Chat& c) { return c.id == chatID; });
    if (found == chats.end() || !found->unread) return;
    found->unread = false;
    // The update time is untouched, so the order holds and only the revision has to rise.
    ++chatsRevision;
}

void ChatState::setSettings(Settings values, const std::string& chatID) {
    settings.insert_or_assign(chatID, std::move(values));
}

std::string ChatState::name(const BotID& of) const {
    if (const Bot* b = bot(of)) return b->name;
    return kit::status::displayName(of);
}

StatusWord ChatState::status(const BotID& of) const {
    if (const Bot* b = bot(of)) return kit::status::status(*b);
    return StatusWord::unknown;
}

std::vector<BotID> ChatState::botChoices() const {
    if (bots.empty() && !botsKnown) return {BotID::hermes(), BotID::claude(), BotID::codex()};
    return chatBots(std::nullopt);
}

std::vector<BotID> ChatState::chatBots(std::optional<bool> providersAsBots) const {
    std::vector<BotID> out;
    for (const auto& b : bots)
        if (providersAsBots.value_or(true) || b.made) out.push_back(b.id);
    return out;
}

// Both fields left out tell how the state was reached rather than what it holds, so two states
// with the same content are equal whatever events led there.
bool ChatState::operator==(const ChatState& other) const {
    return bots == other.bots && botsKnown == other.botsKnown && newChatBot == other.newChatBot &&
           chats == other.chats && threads == other.threads && settings == other.settings;
}

}  // namespace velto::kit
