#include "VeltoKit/chat/ChatEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>
#include <unicode/calendar.h>

#include "Platform/foundation/Text.h"
#include "VeltoKit/hub/DeviceNetwork.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/foundation/ShortTime.h"
#include "VeltoKit/status/WidgetRefresh.h"

namespace velto::kit {

std::shared_ptr<ChatEngine> ChatEngine::make(ChatEngineContext context, ChatEngineOptions options) {
    return std::shared_ptr<ChatEngine>(new ChatEngine(context, std::move(options)));
}

ChatEngine::ChatEngine(ChatEngineContext context, ChatEngineOptions options)
    : signals(&context.signals),
      context_(context),
      frame_(options.frame),
      listPace_(options.listPace),
      // So the first paced notice is held back by at most listPace less a second.
      listToldAt_(context.clock.uptime() - platform::Duration(1)),
      retryPause_(std::move(options.retryPause)),
      steadyAfter_(options.steadyAfter),
      client_(std::move(options.client)),
      store_(std::move(options.store)),
      resendWait_(options.resendWait),
      sendRetryWait_(options.sendRetryWait) {
    if (!retryPause_) retryPause_ = &ChatEngine::retryPause;
    if (options.keepsChats && client_ && store_ && context_.pool)
        cache_ = std::make_shared<ChatCache>(store_->folder(), *context_.pool);
}

ChatEngine::~ChatEngine() = default;

platform::Duration ChatEngine::retryPause(int attempt, bool refused) {
    const double n = std::max(attempt, 0);
    if (refused) return platform::Duration(std::min(30 * std::pow(2.0, std::min(n, 4.0)), 300.0));
    return platform::Duration(std::min(std::pow(2.0, n), 15.0));
}

// Observation.

void ChatEngine::read(ChatEngineField field) const { fields_.read(field); }

void ChatEngine::tell(ChatEngineField field) {
    // Under a notice hold (a change's follow-ups) they hear once every open chat's model holds the change.
    if (auto self = weak_from_this().lock()) {
        platform::NoticeHold::give([self = std::move(self), field] { self->tellNow(field); });
        return;
    }
    tellNow(field);
}

void ChatEngine::tellNow(ChatEngineField field) { fields_.changed(field); }

const ChatState& ChatEngine::state() const {
    read(ChatEngineField::state);
    return stored_;
}
const std::vector<Chat>& ChatEngine::chats() const {
    read(ChatEngineField::chats);
    return stored_.chats;
}
const std::vector<Bot>& ChatEngine::bots() const {
    read(ChatEngineField::bots);
    return stored_.bots;
}
const std::vector<ChatWorkMark>& ChatEngine::atWork() const {
    read(ChatEngineField::atWork);
    return workMarks_;
}
HubConnection ChatEngine::connection() const {
    read(ChatEngineField::connection);
    return connection_;
}
const std::optional<platform::Date>& ChatEngine::lostAt() const {
    read(ChatEngineField::lostAt);
    return lostAt_;
}
const std::optional<platform::Date>& ChatEngine::dataAt() const {
    read(ChatEngineField::dataAt);
    return dataAt_;
}
ConnectionFailure ChatEngine::failure() const {
    read(ChatEngineField::failure);
    return failure_;
}
HubFit ChatEngine::fit() const {
    read(ChatEngineField::fit);
    return fit_;
}
const std::vector<Chat>& ChatEngine::archived() const {
    read(ChatEngineField::archived);
    return archived_;
}
const LoadState& ChatEngine::archivedLoad() const {
    read(ChatEngineField::archivedLoad);
    return archivedLoad_;
}
const std::unordered_map<Route, Draft>& ChatEngine::drafts() const {
    read(ChatEngineField::drafts);
    return drafts_;
}
const std::unordered_map<ProjectDraftKey, Draft>& ChatEngine::projectDrafts() const {
    read(ChatEngineField::projectDrafts);
    return projectDrafts_;
}
const Outbox& ChatEngine::outbox() const {
    read(ChatEngineField::outbox);
    return outbox_;
}
const std::map<std::string, std::string>& ChatEngine::picked() const {
    read(ChatEngineField::picked);
    return picked_;
}
bool ChatEngine::showingSaved() const {
    read(ChatEngineField::showingSaved);
    return showingSaved_;
}
bool ChatEngine::membersRefused() const {
    read(ChatEngineField::membersRefused);
    return membersRefused_;
}
std::int64_t ChatEngine::settingsChanged() const {
    read(ChatEngineField::settingsChanged);
    return settingsChanged_;
}
const std::optional<bool>& ChatEngine::deviceOnline() const {
    read(ChatEngineField::deviceOnline);
    return deviceOnline_;
}
const std::optional<std::string>& ChatEngine::problem() const {
    read(ChatEngineField::problem);
    return problem_;
}
const std::optional<std::string>& ChatEngine::showing() const {
    read(ChatEngineField::showing);
    return showing_;
}
const std::optional<std::string>& ChatEngine::newChatProject() const {
    read(ChatEngineField::newChatProject);
    return newChatProject_;
}
const std::unordered_map<Route, std::string>& ChatEngine::pickedComputer() const {
    read(ChatEngineField::pickedComputer);
    return pickedComputer_;
}
const std::map<std::string, RunReply>& ChatEngine::replyingTo() const {
    read(ChatEngineField::replyingTo);
    return replyingTo_;
}
const std::optional<std::string>& ChatEngine::newChatPart() const {
    read(ChatEngineField::newChatPart);
    return newChatPart_;
}
const std::map<BotID, std::map<std::string, std::string>>& ChatEngine::newChatSettings() const {
    read(ChatEngineField::newChatSettings);
    return newChatSettings_;
}
const std::optional<GroupStart>& ChatEngine::newGroup() const {
    read(ChatEngineField::newGroup);
    return newGroup_;
}

void ChatEngine::setDeviceOnline(std::optional<bool> v) { set(deviceOnline_, v, ChatEngineField::deviceOnline); }
void ChatEngine::setProblem(std::optional<std::string> v) { set(problem_, std::move(v), ChatEngineField::problem); }
void ChatEngine::setShowing(std::optional<std::string> v) { set(showing_, std::move(v), ChatEngineField::showing); }
void ChatEngine::setNewChatProject(std::optional<std::string> v) {
    set(newChatProject_, std::move(v), ChatEngineField::newChatProject);
}
void ChatEngine::setPickedComputer(std::unordered_map<Route, std::string> v) {
    set(pickedComputer_, std::move(v), ChatEngineField::pickedComputer);
}
void ChatEngine::setReplyingTo(std::map<std::string, RunReply> v) {
    set(replyingTo_, std::move(v), ChatEngineField::replyingTo);
}
void ChatEngine::setNewChatPart(std::optional<std::string> v) { set(newChatPart_, std::move(v), ChatEngineField::newChatPart); }
void ChatEngine::setNewChatSettings(std::map<BotID, std::map<std::string, std::string>> v) {
    set(newChatSettings_, std::move(v), ChatEngineField::newChatSettings);
}
void ChatEngine::setNewGroup(std::optional<GroupStart> v) { set(newGroup_, std::move(v), ChatEngineField::newGroup); }

void ChatEngine::setThreadLoad(const std::string& chatID, std::optional<LoadState> v) {
    auto it = threadLoads_.find(chatID);
    if (!v) {
        if (it == threadLoads_.end()) return;
        threadLoads_.erase(it);
    } else {
        if (it != threadLoads_.end() && it->second == *v) return;
        threadLoads_[chatID] = std::move(*v);
    }
    tell(ChatEngineField::threadLoads);
}

platform::Duration ChatEngine::now() const { return context_.clock.uptime(); }
platform::Date ChatEngine::date() const { return context_.clock.now(); }

// Lookups.

std::optional<Chat> ChatEngine::chat(std::string_view id) const {
    read(ChatEngineField::chats);
    const Chat* c = stored_.chat(id);
    if (!c) return std::nullopt;
    return *c;
}

std::vector<ChatGroup> ChatEngine::chatGroups(ChatGrouping by, std::string_view search) const {
    read(ChatEngineField::chats);
    read(ChatEngineField::bots);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || !calendar) return {};
    return stored_.chatGroups(by, search, date(), *calendar);
}

