/*
 * Sends the user's words about an inbox item and works out later what to show for them. Words
 * bound for a chat are stored as a reply in the sending phase, then a coroutine delivers them and
 * settles the reply as sent or failed. It writes to a known chat, or asks a bot and remembers the
 * chat it gets back in askChats_. The queries at the end join replies_, askChats_ and spokenAbout_
 * by item key.
 */
#include <unordered_set>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/hub/ChatSend.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/mail/InboxMail.h"
#include "VeltoKit/problems/PlainWords.h"
#include "VeltoKit/projects/ReviewCard.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

namespace {

ReplySaid::Phase saidOf(const MailPhase& phase) {
    switch (phase.kind) {
        case MailPhase::Kind::sending: return ReplySaid::Phase::sending;
        case MailPhase::Kind::sent: return ReplySaid::Phase::sent;
        case MailPhase::Kind::failed: return ReplySaid::Phase::failed;
    }
    return ReplySaid::Phase::failed;
}

}  // namespace

void InboxMail::say(const std::string& words, const MailItem& item, const std::optional<BotID>& bot) {
    const MailSay where = item.say();
    switch (where.kind) {
        case MailSay::Kind::answer:
            if (item.entry && where.button) answer(*where.button, *item.entry, words);
            return;
        case MailSay::Kind::chat: newReply(words, item, where.text, std::nullopt, std::nullopt); return;
        case MailSay::Kind::nowhere: return;
        case MailSay::Kind::ask: {
            auto asked = askBot(item, bot);
            newReply(words, item, std::nullopt, asked ? std::optional(asked->rawValue()) : std::nullopt, item.about());
            return;
        }
    }
}

// The chat remembered from an earlier ask wins over the one in the entry, and both win over the
// caller's bot, so follow-up words stay with the bot that took the first ones.
std::optional<BotID> InboxMail::askBot(const MailItem& item, const std::optional<BotID>& fallback) const {
    const auto& chats = askChats();
    if (auto kept = chats.find(item.key); kept != chats.end()) return BotID::fromRaw(kept->second.bot);
    if (item.entry && item.entry->askChat) return BotID::fromRaw(item.entry->askChat->bot);
    return fallback;
}

void InboxMail::reply(const std::string& words, const MailItem& item, const std::string& chatID) {
    newReply(words, item, chatID, std::nullopt, std::nullopt);
}

// A set chat means a plain chat message; without one, bot and about go to reviewAsk. sendingReply
// looks at chat first.
void InboxMail::newReply(const std::string& words, const MailItem& item, std::optional<std::string> chat,
                         std::optional<std::string> bot, std::optional<std::string> about) {
    // leftBehind needs the whole item once it has dropped out of the caller's list. A later reply
    // replaces the kept one.
    spokenAbout_.insert_or_assign(item.key, item);
    postReply(MailReply{ids_(), words, MailPhase::sending(), std::move(chat), std::move(bot), std::move(about),
                        context_.clock.now()},
              item.key);
}

void InboxMail::postReply(MailReply reply, const std::string& key) {
    const std::string id = reply.id;
    // Stored before the send starts, because sendReply finds the reply by id in replies_. The id
    // is taken above since this move empties the reply.
    replies_[key].push_back(std::move(reply));
    tell(InboxMailField::replies);
    play(Haptic::send);
    sendReply(id, key);
}

// The pointer reaches into the vector under this key, so don't hold it across a push_back to that
// list or a co_await.
MailReply* InboxMail::findReply(const std::string& id, const std::string& key) {
    auto list = replies_.find(key);
    if (list == replies_.end()) return nullptr;
    for (auto& r : list->second)
        if (r.id == id) return &r;
    return nullptr;
}

// Looks the reply up again by id, since the list can have grown while the send was pending. A
// missing reply or an unchanged phase does nothing, so tell runs only on a real change.
void InboxMail::setReplyPhase(const std::string& id, const std::string& key, MailPhase phase) {
    MailReply* r = findReply(id, key);
    if (!r || r->phase == phase) return;
    r->phase = std::move(phase);
    tell(InboxMailField::replies);
}

void InboxMail::sendReply(const std::string& id, const std::string& key) {
    const MailReply* r = findReply(id, key);
    if (!r) return;
    // The coroutine takes its own reply and key plus a shared owner, so it needs neither r nor the
    // caller's strings once it suspends. Nobody awaits it; the outcome shows in the reply's phase.
    platform::spawn(context_.loop, sendingReply(shared_from_this(), *r, key)).detach();
}

platform::Awaitable<void> InboxMail::sendingReply(std::shared_ptr<InboxMail> self, MailReply reply, std::string key) {
    std::optional<HubFailure> failure;
    if (auto client = self->client_; !client) {
        failure = HubFailure(HubError::notJoined());
    } else if (reply.chat) {
        auto sent = co_await client->send(ChatSend{reply.words, {}, *reply.chat, reply.id, {}, false, {}});
        if (!sent) failure = sent.error();
    } else {
        auto asked = co_await reviewAsk(*client, key, reply.words, reply.bot, reply.about, reply.id);
        if (asked) {
            AskChat chat{asked->id, asked->bot};
            auto& chats = self->askChats_;
            // A second ask that lands in the same chat with the same bot changes nothing and isn't
            // announced.
            if (auto kept = chats.find(key); kept == chats.end() || !(kept->second == chat)) {
                chats.insert_or_assign(key, std::move(chat));
                self->tell(InboxMailField::askChats);
            }
        } else {
            failure = asked.error();
        }
    }
    if (failure) {
        self->setReplyPhase(reply.id, key, MailPhase::failed(failureDescription(*failure)));
        self->play(Haptic::error);
    } else {
        self->setReplyPhase(reply.id, key, MailPhase::sent());
        self->play(Haptic::success);
    }
}

