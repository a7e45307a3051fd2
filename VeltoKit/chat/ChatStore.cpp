/*
 * Serves observed reads of the chat state and carries out what has to follow a change of it.
 * Getters register the field they cover before handing out a value, and writes tell observers
 * through the same `fields_`. After a change, observers of the state hear at once or at a pace,
 * the work marks are compared, and the open models take their part of the change set.
 * `threadModels_`, `threadOrder_` and `onScreen_` together decide which models may be dropped. A
 * load brackets itself with `beginArrivals` and `endArrivals` to get the events that `arrived`
 * recorded meanwhile.
 */
#include "VeltoKit/chat/ChatStore.h"

#include <algorithm>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>
#include <unicode/calendar.h>

#include "Platform/dispatch/ChangeTracking.h"
#include "VeltoKit/foundation/HubEvent.h"


namespace velto::kit {

ChatStore::ChatStore(platform::MainLoop& loop, platform::Clock& clock, platform::Duration listPace)
    : loop_(loop),
      clock_(clock),
      listPace_(listPace),
      // So the first paced notice is held back by at most listPace less a second.
      listToldAt_(clock.uptime() - platform::Duration(1)) {}

// Hands out the live state by reference, not a snapshot: a caller that keeps the reference sees
// later changes, in the middle of its work too.
const ChatState& ChatStore::state() const {
    read(ChatStoreField::state);
    return stored;
}
const std::vector<Chat>& ChatStore::chats() const {
    read(ChatStoreField::chats);
    return stored.chats;
}
const std::vector<Bot>& ChatStore::bots() const {
    read(ChatStoreField::bots);
    return stored.bots;
}
const std::vector<ChatWorkMark>& ChatStore::atWork() const {
    read(ChatStoreField::atWork);
    return workMarks_;
}
const std::optional<std::string>& ChatStore::showing() const {
    read(ChatStoreField::showing);
    return showing_;
}
std::int64_t ChatStore::settingsChanged() const {
    read(ChatStoreField::settingsChanged);
    return settingsChanged_;
}
const std::vector<Chat>& ChatStore::archived() const {
    read(ChatStoreField::archived);
    return archived_;
}
const LoadState& ChatStore::archivedLoad() const {
    read(ChatStoreField::archivedLoad);
    return archivedLoad_;
}

void ChatStore::setShowing(std::optional<std::string> v) {
    fields_.set(showing_, std::move(v), ChatStoreField::showing);
}
void ChatStore::setArchived(std::vector<Chat> v) { fields_.set(archived_, std::move(v), ChatStoreField::archived); }
void ChatStore::setArchivedLoad(LoadState v) { fields_.set(archivedLoad_, std::move(v), ChatStoreField::archivedLoad); }

// A counter rather than a flag, so that each call leaves a value observers haven't seen yet.
void ChatStore::settingsMayHaveChanged() {
    ++settingsChanged_;
    tell(ChatStoreField::settingsChanged);
}

// Tells only on a real change: removing a state that isn't there, or storing one equal to the held
// one, returns before the notice.
void ChatStore::setThreadLoad(const std::string& chatID, std::optional<LoadState> v) {
    auto it = threadLoads_.find(chatID);
    if (!v) {
        if (it == threadLoads_.end()) return;
        threadLoads_.erase(it);
    } else {
        if (it != threadLoads_.end() && it->second == *v) return;
        threadLoads_[chatID] = std::move(*v);
    }
    tell(ChatStoreField::threadLoads);
}

// Registers for both fields because either can change the answer. A held thread wins over whatever
// load state is recorded, so a failed or running reload of a thread already held still reads as
// loaded.
LoadState ChatStore::load(const std::string& chatID) const {
    read(ChatStoreField::state);
    read(ChatStoreField::threadLoads);
    if (stored.threads.count(chatID)) return LoadState::loaded();
    auto it = threadLoads_.find(chatID);
    return it == threadLoads_.end() ? LoadState::idle() : it->second;
}

// Lookups.

std::optional<Chat> ChatStore::chat(std::string_view id) const {
    read(ChatStoreField::chats);
    const Chat* c = stored.chat(id);
    if (!c) return std::nullopt;
    // Copied out, so the answer stays usable after the state changes.
    return *c;
}

// Registers for chats and bots, so a change of either makes the observer ask again. The ICU
// calendar is made for each call in the default locale and time zone; if that fails the list is
// empty rather than grouped by wrong days.
std::vector<ChatGroup> ChatStore::chatGroups(ChatGrouping by, std::string_view search, platform::Date now) const {
    read(ChatStoreField::chats);
    read(ChatStoreField::bots);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || !calendar) return {};
    return stored.chatGroups(by, search, now, *calendar);
}

