#pragma once
// One hub's chat engine: keeps the client's copy of bots, chats and open threads current from the hub's
// event stream, reconnects and catches up, loads what screens open, reports presence and read marks, and
// keeps drafts, the outbox and the last chats on disk.
//
// Main loop only. Made shared: every task it starts holds it weakly and checks after each wait that it
// still lives and was not cancelled. Observed per key, as HubReader is: `observe` names the key that
// moved, and reads register with change tracking. The work is split by owner over its own files: the
// live link (ChatEngineLive.cpp), event application (ChatEngineEvents.cpp), loads and open chats
// (ChatEngineLoads.cpp) and saving (ChatEngineSaving.cpp).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/chat/AlertDesk.h"
#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/chat/ChatCache.h"
#include "VeltoKit/chat/ChatEngineTypes.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/ChatThreadModel.h"
#include "VeltoKit/chat/Outbox.h"
#include "VeltoKit/chat/Route.h"
#include "VeltoKit/chat/Senders.h"
#include "VeltoKit/chat/UnsentStore.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/connection/ConnectionState.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/feeds/RunReply.h"
#include "VeltoKit/foundation/GroupStart.h"
#include "VeltoKit/routines/RoutineEngine.h"

namespace velto::platform {
class BackgroundPool;
}

namespace velto::kit {

class DeviceNetwork;
class HubAPI;
class WidgetRefresh;
struct ChatPlaces;

// Where an engine runs and what it consults.
struct ChatEngineContext {
    platform::MainLoop& loop;
    platform::Clock& clock;
    // The widgets' reload gate.
    WidgetRefresh& widgets;
    // This device's network; none: the engine watches nothing.
    std::shared_ptr<DeviceNetwork> network;
    HubSignals& signals = HubSignals::shared();
    // Where the chat cache reads and writes; none: the engine keeps no chat cache.
    platform::BackgroundPool* pool = nullptr;
};

// The observed keys: the observed fields by their own names, and the four derived from the state.
enum class ChatEngineField {
    connection, lostAt, dataAt, failure, deviceOnline, fit, state, chats, bots, atWork, archived, archivedLoad,
    drafts, projectDrafts, outbox, problem, picked, showing, showingSaved, threadLoads, newChatProject,
    pickedComputer, replyingTo, newChatPart, newChatSettings, newGroup, membersRefused, settingsChanged,
};

struct ChatEngineOptions;

class ChatEngine : public std::enable_shared_from_this<ChatEngine>, public RoutineEngine {
public:
    using RetryPause = std::function<platform::Duration(int attempt, bool refused)>;
    // Changes of one chat: the message ids that changed, or none for the whole chat.
    using ChangeSet = std::map<std::string, std::optional<std::set<std::string>>, std::less<>>;
    // The sending side's loop for one route; none: queued messages wait.
    using SenderLoop = std::function<platform::Awaitable<void>(std::weak_ptr<ChatEngine>, Route)>;

    static constexpr std::int64_t appProtocol = 2;
    static constexpr std::size_t threadModelsKept = 12;
    static constexpr int chatsLoadedAhead = 8;
    static constexpr int loadsAtOnce = 4;
    static constexpr int triesPerSend = 2;
    static constexpr platform::Duration saveDelay{0.3};
    static constexpr platform::Duration cacheDelay{5};
    static constexpr platform::Duration warmEvery{60};
    static constexpr platform::Duration presenceEvery{120};
    static constexpr platform::Duration presenceAtMost{20};
    static constexpr platform::Duration unheldReadEvery{5};
    static constexpr platform::Duration routeSettle{0.5};
    static constexpr platform::Duration silentFor{20};
    static constexpr std::string_view partialThread = "The hub returned only part of this chat. Try again.";

    // Nothing starts and nothing is read until `start()`. A chat cache is kept only with `keepsChats`,
    // a client, a store and a pool.
    static std::shared_ptr<ChatEngine> make(ChatEngineContext context, ChatEngineOptions options);
    ~ChatEngine();
    ChatEngine(const ChatEngine&) = delete;
    ChatEngine& operator=(const ChatEngine&) = delete;

