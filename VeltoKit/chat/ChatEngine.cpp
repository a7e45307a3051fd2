/*
 * Joins the four owners into one engine: builds them, passes reads and writes through, and does
 * the work that crosses between them. A change of the chat state here notes the chats revision,
 * alters the stored state, then calls changedNow, which tells observers, refreshes marks and open
 * models and schedules a cache save. The owners' accessors register the reader with change
 * tracking, while `stored` and the `held` reads give the bare value. After a wait or a call to
 * changedNow, a pointer looked up earlier may no longer hold.
 */
#include "VeltoKit/chat/ChatEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include "Platform/foundation/Text.h"
#include "VeltoKit/hub/DeviceNetwork.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/foundation/ShortTime.h"
#include "VeltoKit/status/WidgetRefresh.h"

namespace velto::kit {

// The constructor is private, so std::make_shared can't reach it. Shared ownership is needed from
// the start, since weak_from_this gives an empty pointer without it.
std::shared_ptr<ChatEngine> ChatEngine::make(ChatEngineContext context, ChatEngineOptions options) {
    return std::shared_ptr<ChatEngine>(new ChatEngine(context, std::move(options)));
}

namespace {

// The pool is dereferenced only after the check for null. A null result is what makes hasCache()
// false.
std::shared_ptr<ChatCache> cacheOf(const ChatEngineContext& context, const ChatEngineOptions& options) {
    if (!options.keepsChats || !options.client || !options.store || !context.pool) return nullptr;
    return std::make_shared<ChatCache>(options.store->folder(), *context.pool);
}

}  // namespace

// Members are built in the order the class declares them, not the order written here. `client_` is
// declared last, so cacheOf still sees the client in the options; declared before `persist_`, it
// would have been moved out already and no cache would be made. The store, the outbox and the link
// must likewise come before `persist_`, which is given all three.
ChatEngine::ChatEngine(ChatEngineContext context, ChatEngineOptions options)
    : context_(context),
      store_(context.loop, context.clock, options.listPace),
      link_(context.loop, context.clock, options.frame,
            options.retryPause ? std::move(options.retryPause) : RetryPause(&ChatEngine::retryPause),
            options.steadyAfter, [this](std::vector<HubEvent> batch) { applyEvents(std::move(batch)); }),
      outbox_(options.resendWait, options.sendRetryWait),
      persist_(context.loop, context.clock, options.store, cacheOf(context, options), store_, outbox_, link_),
      signals(&context.signals),
      client_(std::move(options.client)) {}

ChatEngine::~ChatEngine() = default;

platform::Duration ChatEngine::retryPause(int attempt, bool refused) {
    // Attempts count from 0, and a negative one is taken as 0.
    const double n = std::max(attempt, 0);
    // Attempt 3 gives 30 * 8 = 240 s; attempt 4 gives 30 * 16 = 480, cut to 300. Holding the
    // exponent at 4 changes no result, as the outer limit applies from there on.
    if (refused) return platform::Duration(std::min(30 * std::pow(2.0, std::min(n, 4.0)), 300.0));
    // Attempt 3 gives 8 s and attempt 4 would give 16, cut to 15. A very large attempt makes the
    // power infinite, which the limit also brings down to 15.
    return platform::Duration(std::min(std::pow(2.0, n), 15.0));
}

// Observation.

void ChatEngine::observe(std::function<void(ChatEngineField)> observer) {
    // Each owner gets its own copy of the observer, so state the observer shares between calls
    // must be held by reference or pointer. The variant's alternative tells which owner's field
    // moved.
    store_.observe([observer](ChatStoreField f) { observer(f); });
    link_.observe([observer](LiveLinkField f) { observer(f); });
    outbox_.observe([observer](OutboxField f) { observer(f); });
    persist_.observe([observer](PersistenceField f) { observer(f); });
}

const ChatState& ChatEngine::state() const { return store_.state(); }
const std::vector<Chat>& ChatEngine::chats() const { return store_.chats(); }
const std::vector<Bot>& ChatEngine::bots() const { return store_.bots(); }
const std::vector<ChatWorkMark>& ChatEngine::atWork() const { return store_.atWork(); }
HubConnection ChatEngine::connection() const { return link_.connection(); }
const std::optional<platform::Date>& ChatEngine::lostAt() const { return link_.lostAt(); }
const std::optional<platform::Date>& ChatEngine::dataAt() const { return link_.dataAt(); }
ConnectionFailure ChatEngine::failure() const { return link_.failure(); }
HubFit ChatEngine::fit() const { return link_.fit(); }
const std::vector<Chat>& ChatEngine::archived() const { return store_.archived(); }
const LoadState& ChatEngine::archivedLoad() const { return store_.archivedLoad(); }
const std::unordered_map<Route, Draft>& ChatEngine::drafts() const { return outbox_.drafts(); }
const std::unordered_map<ProjectDraftKey, Draft>& ChatEngine::projectDrafts() const { return outbox_.projectDrafts(); }
const Outbox& ChatEngine::outbox() const { return outbox_.outbox(); }
const std::map<std::string, std::string>& ChatEngine::picked() const { return outbox_.picked(); }
bool ChatEngine::showingSaved() const { return persist_.showingSaved(); }
bool ChatEngine::membersRefused() const { return outbox_.membersRefused(); }
std::int64_t ChatEngine::settingsChanged() const { return store_.settingsChanged(); }
const std::optional<bool>& ChatEngine::deviceOnline() const { return link_.deviceOnline(); }
const std::optional<std::string>& ChatEngine::problem() const { return outbox_.problem(); }
const std::optional<std::string>& ChatEngine::showing() const { return store_.showing(); }
const std::optional<std::string>& ChatEngine::newChatProject() const { return outbox_.newChatProject(); }
const std::unordered_map<Route, std::string>& ChatEngine::pickedComputer() const { return outbox_.pickedComputer(); }
const std::map<std::string, RunReply>& ChatEngine::replyingTo() const { return outbox_.replyingTo(); }
const std::optional<std::string>& ChatEngine::newChatPart() const { return outbox_.newChatPart(); }
const std::map<BotID, std::map<std::string, std::string>>& ChatEngine::newChatSettings() const {
    return outbox_.newChatSettings();
}
const std::optional<GroupStart>& ChatEngine::newGroup() const { return outbox_.newGroup(); }

void ChatEngine::setDeviceOnline(std::optional<bool> v) { link_.setDeviceOnline(v); }
void ChatEngine::setProblem(std::optional<std::string> v) { outbox_.setProblem(std::move(v)); }
void ChatEngine::setShowing(std::optional<std::string> v) { store_.setShowing(std::move(v)); }
void ChatEngine::setNewChatProject(std::optional<std::string> v) { outbox_.setNewChatProject(std::move(v)); }
void ChatEngine::setPickedComputer(std::unordered_map<Route, std::string> v) {
    outbox_.setPickedComputer(std::move(v));
}
void ChatEngine::setReplyingTo(std::map<std::string, RunReply> v) { outbox_.setReplyingTo(std::move(v)); }
void ChatEngine::setNewChatPart(std::optional<std::string> v) { outbox_.setNewChatPart(std::move(v)); }
void ChatEngine::setNewChatSettings(std::map<BotID, std::map<std::string, std::string>> v) {
    outbox_.setNewChatSettings(std::move(v));
}
void ChatEngine::setNewGroup(std::optional<GroupStart> v) { outbox_.setNewGroup(std::move(v)); }

platform::Duration ChatEngine::now() const { return context_.clock.uptime(); }
// Wall-clock time, for comparing with the times of chats and messages; now() is uptime and has no
// relation to those.
platform::Date ChatEngine::date() const { return context_.clock.now(); }

// Lookups.

std::optional<Chat> ChatEngine::chat(std::string_view id) const { return store_.chat(id); }

std::vector<ChatGroup> ChatEngine::chatGroups(ChatGrouping by, std::string_view search) const {
    return store_.chatGroups(by, search, date());
}

const Bot* ChatEngine::bot(const BotID& id) const { return store_.bot(id); }
std::string ChatEngine::name(const BotID& of) const { return store_.name(of); }

StatusWord ChatEngine::status(const BotID& of) const {
    const HubConnection now = link_.connection();
    (void)store_.bots();
    // The bots were read just above, before this return, so a caller told "unknown" is still
    // registered for changes of the bots as well as of the connection.
    if (now != HubConnection::live) return StatusWord::unknown;
    return store_.stored.status(of);
}

std::string ChatEngine::place(const BotID& of) const {
    const StatusWord st = status(of);
    const Bot* b = store_.stored.bot(of);
    // Without a live connection status() is unknown, so the last known machine isn't presented as
    // current. This test also guards the pointer for the lines below.
    if (!b || b->machine.empty() || st == StatusWord::unknown) return "Not checked";
    if (st == StatusWord::online) return "On your " + b->machine;
    // Here the computer is reachable and only the bot is missing on it, so blaming the computer
    // would mislead; this must come before the general sentence at the end.
    if (st == StatusWord::offline && b->online && b->available == false)
        return b->name + " isn't available on your " + b->machine;
    // The status words are plain ASCII.
    return "Your " + b->machine + " is " + platform::asciiLowercased(kit::word(st));
}

bool ChatEngine::botsKnown() const { return store_.botsKnown(); }
std::optional<BotID> ChatEngine::newChatBot() const { return store_.newChatBot(); }
std::vector<BotID> ChatEngine::chatBots(std::optional<bool> providersAsBots) const {
    return store_.chatBots(providersAsBots);
}
std::vector<BotID> ChatEngine::botChoices() const { return store_.botChoices(); }

// Returns a copy, so the caller's log is unaffected by later changes in the cache.
WorkLog ChatEngine::workLog(const Message& of) { return store_.logs().log(of).log; }

// Follow-ups of a change of the state.

void ChatEngine::changedNow(std::int64_t revisionBefore, const std::optional<ChangeSet>& changes) {
    // Notices are held back until `end()`, so observers find the marks and the open models already
    // in step with the new state.
    platform::NoticeHold hold;
    store_.tell(ChatStoreField::state);
    store_.stateTold();
    // The revision passed in must have been read before the state was altered; read afterwards,
    // the two would be equal and a moved chat list would go unnoticed.
    store_.refreshMarks(store_.stored.chatsRevision != revisionBefore, true);
    // None refreshes every open model, an empty set refreshes none, and a chat mapped to none is
    // refreshed whole.
    store_.refreshModels(changes);
    // Scheduled before anyone hears, so an observer that throws costs no save.
    persist_.saveCacheSoon();
    hold.end();
}

std::shared_ptr<ChatThreadModel> ChatEngine::thread(const std::string& chatID) { return store_.thread(chatID); }

bool ChatEngine::inUse(const std::string& chatID) const {
    // A chat with a message still on its way counts as in use even when no screen shows it.
    return store_.inUse(chatID) || outbox_.holdsUnlanded(chatID);
}

void ChatEngine::trimModels() {
    // The store is given both the test and the way to drop, so a trimmed chat goes through
    // dropModel and its thread leaves the state along with its model.
    store_.trimModels([this](const std::string& id) { return inUse(id); },
                      [this](const std::string& id) { dropModel(id); });
}

void ChatEngine::dropModel(const std::string& chatID) {
    // With no model held there is nothing to forget, and no notices or save follow.
    if (!store_.forgetModel(chatID)) return;
    const std::int64_t revision = store_.stored.chatsRevision;
    store_.stored.forget(chatID);
    // The empty set means no open model needs a refresh: the only one concerned has just been
    // dropped.
    changedNow(revision, ChangeSet{});
}

// Screens.

platform::Awaitable<void> ChatEngine::refreshChats() {
    // One refresh runs at a time; a call made during another returns at once without waiting for
    // its result.
    if (!client_ || !live() || store_.refreshingChats) co_return;
    auto weak = weak_from_this();
    store_.refreshingChats = true;
    // Taken before the wait, so the merge knows when the list was asked for, not when it arrived.
    const platform::Date askedAt = date();
    // The copy keeps the client alive through the wait even if the engine goes away meanwhile.
    auto client = client_;
    auto fresh = co_await client->chats();
    auto self = weak.lock();
    // The flag needs no reset here, as it went with the engine.
    if (!self) co_return;
    // A failed read leaves the list as it was and reports nothing.
    if (fresh) {
        std::vector<Chat> merged = ChatState::merged(store_.stored.chats, fresh.value(), askedAt);
        // Whole chats: an unread mark or a preview changes in place without moving the update time.
        if (merged != store_.stored.chats) replaceChats(std::move(merged));
    }
    store_.refreshingChats = false;
}

void ChatEngine::warm(const std::optional<std::string>& chatID) {
    if (!chatID || !client_) return;
    if (!link_.mayWarm(*chatID)) return;
    // Client and id are passed as parameters, which the coroutine keeps in its own frame. Captures
    // would live in the temporary lambda and be gone once this statement ends. The engine isn't
    // held, and no one waits for the result.
    platform::spawn(context_.loop, [](std::shared_ptr<HubAPI> client, std::string id) -> asio::awaitable<void> {
        co_await client->warm(std::move(id));
    }(client_, *chatID)).detach();
}

void ChatEngine::markRead(const std::string& chatID) {
    if (!client_) return;
    const Chat* c = store_.stored.chat(chatID);
    // A chat already read stops here, so repeated calls send the hub nothing more.
    if (!c || !c->unread) return;
    const std::int64_t revision = store_.stored.chatsRevision;
    // Marked here before the hub is told, so the screen doesn't wait for an answer.
    store_.stored.markRead(chatID);
    changedNow(revision, ChangeSet{{chatID, std::nullopt}});
    link_.presented(chatID);
    // Looked up again: the follow-ups may have called back in.
    if (const Chat* after = store_.stored.chat(chatID)) sendRead(chatID, after->updatedAt, true);
}

std::optional<HubTrouble> ChatEngine::trouble() const {
    // Tested before the connection, so a needed update is reported even while the link is live.
    if (fit() == HubFit::updateNeeded) return HubTrouble::updateNeeded;
    switch (connection()) {
        case HubConnection::connecting:
        case HubConnection::live: return std::nullopt;
        case HubConnection::lost: return HubTrouble::lost;
        case HubConnection::refused: return HubTrouble::keyTurnedOff;
        case HubConnection::notJoined: return HubTrouble::notJoined;
    }
    return std::nullopt;
}

std::optional<ConnectionView> ChatEngine::reach() const {
    if (connection() != HubConnection::lost) return std::nullopt;
    ConnectionInput input;
    input.device = ConnectionDevice::mac;
    input.deviceOnline = deviceOnline();
    // A lost link with no recorded cause is shown as no answer.
    input.failure = failure() == ConnectionFailure::none ? ConnectionFailure::noAnswer : link_.heldFailure();
    input.updating = signals->updating(date());
    // The time of the last data is preferred, then the moment of the loss. Both accessors return
    // references to the same type, so nothing is copied; with neither time known, `asOf` stays
    // unset.
    const auto& at = dataAt() ? dataAt() : lostAt();
    if (at) input.asOf = shortTime(*at);
    input.searched = signals->searched();
    return ConnectionState::view(input);
}

ReplyProgress ChatEngine::progress(const Message& of) const {
    switch (connection()) {
        case HubConnection::lost:
        case HubConnection::refused:
        case HubConnection::notJoined: {
            // The time worked stops at the loss, since nothing is known of the reply after it.
            // Work begun at 10:00:00 with the link lost at 10:00:40 shows 40 s, however long the
            // loss lasts.
            const platform::Date until = lostAt() ? *link_.heldLostAt() : date();
            const double t = (until - of.workStart()).count();
            // A reply begun at or after the loss has no time to show: one begun 5 s later gives -5
            // and reads as reconnecting.
            if (t > 0) return {ReplyProgress::LostConnection{t}};
            return {ReplyProgress::Reconnecting{}};
        }
        case HubConnection::connecting: return {ReplyProgress::Reconnecting{}};
        case HubConnection::live: break;
    }
    (void)store_.bots();
    (void)store_.chats();
    // The two reads above register the caller for bots and chats, as the lookups below go to the
    // bare state.
    const ChatState& stored = store_.stored;
    if (const Chat* c = stored.chat(of.chatId)) {
        if (const Bot* b = stored.bot(c->bot)) {
            const StatusWord word = stored.status(c->bot);
            // A computer that is resting or offline outranks stopping and waiting, because neither
            // can go on until it is back. An unknown chat or bot falls through to the reply's own
            // state.
            if (word == StatusWord::resting || word == StatusWord::offline)
                return {ReplyProgress::WaitingForComputer{b->machine}};
        }
    }
    // Tested before the waiting status, so a reply stopped before it began shows as stopping.
    if (of.run && of.run->stopping) return {ReplyProgress::Stopping{}};
    if (of.status == MessageStatus::waiting()) return {ReplyProgress::WaitingToStart{}};
    return {ReplyProgress::Working{of.workStart()}};
}

}  // namespace velto::kit