// Unlike `chat`, this passes on the state's own pointer, null when there is none: use it at once
// and don't keep it across a change of the state.
const Bot* ChatStore::bot(const BotID& id) const {
    read(ChatStoreField::bots);
    return stored.bot(id);
}

std::string ChatStore::name(const BotID& of) const {
    read(ChatStoreField::bots);
    return stored.name(of);
}

bool ChatStore::botsKnown() const {
    read(ChatStoreField::bots);
    return stored.botsKnown;
}

std::optional<BotID> ChatStore::newChatBot() const {
    read(ChatStoreField::bots);
    return stored.newChatBot;
}

std::vector<BotID> ChatStore::chatBots(std::optional<bool> providersAsBots) const {
    read(ChatStoreField::bots);
    return stored.chatBots(providersAsBots);
}

std::vector<BotID> ChatStore::botChoices() const {
    read(ChatStoreField::bots);
    return stored.botChoices();
}

// Follow-ups of a change of the state.

void ChatStore::stateTold() {
    // A notice still waiting would only repeat what observers have just heard, so it is cancelled,
    // and the pace counts anew from now.
    listNotice_.cancel();
    listNotice_ = platform::Task();
    listToldAt_ = clock_.uptime();
}

// Many changes within one pace become a single notice. A waiting notice covers later changes too,
// because observers read the state when told, not when the change was made.
void ChatStore::tellStateSoon() {
    if (listNotice_.valid()) return;
    // With a pace of 2, last told at 10 and now at 11, the wait is 1. From 12 on it is zero or
    // less, and observers are told directly.
    const platform::Duration wait = listToldAt_ + listPace_ - clock_.uptime();
    if (wait > platform::Duration(0)) {
        // The lambda captures nothing on purpose: the closure is gone once this statement ends,
        // while its parameters live on in the coroutine's frame. The store goes in as a weak
        // pointer, so a sleeping notice doesn't keep it in use.
        listNotice_ = platform::spawn(
            loop_, [](platform::WeakPtr<ChatStore> weak, platform::Clock& clock,
                      platform::Duration wait) -> asio::awaitable<void> {
                const bool slept = co_await clock.sleep(wait);
                if (!weak || !slept) co_return;
                auto state = co_await asio::this_coro::cancellation_state;
                ChatStore* self = weak.get();
                // Looked up again after the suspension, and dropped if cancelled meanwhile, since
                // `stateTold` may have told observers already.
                if (!self || state.cancelled() != asio::cancellation_type::none) co_return;
                // This task is the one the handle names: let it go rather than cancel itself.
                self->listNotice_.detach();
                self->listNotice_ = platform::Task();
                self->tell(ChatStoreField::state);
                self->stateTold();
            }(weak_.weak(), clock_, wait));
        return;
    }
    tell(ChatStoreField::state);
    stateTold();
}

// With `chatsChanged` the marks are always worked out again; `recheck` asks for that alone,
// without telling `chats`. With neither, nothing happens.
void ChatStore::refreshMarks(bool chatsChanged, bool recheck) {
    if (chatsChanged) tell(ChatStoreField::chats);
    if (!chatsChanged && !recheck) return;
    std::vector<ChatWorkMark> marks;
    for (const ChatAtWork& w : stored.chatsAtWork()) marks.push_back(ChatWorkMark{w.chat.id, w.chat.bot, w.question});
    // Compared as a whole list, so a change of order counts as a change, while a change that
    // leaves chats, bots and questions alike stays quiet.
    if (marks == workMarks_) return;
    workMarks_ = std::move(marks);
    tell(ChatStoreField::atWork);
}