    // The standard pause before reconnect attempt n: 1, 2, 4, 8, then 15 s; refused 30, 60, 120, 240,
    // then 300 s. Any thread.
    static platform::Duration retryPause(int attempt, bool refused);

    // Told which key moved; only on a change.
    void observe(std::function<void(ChatEngineField)> observer) { fields_.observe(std::move(observer)); }

    // Observed reads.
    const ChatState& state() const;
    const std::vector<Chat>& chats() const;
    const std::vector<Bot>& bots() const override;
    const std::vector<ChatWorkMark>& atWork() const;
    HubConnection connection() const;
    const std::optional<platform::Date>& lostAt() const;
    const std::optional<platform::Date>& dataAt() const;
    ConnectionFailure failure() const;
    HubFit fit() const;
    const std::vector<Chat>& archived() const;
    const LoadState& archivedLoad() const;
    const std::unordered_map<Route, Draft>& drafts() const;
    const std::unordered_map<ProjectDraftKey, Draft>& projectDrafts() const;
    const Outbox& outbox() const;
    const std::map<std::string, std::string>& picked() const;
    bool showingSaved() const;
    bool membersRefused() const;
    std::int64_t settingsChanged() const;
    const std::optional<bool>& deviceOnline() const;
    const std::optional<std::string>& problem() const;
    const std::optional<std::string>& showing() const;
    const std::optional<std::string>& newChatProject() const;
    const std::unordered_map<Route, std::string>& pickedComputer() const;
    const std::map<std::string, RunReply>& replyingTo() const;
    const std::optional<std::string>& newChatPart() const;
    const std::map<BotID, std::map<std::string, std::string>>& newChatSettings() const;
    const std::optional<GroupStart>& newGroup() const;

    // Observed writes: stored and told only when different.
    void setDeviceOnline(std::optional<bool> v);
    void setProblem(std::optional<std::string> v) override;
    void setShowing(std::optional<std::string> v);
    void setNewChatProject(std::optional<std::string> v);
    void setPickedComputer(std::unordered_map<Route, std::string> v);
    void setReplyingTo(std::map<std::string, RunReply> v);
    void setNewChatPart(std::optional<std::string> v);
    void setNewChatSettings(std::map<BotID, std::map<std::string, std::string>> v);
    void setNewGroup(std::optional<GroupStart> v);

    HubSignals* signals;
    std::function<bool()> someoneHere = [] { return true; };
    WorkLogCache& logs() { return *logs_; }

    // Hooks, called on the main loop; each may call back into the engine.
    std::function<void(const Route&, const std::string&)> onChatStarted;
    std::function<void(const ChatNews&)> onNews;
    std::function<void(const ChatAlert&)> onAlert;
    std::function<platform::Awaitable<void>(std::vector<Chat>)> onChatsLoaded;
    std::function<void(const std::string&)> onChatRemoved;
    std::function<void(const std::string&)> onPlanChanged;
    std::function<void(const std::string&)> onProjectFilesChanged;
    std::function<void()> onTasksChanged;
    std::function<void()> onBotsChanged;
    std::function<void()> onProjectsChanged;
    std::function<void()> onRoutinesChanged;
    std::function<void()> onStatusChanged;
    // The sending side's loop of a route (the outbox's own work); `routeSender` is the one to give.
    SenderLoop senderLoop;
    // A new client id: a random UUID's text unless a test gives its own.
    std::function<std::string()> newClientId;

    // Start: restores drafts, outbox and the cached chats, then connects. Twice does nothing.
    platform::Awaitable<void> start();
    void retryNow();
    void resume();
    void pause();
    void sendQueued(const Route& route);

    // Lookups.
    std::optional<Chat> chat(std::string_view id) const;
    std::vector<ChatGroup> chatGroups(ChatGrouping by, std::string_view search) const;
    const Bot* bot(const BotID& id) const;
    std::string name(const BotID& of) const;
    StatusWord status(const BotID& of) const;
    std::string place(const BotID& of) const;
    bool botsKnown() const;
    std::optional<BotID> newChatBot() const;
    std::vector<BotID> chatBots(std::optional<bool> providersAsBots) const;
    std::vector<BotID> botChoices() const;
    WorkLog workLog(const Message& of);