const Bot* ChatEngine::bot(const BotID& id) const {
    read(ChatEngineField::bots);
    return stored_.bot(id);
}

std::string ChatEngine::name(const BotID& of) const {
    read(ChatEngineField::bots);
    return stored_.name(of);
}

StatusWord ChatEngine::status(const BotID& of) const {
    read(ChatEngineField::connection);
    read(ChatEngineField::bots);
    if (connection_ != HubConnection::live) return StatusWord::unknown;
    return stored_.status(of);
}

std::string ChatEngine::place(const BotID& of) const {
    const StatusWord st = status(of);
    const Bot* b = stored_.bot(of);
    if (!b || b->machine.empty() || st == StatusWord::unknown) return "Not checked";
    if (st == StatusWord::online) return "On your " + b->machine;
    if (st == StatusWord::offline && b->online && b->available == false)
        return b->name + " isn't available on your " + b->machine;
    // The status words are plain ASCII.
    return "Your " + b->machine + " is " + platform::asciiLowercased(kit::word(st));
}

bool ChatEngine::botsKnown() const {
    read(ChatEngineField::bots);
    return stored_.botsKnown;
}

std::optional<BotID> ChatEngine::newChatBot() const {
    read(ChatEngineField::bots);
    return stored_.newChatBot;
}