// Refreshes the models named in the change set, or all of them when there is none. Chats without a
// model are passed over, as there is nothing to bring up to date.
void ChatStore::refreshModels(const std::optional<ChangeSet>& changes) {
    // Observers hear once every model of the frame holds its new state.
    platform::NoticeHold hold;
    // A model's observers may call back in and open or drop models: walk a list of ids.
    std::vector<std::string> ids;
    for (const auto& [id, model] : threadModels_)
        if (!changes || changes->count(id)) ids.push_back(id);
    for (const std::string& id : ids) {
        auto it = threadModels_.find(id);
        if (it == threadModels_.end()) continue;
        // Kept for the refresh: its observers may drop it here.
        const std::shared_ptr<ChatThreadModel> model = it->second;
        std::optional<Chat> c;
        if (const Chat* found = stored.chat(id)) c = *found;
        auto thread = stored.threads.find(id);
        const std::vector<Message>* messages = thread == stored.threads.end() ? nullptr : &thread->second;
        std::optional<std::set<std::string>> changed;
        // Every id was filtered by the change set above, so `find` can't miss. An entry without
        // message ids passes none on, which makes the model look at the whole thread.
        if (changes) changed = changes->find(id)->second;
        model->refresh(c, messages, changed);
    }
    hold.end();
}

// Open chats' models.

std::shared_ptr<ChatThreadModel> ChatStore::thread(const std::string& chatID) {
    auto it = threadModels_.find(chatID);
    if (it != threadModels_.end()) return it->second;
    // Shares the store's log cache, and is put in the map before its first refresh so that a call
    // back in for the same chat finds it instead of making a second one.
    auto made = std::make_shared<ChatThreadModel>(chatID, logs_);
    threadModels_.emplace(chatID, made);
    threadOrder_.push_back(chatID);
    std::optional<Chat> c;
    if (const Chat* found = stored.chat(chatID)) c = *found;
    auto thread = stored.threads.find(chatID);
    made->refresh(c, thread == stored.threads.end() ? nullptr : &thread->second);
    return made;
}

void ChatStore::opened(const std::string& chatID) {
    ++onScreen_[chatID];
    (void)thread(chatID);
    // `thread` appends the id only when it makes the model, so an existing one is moved to the end
    // here. Erasing first keeps one entry per chat.
    std::erase(threadOrder_, chatID);
    threadOrder_.push_back(chatID);
}

bool ChatStore::closed(const std::string& chatID) {
    auto it = onScreen_.find(chatID);
    if (it == onScreen_.end()) return false;
    // The entry goes at one instead of staying at zero, because `inUse` takes the mere presence of
    // the key as being on screen.
    if (it->second < 2)
        onScreen_.erase(it);
    else
        --it->second;
    return true;
}

bool ChatStore::inUse(const std::string& chatID) const {
    if (showing_ == chatID) return true;
    if (onScreen_.count(chatID)) return true;
    if (const Chat* c = stored.chat(chatID); c && c->busy) return true;
    if (auto it = threadModels_.find(chatID); it != threadModels_.end() && it->second->busy()) return true;
    return false;
}

void ChatStore::trimModels(const std::function<bool(const std::string&)>& inUse,
                           const std::function<void(const std::string&)>& drop) {
    // Fifteen models with 12 kept give an excess of 3. Models in use are skipped, so the count can
    // stay above the bound when too few others are left.
    if (threadModels_.size() <= threadModelsKept) return;
    std::size_t excess = threadModels_.size() - threadModelsKept;
    // Walks a copy, since `drop` may lead to `forgetModel`, which edits `threadOrder_`. For the
    // same reason each id is checked against the map again.
    const std::vector<std::string> order = threadOrder_;
    for (const std::string& id : order) {
        if (excess == 0) break;
        if (!threadModels_.count(id) || inUse(id)) continue;
        drop(id);
        --excess;
    }
}

bool ChatStore::forgetModel(const std::string& chatID) {
    std::erase(threadOrder_, chatID);
    auto it = threadModels_.find(chatID);
    // Ids come from the model and from the state, as either may hold messages the other lacks. A
    // message in both is listed twice.
    std::vector<std::string> ids;
    if (it != threadModels_.end()) {
        // Taken out of the map but held here until its message ids are read.
        std::shared_ptr<ChatThreadModel> model = std::move(it->second);
        threadModels_.erase(it);
        for (const auto& m : model->messages()) ids.push_back(m->id());
    }
    auto thread = stored.threads.find(chatID);
    if (thread != stored.threads.end())
        for (const Message& m : thread->second) ids.push_back(m.id);
    logs_->forget(chatID, ids);
    setThreadLoad(chatID, std::nullopt);
    staleThreads.erase(chatID);
    return stored.threads.count(chatID) > 0;
}