    // Screens.
    platform::Awaitable<void> refreshChats();
    void warm(const std::optional<std::string>& chatID);
    void markRead(const std::string& chatID);
    std::optional<ConnectionView> reach() const;
    std::optional<HubTrouble> trouble() const;
    ReplyProgress progress(const Message& of) const;

    // Open chats and loads.
    // Shared: a screen that keeps the model keeps it alive after a trim drops it here.
    std::shared_ptr<ChatThreadModel> thread(const std::string& chatID);
    LoadState load(const std::string& chatID) const;
    std::vector<std::string> busyChatsNotLoaded() const;
    std::vector<std::string> mainChatsNotLoaded() const;
    void open(const std::string& chatID);
    void close(const std::string& chatID);
    void present(const std::string& chatID);
    void reload(const std::string& chatID);
    // The running or a new load of the chat's thread; true once read and installed.
    platform::SharedTask<bool> startLoad(const std::string& chatID);
    // A read thread into the state, with the events that arrived while it was read.
    void installThread(const ChatThread& thread, const std::vector<HubEvent>& replaying);
    std::int64_t beginArrivals(const std::string& chatID);
    std::vector<HubEvent> endArrivals(const std::string& chatID, std::int64_t mark);

    // Every hub event enters here, one alone or a frame of pieces.
    void applyEvents(std::vector<HubEvent> events);
    void saveUnsentSoon();

    // Drafts, each in its route's slot: a new chat's with a chosen project is kept per bot, project and
    // part. Every change is saved 0.3 s after the last.
    Draft draft(const Route& on);
    void setDraftText(std::string text, const Route& on);
    // At most six photos: later ones are dropped.
    void addPhotos(std::vector<DraftPhoto> photos, const Route& to);
    void removePhoto(const DraftPhoto& photo, const Route& from);
    // What was typed for one route goes to another, photos up to the limit.
    void moveDraft(const Route& from, const Route& to);

    // Sending. Queues the route's draft; a problem instead when there is no hub or too many photos.
    void send(const Route& on, bool startsOwnChat);
    // A new chat with the bot, the text as given.
    void startChat(std::string text, BotID with);
    // One new chat per bot (a repeated bot counts once), each with the trimmed text and the same photos.
    void startChats(std::string text, std::vector<DraftPhoto> photos, std::vector<BotID> with);
    // Starts the message's route again while the outbox holds it.
    void sendAgain(const OutgoingMessage& message);
    // A failed reply that ends its chat, with no retry of it queued.
    bool canRetry(const Message& failed);
    // Sends the user's words before the failed reply again, to its chat.
    void retry(const Message& failed);
    // One sender per route: the route's messages in queue order, each offered only once a finished save
    // holds it, with its client id on every try.
    static platform::Awaitable<void> routeSender(std::weak_ptr<ChatEngine> weak, Route route);
    // One message: the route to go on with, or none to stop the route.
    static platform::Awaitable<std::optional<Route>> deliver(std::weak_ptr<ChatEngine> weak, OutgoingMessage message);
    // Answers a chat's question: none, or the words of what went wrong; the pick is kept on success.
    platform::Awaitable<std::optional<std::string>> answer(std::string chatID, std::string requestId, std::string optionId);
    // Stops the chat's open reply; a failure goes to `problem`.
    platform::Awaitable<void> stop(std::string chatID);
    // A question answered with no name for the pick gets the name of the option this device sent.
    AskAnswer answer(const std::string& requestId, const AskAnswer& given, const std::vector<AskChoice>& choices);
    // Chat actions. The archived chats into `archived` and `archivedLoad`.
    platform::Awaitable<void> loadArchived();
    // A failure goes to `problem`.
    platform::Awaitable<void> archive(std::string chatID);
    // True once brought back (or with no hub: only the list changes).
    platform::Awaitable<bool> unarchive(Chat chat);
    // A chat's chosen values, or those picked for a new chat with the route's bot.
    std::map<std::string, std::string> settings(const Route& of);
    // Sets one control; a chat's choice is saved on the hub and put back if refused, unless changed since.
    platform::Awaitable<void> choose(std::string value, BotControl control, Route on);
    // None, or the words of what went wrong.
    platform::Awaitable<std::optional<std::string>> switchBot(std::string chatID, BotID to);
    platform::Awaitable<std::optional<std::string>> setMembers(std::string chatID, std::vector<BotID> members);
    // Where the route's chat can run (a new chat with the project chosen for it); none without a hub or
    // on any failure.
    platform::Awaitable<std::optional<ChatPlaces>> places(Route of);