std::vector<BotID> ChatEngine::chatBots(std::optional<bool> providersAsBots) const {
    read(ChatEngineField::bots);
    return stored_.chatBots(providersAsBots);
}

std::vector<BotID> ChatEngine::botChoices() const {
    read(ChatEngineField::bots);
    return stored_.botChoices();
}

WorkLog ChatEngine::workLog(const Message& of) { return logs_->log(of).log; }

// Follow-ups of a change of the state.

void ChatEngine::stateTold() {
    listNotice_.cancel();
    listNotice_ = platform::Task();
    listToldAt_ = now();
}

void ChatEngine::tellStateSoon() {
    if (listNotice_.valid()) return;
    const platform::Duration wait = listToldAt_ + listPace_ - now();
    if (wait > platform::Duration(0)) {
        listNotice_ = platform::spawn(
            context_.loop,
            [](std::weak_ptr<ChatEngine> weak, platform::Clock& clock, platform::Duration wait) -> asio::awaitable<void> {
                const bool slept = co_await clock.sleep(wait);
                auto self = weak.lock();
                if (!self || !slept) co_return;
                auto state = co_await asio::this_coro::cancellation_state;
                if (state.cancelled() != asio::cancellation_type::none) co_return;
                // This task is the one the handle names: let it go rather than cancel itself.
                self->listNotice_.detach();
                self->listNotice_ = platform::Task();
                self->tell(ChatEngineField::state);
                self->stateTold();
            }(weak_from_this(), context_.clock, wait));
        return;
    }
    tell(ChatEngineField::state);
    stateTold();
}

void ChatEngine::refreshMarks(bool chatsChanged, bool recheck) {
    if (chatsChanged) tell(ChatEngineField::chats);
    if (!chatsChanged && !recheck) return;
    std::vector<ChatWorkMark> marks;
    for (const ChatAtWork& w : stored_.chatsAtWork()) marks.push_back(ChatWorkMark{w.chat.id, w.chat.bot, w.question});
    if (marks == workMarks_) return;
    workMarks_ = std::move(marks);
    tell(ChatEngineField::atWork);
}

void ChatEngine::refreshModels(const std::optional<ChangeSet>& changes) {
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
        if (const Chat* found = stored_.chat(id)) c = *found;
        auto thread = stored_.threads.find(id);
        const std::vector<Message>* messages = thread == stored_.threads.end() ? nullptr : &thread->second;
        std::optional<std::set<std::string>> changed;
        if (changes) changed = changes->find(id)->second;
        model->refresh(c, messages, changed);
    }
    hold.end();
}

void ChatEngine::saveCacheSoon() {
    if (!cache_ || !started_ || showingSaved_ || cacheSave_.valid()) return;
    cacheSave_ = platform::spawn(
        context_.loop, [](std::weak_ptr<ChatEngine> weak, platform::Clock& clock) -> asio::awaitable<void> {
            co_await clock.sleep(cacheDelay);
            auto self = weak.lock();
            if (!self) co_return;
            auto state = co_await asio::this_coro::cancellation_state;
            if (state.cancelled() != asio::cancellation_type::none) co_return;
            self->cacheSave_.detach();
            self->cacheSave_ = platform::Task();
            ChatEngine* engine = self.get();
            self.reset();
            if (!weak.expired()) co_await engine->saveCacheNow();
        }(weak_from_this(), context_.clock));
}

void ChatEngine::changedNow(std::int64_t revisionBefore, const std::optional<ChangeSet>& changes) {
    platform::NoticeHold hold;
    tell(ChatEngineField::state);
    stateTold();
    refreshMarks(stored_.chatsRevision != revisionBefore, true);
    refreshModels(changes);
    // Scheduled before anyone hears, so an observer that throws costs no save.
    saveCacheSoon();
    hold.end();
}

std::shared_ptr<ChatThreadModel> ChatEngine::thread(const std::string& chatID) {
    auto it = threadModels_.find(chatID);
    if (it != threadModels_.end()) return it->second;
    auto made = std::make_shared<ChatThreadModel>(chatID, logs_);
    threadModels_.emplace(chatID, made);
    threadOrder_.push_back(chatID);
    std::optional<Chat> c;
    if (const Chat* found = stored_.chat(chatID)) c = *found;
    auto thread = stored_.threads.find(chatID);
    made->refresh(c, thread == stored_.threads.end() ? nullptr : &thread->second);
    return made;
}