// Takes only a failed reply, while retryReply also takes a sent one. Both set the phase to sending
// before the send, so a repeated call returns early.
void InboxMail::retrySay(const std::string& id, const std::string& key) {
    MailReply* r = findReply(id, key);
    if (!r || !r->phase.isFailed()) return;
    setReplyPhase(id, key, MailPhase::sending());
    sendReply(id, key);
}

void InboxMail::retryReply(const std::string& id, const std::string& key, const std::string&) {
    MailReply* r = findReply(id, key);
    // One send at a time per reply, so a late outcome can't overwrite the newer one.
    if (!r || r->phase.isSending()) return;
    setReplyPhase(id, key, MailPhase::sending());
    sendReply(id, key);
}

std::vector<MailItem> InboxMail::leftBehind(const std::vector<MailItem>& items) const {
    std::unordered_set<std::string> keys;
    for (const auto& item : items) keys.insert(item.key);
    const auto& written = replies();
    std::vector<MailItem> out;
    for (const auto& [key, kept] : spokenAbout_) {
        if (keys.count(key)) continue;
        auto list = written.find(key);
        if (list == written.end()) continue;
        std::optional<platform::Date> latest;
        // The time is when the words were written. With replies sent at 9:00 and 9:20 and one
        // failed at 9:40, latest is 9:20.
        for (const auto& r : list->second)
            if (r.phase.isSent() && (!latest || r.at > *latest)) latest = r.at;
        // Without a sent reply the item isn't brought back, as "You replied" would be untrue.
        if (!latest) continue;
        out.push_back(MailItem{kept.key, MailItem::Place::earlier, kept.from, kept.bot, kept.subject, "You replied",
                               latest, false, kept.entry, kept.message, std::nullopt});
    }
    return out;
}

// Tries the sources in the same order as MailItem::replyChat, so the chats listed are the ones
// itemReplies reads for the same items. Change both together.
std::vector<std::string> InboxMail::replyChats(const std::vector<MailItem>& items) const {
    const auto& chats = askChats();
    const auto& written = replies();
    std::vector<std::string> out;
    std::unordered_set<std::string> listed;
    for (const auto& item : items) {
        std::optional<std::string> chat;
        if (item.entry && item.entry->thread)
            chat = item.entry->thread->chatId;
        else if (item.message && item.message->thread)
            chat = item.message->thread->chatId;
        else if (auto kept = chats.find(item.key); kept != chats.end())
            chat = kept->second.id;
        else if (item.entry && item.entry->askChat)
            chat = item.entry->askChat->id;
        else if (auto list = written.find(item.key); list != written.end()) {
            for (auto r = list->second.rbegin(); r != list->second.rend() && !chat; ++r) chat = r->chat;
        }
        // insert tells whether the id is new, so items in chats A, B, A give A, B.
        if (chat && listed.insert(*chat).second) out.push_back(*chat);
    }
    return out;
}

std::map<std::string, ItemReply> InboxMail::itemReplies(const std::vector<MailItem>& items, const ReadChat& read,
                                                        const NameOf& nameOf) const {
    static const std::vector<MailReply> noReplies;
    const auto& chats = askChats();
    const auto& written = replies();
    std::map<std::string, ItemReply> out;
    for (const auto& item : items) {
        auto list = written.find(item.key);
        const std::vector<MailReply>& typed = list == written.end() ? noReplies : list->second;
        auto kept = chats.find(item.key);
        const std::optional<AskChat> askChat =
            kept == chats.end() ? std::nullopt : std::optional<AskChat>(kept->second);
        const std::optional<ReplyChat> chat = item.replyChat(typed, askChat);

        std::vector<ReplySaid> said;
        said.reserve(typed.size());
        for (const auto& r : typed)
            said.push_back(ReplySaid{r.id, r.words, saidOf(r.phase),
                                     r.chat ? r.chat : (askChat ? std::optional(askChat->id) : std::nullopt)});

        std::optional<platform::Date> since;
        ChatRead got;
        if (chat) {
            // An own chat is read without a time limit. In another chat, messages from before the
            // item are left out, so older talk isn't taken for a reply to it.
            since = chat->own ? std::nullopt : item.at;
            got = read(chat->id, since);
        }
        auto spokes = ItemReplyRules::spokes(said, got.messages, got.busy, got.unreadable, since, item.savedAnswer());
        // An item with nothing said is absent from the map, not present with an empty list.
        if (spokes.empty()) continue;

        std::string to;
        if (auto threadName = item.threadBot(); threadName && !threadName->empty())
            to = *threadName;
        else if (chat && got.bot)
            to = nameOf(*got.bot);
        else if (askChat)
            to = nameOf(askChat->bot);
        else if (item.bot)
            to = status::displayName(*item.bot);
        else
            to = item.from;
        out.insert_or_assign(item.key, ItemReply{std::move(spokes), std::move(to),
                                                 chat ? std::optional(chat->id) : std::nullopt});
    }
    return out;
}

}  // namespace velto::kit