    // An ended save (kept or not) held the message: on disk it comes back with its client id.
    bool saveHeld(const std::string& clientId) const { return savedIDs_.count(clientId) > 0; }
    // Out of the outbox, its words and photos back into their draft (not for a retry).
    void takeBackMessage(const OutgoingMessage& message);

    // Saving.
    platform::Awaitable<void> saveNow();
    platform::Awaitable<void> settle();
    // What a cache save writes: the shown chat, the main chats, then the rest up to the cache's bound,
    // each with its newest messages. Taken on the main loop in one go.
    ChatCache::Contents cacheSnapshot() const;

    // What the sending side changes.
    Outbox& outboxForChange() { return outbox_; }
    void outboxChanged() { tell(ChatEngineField::outbox); }
    std::unordered_map<Route, Draft>& draftsForChange() { return drafts_; }
    void draftsChanged() { tell(ChatEngineField::drafts); }
    // Routes whose failed send was retried once, and one task per route that sends.
    std::unordered_set<Route> sendRetried;
    Senders senders;
    std::map<std::string, std::string> actionIDs;
    platform::Duration resendWait() const { return resendWait_; }
    platform::Duration sendRetryWait() const { return sendRetryWait_; }
    const std::shared_ptr<HubAPI>& client() const { return client_; }
    bool started() const { return started_; }
    bool hasCache() const { return static_cast<bool>(cache_); }
    // The models kept of open chats, for the screens that show them.
    std::size_t modelCount() const { return threadModels_.size(); }
    bool holdsModel(const std::string& chatID) const { return threadModels_.count(chatID) > 0; }
    const std::set<std::string, std::less<>>& staleThreads() const { return staleThreads_; }
    const std::map<std::string, platform::Date>& pendingReads() const { return pendingReads_; }

private:
    ChatEngine(ChatEngineContext context, ChatEngineOptions options);

    void read(ChatEngineField field) const;
    void tell(ChatEngineField field);
    void tellNow(ChatEngineField field);
    template <class T>
    void set(T& stored, T value, ChatEngineField field) {
        if (stored == value) return;
        stored = std::move(value);
        tell(field);
    }
    void setConnection(HubConnection v) { set(connection_, v, ChatEngineField::connection); }
    void setLostAt(std::optional<platform::Date> v) { set(lostAt_, v, ChatEngineField::lostAt); }
    void setDataAt(std::optional<platform::Date> v) { set(dataAt_, v, ChatEngineField::dataAt); }
    void setFailure(ConnectionFailure v) { set(failure_, v, ChatEngineField::failure); }
    void setFit(HubFit v) { set(fit_, v, ChatEngineField::fit); }
    void setShowingSaved(bool v) { set(showingSaved_, v, ChatEngineField::showingSaved); }
    void setThreadLoad(const std::string& chatID, std::optional<LoadState> v);
    platform::Duration now() const;
    platform::Date date() const;
    bool live() const { return connection_ == HubConnection::live; }

    // Follow-ups of a change of the state, in this order.
    void stateTold();
    void tellStateSoon();
    void refreshMarks(bool chatsChanged, bool recheck);
    void refreshModels(const std::optional<ChangeSet>& changes);
    void saveCacheSoon();
    // The whole follow-up of a change told at once.
    void changedNow(std::int64_t revisionBefore, const std::optional<ChangeSet>& changes);
    bool inUse(const std::string& chatID) const;
    void trimModels();
    void dropModel(const std::string& chatID);

