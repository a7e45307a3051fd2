#pragma once
// One hub's chat engine: keeps the client's copy of bots, chats and open threads current from the hub's
// event stream, reconnects and catches up, loads what screens open, reports presence and read marks, and
// keeps drafts, the outbox and the last chats on disk.
//
// A facade over four owners, each with its fields and its observed keys: the live link (ChatLiveLink.h:
// the connection, the event stream's task, reconnect pauses, the frame of pieces, presence), the store
// (ChatStore.h: bots, chats, threads, open models, loads), the outbox (ChatOutbox.h: drafts, the queue,
// senders, composer choices) and the keeping on disk (ChatPersistence.h: unsent saves, the chat cache).
// The engine's own work runs across them, by seam over its files: the live loop and catch-up
// (ChatEngineLive.cpp), event application (ChatEngineEvents.cpp), loads and open chats
// (ChatEngineLoads.cpp), sending (ChatEngineSending.cpp) and saving (ChatEngineSaving.cpp).
//
// Main loop only, checked by the model base in the debug build. Made shared: its tasks hold it weakly and
// check after each wait that it still lives and was not cancelled; the hooks and helpers of other
// subsystems get it shared. Observed per key: `observe` names the key that moved, and reads register with
// change tracking.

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
#include <variant>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/chat/AlertDesk.h"
#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/chat/ChatCache.h"
#include "VeltoKit/chat/ChatEngineTypes.h"
#include "VeltoKit/chat/ChatLiveLink.h"
#include "VeltoKit/chat/ChatOutbox.h"
#include "VeltoKit/chat/ChatPersistence.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/ChatStore.h"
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
#include "VeltoKit/foundation/HubEvent.h"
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

// The observed keys: every observed field by its own name in its owner, and the four derived from the
// state (`state`, `chats`, `bots`, `atWork`) in the store's.
using ChatEngineField = std::variant<LiveLinkField, ChatStoreField, OutboxField, PersistenceField>;

struct ChatEngineOptions;

class ChatEngine : public std::enable_shared_from_this<ChatEngine>, public RoutineEngine {
    // First, so the names below that reach into them bind to owners laid out already.
    ChatEngineContext context_;
    ChatStore store_;
    ChatLiveLink link_;
    ChatOutbox outbox_;
    ChatPersistence persist_;

public:
    using RetryPause = ChatLiveLink::RetryPause;
    // Changes of one chat: the message ids that changed, or none for the whole chat.
    using ChangeSet = ChatStore::ChangeSet;
    // The sending side's loop for one route; none: queued messages wait.
    using SenderLoop = std::function<platform::Awaitable<void>(std::weak_ptr<ChatEngine>, Route)>;

    static constexpr std::int64_t appProtocol = 2;
    static constexpr int chatsLoadedAhead = 8;
    static constexpr int loadsAtOnce = 4;
    static constexpr int triesPerSend = 2;
    static constexpr platform::Duration presenceEvery{120};
    static constexpr platform::Duration routeSettle{0.5};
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
    void observe(std::function<void(ChatEngineField)> observer);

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
    WorkLogCache& logs() { return store_.logs(); }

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
    bool saveHeld(const std::string& clientId) const { return persist_.saveHeld(clientId); }
    // Out of the outbox, its words and photos back into their draft (not for a retry).
    void takeBackMessage(const OutgoingMessage& message);

    // Saving.
    platform::Awaitable<void> saveNow();
    platform::Awaitable<void> settle();
    // What a cache save writes: the shown chat, the main chats, then the rest up to the cache's bound,
    // each with its newest messages. Taken on the main loop in one go.
    ChatCache::Contents cacheSnapshot() const;

    // What the sending side changes.
    Outbox& outboxForChange() { return outbox_.heldOutbox(); }
    void outboxChanged() { outbox_.tell(OutboxField::outbox); }
    std::unordered_map<Route, Draft>& draftsForChange() { return outbox_.heldDrafts(); }
    void draftsChanged() { outbox_.tell(OutboxField::drafts); }
    // Routes whose failed send was retried once, one task per route that sends, and per action key the
    // client id a retry repeats; the outbox's own.
    std::unordered_set<Route>& sendRetried = outbox_.sendRetried;
    Senders& senders = outbox_.senders;
    std::map<std::string, std::string>& actionIDs = outbox_.actionIDs;
    platform::Duration resendWait() const { return outbox_.resendWait(); }
    platform::Duration sendRetryWait() const { return outbox_.sendRetryWait(); }
    const std::shared_ptr<HubAPI>& client() const { return client_; }
    bool started() const { return persist_.started(); }
    bool hasCache() const { return static_cast<bool>(persist_.cache()); }
    // The models kept of open chats, for the screens that show them.
    std::size_t modelCount() const { return store_.modelCount(); }
    bool holdsModel(const std::string& chatID) const { return store_.holdsModel(chatID); }
    const std::set<std::string, std::less<>>& staleThreads() const { return store_.staleThreads; }
    const std::map<std::string, platform::Date>& pendingReads() const { return store_.pendingReads; }

private:
    ChatEngine(ChatEngineContext context, ChatEngineOptions options);

    platform::Duration now() const;
    platform::Date date() const;
    bool live() const { return link_.live(); }

    // The whole follow-up of a change of the state told at once: observers of `state`, the chat list
    // when it moved, the marks of chats at work, the open models (all of them, or those changed), and a
    // save of the chat cache.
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
    static platform::Awaitable<bool> catchUp(std::weak_ptr<ChatEngine> weak);
    bool needsReload(const Chat& chat, const std::map<std::string, platform::Date, std::less<>>& before) const;
    void restartOutbox();
    void sendPendingReads();
    void replaceChats(std::vector<Chat> list);
    static platform::Awaitable<void> catchUpLoadsBody(std::weak_ptr<ChatEngine> weak, std::vector<std::string> reload);
    static platform::Awaitable<void> resyncBody(std::weak_ptr<ChatEngine> weak, std::shared_ptr<HubAPI> client);
    static platform::Awaitable<void> loadAll(std::weak_ptr<ChatEngine> weak, std::vector<std::string> ids);

    // Events.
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
    void askAutomaticRetry(const Route& route);
    void writeDraftSlot(const Route& route, Draft draft);
    static platform::Awaitable<std::optional<HubFailure>> uploadPhotos(std::weak_ptr<ChatEngine> weak,
                                                                       OutgoingMessage message);
    static platform::Awaitable<std::optional<Route>> finishDelivery(std::weak_ptr<ChatEngine> weak,
                                                                    OutgoingMessage working, ChatThread answer,
                                                                    std::vector<HubEvent> events, bool slim,
                                                                    bool reload);

    std::shared_ptr<HubAPI> client_;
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