// Events.

HubEvent ChatStore::resolvePatch(HubEvent event) const {
    if (!event.is<HubEvent::MessageStatusChanged>()) return event;
    const MessagePatch& patch = event.as<HubEvent::MessageStatusChanged>().patch;
    auto thread = stored.threads.find(patch.chatId);
    if (thread == stored.threads.end()) return event;
    const auto& messages = thread->second;
    // Searched from the newest end, where changes are likeliest. Without a held thread or message
    // the patch goes back as it came.
    for (auto m = messages.rbegin(); m != messages.rend(); ++m)
        if (m->id == patch.id) return HubEvent{HubEvent::MessageChanged{patch.applied(*m)}};
    return event;
}

std::optional<std::string> ChatStore::reloadForUnheld(const HubEvent& event) {
    const std::string* chat = nullptr;
    const std::string* message = nullptr;
    if (event.is<HubEvent::Delta>()) {
        chat = &event.as<HubEvent::Delta>().delta.chatId;
        message = &event.as<HubEvent::Delta>().delta.messageId;
    } else if (event.is<HubEvent::Update>()) {
        chat = &event.as<HubEvent::Update>().update.chatId();
        message = &event.as<HubEvent::Update>().update.messageId();
    } else {
        return std::nullopt;
    }
    auto thread = stored.threads.find(*chat);
    if (thread == stored.threads.end()) return std::nullopt;
    const auto& messages = thread->second;
    for (auto m = messages.rbegin(); m != messages.rend(); ++m)
        if (m->id == *message) return std::nullopt;
    const platform::Duration at = clock_.uptime();
    // Expired entries go first, so a key found below was asked for less than `unheldReadEvery`
    // ago, and the map doesn't grow with old messages. Asked at 100, a piece at 104 is refused and
    // one at 105 asks again.
    std::erase_if(unheldReadAt_, [&](const auto& entry) { return at - entry.second >= unheldReadEvery; });
    const std::string key = *chat + "/" + *message;
    if (unheldReadAt_.count(key)) return std::nullopt;
    unheldReadAt_[key] = at;
    return *chat;
}

void ChatStore::letWordsGo(const std::string& chatID, const std::string& messageID) {
    if (auto model = threadModels_.find(chatID); model != threadModels_.end())
        if (auto words = model->second->message(messageID)) words->letWordsGo();
}

// Arrivals during loads.

std::int64_t ChatStore::beginArrivals(const std::string& chatID) {
    Arrivals& entry = arrivals_[chatID];
    // Loads of a chat share one list, and the mark is its length now. If load A starts at 0, two
    // events arrive, B starts at 2 and a third arrives, B gets one event and A gets three.
    const auto mark = static_cast<std::int64_t>(entry.events.size());
    ++entry.waiting;
    return mark;
}

std::vector<HubEvent> ChatStore::endArrivals(const std::string& chatID, std::int64_t mark) {
    auto it = arrivals_.find(chatID);
    if (it == arrivals_.end()) return {};
    auto& events = it->second.events;
    // The mark is clamped to the list, so a negative one yields everything and one past the end
    // yields nothing.
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(mark, 0)), events.size());
    std::vector<HubEvent> out(events.begin() + static_cast<std::ptrdiff_t>(from), events.end());
    // The last load to end frees the list, after the copy was made. Each `beginArrivals` therefore
    // needs exactly one `endArrivals`: a missing one lets the list grow, an extra one cuts off
    // another load.
    if (it->second.waiting < 2)
        arrivals_.erase(it);
    else
        --it->second.waiting;
    return out;
}

void ChatStore::arrived(const std::string& chatID, const HubEvent& event) {
    // An entry exists only while a load runs, so events at other times aren't kept.
    if (auto waiting = arrivals_.find(chatID); waiting != arrivals_.end()) waiting->second.events.push_back(event);
}

}  // namespace velto::kit