    // Start.
    void startPresence();
    void showSaved(const ChatCache::Contents& contents);
    void startLive();
    void onlineChanged(bool online);
    void routeChanged();

    // Live link.
    static platform::Awaitable<void> liveLoop(std::weak_ptr<ChatEngine> weak, std::shared_ptr<HubAPI> client,
                                              RetryPause retryPause, platform::Duration steadyAfter,
                                              platform::Clock& clock, platform::MainLoop& loop);
    void markConnecting();
    void markLost(bool refused);
    void receive(HubEvent event);
    void flushPieces();
    static platform::Awaitable<bool> catchUp(std::weak_ptr<ChatEngine> weak);
    bool needsReload(const Chat& chat, const std::map<std::string, platform::Date, std::less<>>& before) const;
    void restartOutbox();
    void sendPendingReads();
    void replaceChats(std::vector<Chat> list);
    static platform::Awaitable<void> catchUpLoadsBody(std::weak_ptr<ChatEngine> weak, std::vector<std::string> reload);
    static platform::Awaitable<void> resyncBody(std::weak_ptr<ChatEngine> weak, std::shared_ptr<HubAPI> client);
    static platform::Awaitable<void> loadAll(std::weak_ptr<ChatEngine> weak, std::vector<std::string> ids);

    // Events.
    HubEvent resolvePatch(HubEvent event) const;
    std::optional<std::string> reloadForUnheld(const HubEvent& event);
    void landFromOutbox(const Message& message);

    // Loads.
    static platform::Awaitable<bool> loadBody(std::weak_ptr<ChatEngine> weak, std::string chatID);
    static platform::Awaitable<bool> loadThread(std::weak_ptr<ChatEngine> weak, std::string chatID);
    static platform::Awaitable<platform::Result<ChatThread, HubFailure>> threadAfter(std::shared_ptr<HubAPI> client,
                                                                                     std::string chatID,
                                                                                     std::string anchor);
    static platform::Awaitable<platform::Result<ChatThread, HubFailure>> fullThread(std::shared_ptr<HubAPI> client,
                                                                                    std::string chatID);
    void sendRead(const std::string& chatID, platform::Date upTo, bool retry);
    static platform::Awaitable<void> presenceLoop(std::weak_ptr<ChatEngine> weak, platform::Clock& clock);

    // Sending.
    void queue(OutgoingMessage message);
    Draft* draftSlot(const Route& route, const std::optional<std::string>& project, const std::optional<std::string>& part,
                     bool make);
    void eraseDraftSlot(const Route& route, const std::optional<std::string>& project,
                        const std::optional<std::string>& part);
    void askAutomaticRetry(const Route& route);
    void writeDraftSlot(const Route& route, Draft draft);
    static platform::Awaitable<std::optional<HubFailure>> uploadPhotos(std::weak_ptr<ChatEngine> weak,
                                                                       OutgoingMessage message);
    static platform::Awaitable<std::optional<Route>> finishDelivery(std::weak_ptr<ChatEngine> weak,
                                                                    OutgoingMessage working, ChatThread answer,
                                                                    std::vector<HubEvent> events, bool slim,
                                                                    bool reload);

    // Saving.
    platform::Awaitable<void> saveCacheNow();

    ChatEngineContext context_;
    // Observed fields.
    HubConnection connection_ = HubConnection::connecting;
    std::optional<platform::Date> lostAt_;
    std::optional<platform::Date> dataAt_;
    ConnectionFailure failure_ = ConnectionFailure::none;
    std::optional<bool> deviceOnline_;
    HubFit fit_ = HubFit::unknown;
    std::vector<Chat> archived_;
    LoadState archivedLoad_;
    std::unordered_map<Route, Draft> drafts_;
    std::unordered_map<ProjectDraftKey, Draft> projectDrafts_;
    Outbox outbox_;
    std::optional<std::string> problem_;
    std::map<std::string, std::string> picked_;
    std::optional<std::string> showing_;
    bool showingSaved_ = false;
    std::map<std::string, LoadState, std::less<>> threadLoads_;
    std::optional<std::string> newChatProject_;
    std::unordered_map<Route, std::string> pickedComputer_;
    std::map<std::string, RunReply> replyingTo_;
    std::optional<std::string> newChatPart_;
    std::map<BotID, std::map<std::string, std::string>> newChatSettings_;
    std::optional<GroupStart> newGroup_;
    bool membersRefused_ = false;
    std::int64_t settingsChanged_ = 0;