bool ChatEngine::inUse(const std::string& chatID) const {
    if (showing_ == chatID) return true;
    if (onScreen_.count(chatID)) return true;
    if (const Chat* c = stored_.chat(chatID); c && c->busy) return true;
    if (auto it = threadModels_.find(chatID); it != threadModels_.end() && it->second->busy()) return true;
    for (const OutgoingMessage& m : outbox_.messages)
        if (!m.landed && m.route == Route::chat(chatID)) return true;
    return false;
}

void ChatEngine::trimModels() {
    if (threadModels_.size() <= threadModelsKept) return;
    std::size_t excess = threadModels_.size() - threadModelsKept;
    const std::vector<std::string> order = threadOrder_;
    for (const std::string& id : order) {
        if (excess == 0) break;
        if (!threadModels_.count(id) || inUse(id)) continue;
        dropModel(id);
        --excess;
    }
}

void ChatEngine::dropModel(const std::string& chatID) {
    std::erase(threadOrder_, chatID);
    auto it = threadModels_.find(chatID);
    std::vector<std::string> ids;
    if (it != threadModels_.end()) {
        std::shared_ptr<ChatThreadModel> model = std::move(it->second);
        threadModels_.erase(it);
        for (const auto& m : model->messages()) ids.push_back(m->id());
    }
    auto thread = stored_.threads.find(chatID);
    if (thread != stored_.threads.end())
        for (const Message& m : thread->second) ids.push_back(m.id);
    logs_->forget(chatID, ids);
    setThreadLoad(chatID, std::nullopt);
    staleThreads_.erase(chatID);
    if (stored_.threads.count(chatID)) {
        const std::int64_t revision = stored_.chatsRevision;
        stored_.forget(chatID);
        changedNow(revision, ChangeSet{});
    }
}

// Screens.

platform::Awaitable<void> ChatEngine::refreshChats() {
    if (!client_ || !live() || refreshingChats_) co_return;
    auto weak = weak_from_this();
    refreshingChats_ = true;
    const platform::Date askedAt = date();
    auto client = client_;
    auto fresh = co_await client->chats();
    auto self = weak.lock();
    if (!self) co_return;
    if (fresh) {
        std::vector<Chat> merged = ChatState::merged(stored_.chats, fresh.value(), askedAt);
        // Whole chats: an unread mark or a preview changes in place without moving the update time.
        if (merged != stored_.chats) replaceChats(std::move(merged));
    }
    refreshingChats_ = false;
}

void ChatEngine::warm(const std::optional<std::string>& chatID) {
    if (!chatID || !client_) return;
    auto it = warmedAt_.find(*chatID);
    if (it != warmedAt_.end() && now() - it->second < warmEvery) return;
    warmedAt_[*chatID] = now();
    platform::spawn(context_.loop, [](std::shared_ptr<HubAPI> client, std::string id) -> asio::awaitable<void> {
        co_await client->warm(std::move(id));
    }(client_, *chatID)).detach();
}

void ChatEngine::markRead(const std::string& chatID) {
    if (!client_) return;
    const Chat* c = stored_.chat(chatID);
    if (!c || !c->unread) return;
    const std::int64_t revision = stored_.chatsRevision;
    stored_.markRead(chatID);
    changedNow(revision, ChangeSet{{chatID, std::nullopt}});
    presentAt_[chatID] = now();
    // Looked up again: the follow-ups may have called back in.
    if (const Chat* after = stored_.chat(chatID)) sendRead(chatID, after->updatedAt, true);
}

std::optional<HubTrouble> ChatEngine::trouble() const {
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
    input.failure = failure() == ConnectionFailure::none ? ConnectionFailure::noAnswer : failure_;
    input.updating = signals->updating(date());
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
            const platform::Date until = lostAt() ? *lostAt_ : date();
            const double t = (until - of.workStart()).count();
            if (t > 0) return {ReplyProgress::LostConnection{t}};
            return {ReplyProgress::Reconnecting{}};
        }
        case HubConnection::connecting: return {ReplyProgress::Reconnecting{}};
        case HubConnection::live: break;
    }
    read(ChatEngineField::bots);
    read(ChatEngineField::chats);
    if (const Chat* c = stored_.chat(of.chatId)) {
        if (const Bot* b = stored_.bot(c->bot)) {
            const StatusWord word = stored_.status(c->bot);
            if (word == StatusWord::resting || word == StatusWord::offline)
                return {ReplyProgress::WaitingForComputer{b->machine}};
        }
    }
    if (of.run && of.run->stopping) return {ReplyProgress::Stopping{}};
    if (of.status == MessageStatus::waiting()) return {ReplyProgress::WaitingToStart{}};
    return {ReplyProgress::Working{of.workStart()}};
}

}  // namespace velto::kit