    // The state, told under `state`, `chats`, `bots` and `atWork`.
    ChatState stored_;
    std::vector<ChatWorkMark> workMarks_;

    // Open chats.
    std::map<std::string, std::shared_ptr<ChatThreadModel>, std::less<>> threadModels_;
    std::vector<std::string> threadOrder_;
    std::map<std::string, int, std::less<>> onScreen_;
    // Shared with every thread and message model handed out, which may outlive the engine.
    std::shared_ptr<WorkLogCache> logs_ = std::make_shared<WorkLogCache>(400);

    // Live link.
    std::vector<HubEvent> pendingPieces_;
    platform::Task pieceFlush_;
    platform::Duration frame_;
    platform::Duration listPace_;
    platform::Task listNotice_;
    platform::Duration listToldAt_;
    std::optional<platform::Duration> heardAt_;
    platform::Task live_;
    platform::Task presence_;
    platform::Task routeChange_;
    platform::Task resyncing_;
    platform::Task catchUpLoads_;
    RetryPause retryPause_;
    platform::Duration steadyAfter_;
    std::set<std::string, std::less<>> cachedThreads_;
    // Threads shown from the cache and not read from the hub since: read whole once.
    std::set<std::string, std::less<>> fromCache_;
    std::map<std::string, platform::Duration, std::less<>> warmedAt_;
    bool refreshingChats_ = false;

    // Loads.
    std::map<std::string, platform::SharedTask<bool>, std::less<>> loading_;
    std::set<std::string, std::less<>> loadAgain_;
    struct Arrivals {
        int waiting = 0;
        std::vector<HubEvent> events;
    };
    std::map<std::string, Arrivals, std::less<>> arrivals_;
    std::set<std::string, std::less<>> staleThreads_;
    std::map<std::string, platform::Duration, std::less<>> presentAt_;
    std::map<std::string, platform::Date> pendingReads_;
    std::map<std::string, platform::Duration, std::less<>> unheldReadAt_;

    // Saving.
    std::shared_ptr<HubAPI> client_;
    std::shared_ptr<UnsentStore> store_;
    std::shared_ptr<ChatCache> cache_;
    platform::Task cacheSave_;
    platform::SharedTask<std::optional<std::string>> saving_;
    // The outbox's client ids in the newest save that has ended (kept or not), by the order saves were
    // asked: a sender offers a message only once one holds it.
    std::set<std::string> savedIDs_;
    std::uint64_t savesAsked_ = 0;
    std::uint64_t savesEnded_ = 0;
    platform::Task pendingSave_;
    platform::Duration resendWait_;
    platform::Duration sendRetryWait_;

    AlertDesk alertDesk_;
    bool started_ = false;
    bool starting_ = false;

    platform::FieldNotices<ChatEngineField> fields_;
};

// What an engine is made with, named by the host in this order:
// `ChatEngine::make(context, {.client = hub, .store = store, .resendWait = ..., ...})`.
struct ChatEngineOptions {
    // None: the engine never connects and shows `notJoined` once started.
    std::shared_ptr<HubAPI> client;
    // None: nothing is restored or kept.
    std::shared_ptr<UnsentStore> store;
    // The wait before a message the hub may have is sent again.
    platform::Duration resendWait;
    // The batching frame of text deltas and live updates; zero hands each on at once.
    platform::Duration frame;
    // The least time between two paced notices of the state.
    platform::Duration listPace;
    // The pause before reconnect attempt n; any thread.
    ChatEngine::RetryPause retryPause = &ChatEngine::retryPause;
    // How long a connection must last before the attempts count from the start again.
    platform::Duration steadyAfter;
    // The wait before the one automatic retry of a failed send.
    platform::Duration sendRetryWait;
    bool keepsChats = false;
};

}  // namespace velto::kit
