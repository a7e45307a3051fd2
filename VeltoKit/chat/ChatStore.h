#pragma once
// The chat engine's store: its copy of the hub's bots, chats and loaded threads (one `ChatState`, told
// under `state`, `chats`, `bots` and `atWork`), the open chats' models and the work-log cache they share,
// the loads of threads with the events that arrive meanwhile, the chat on screen and the archived chats.
// It answers the lookups and keeps the follow-ups of a change of the state; the engine applies events
// and loads threads over it.
//
// Main loop only: every read and write of an observed field goes through the model base, which checks
// the thread in the debug build. Its own tasks hold it by a weak pointer from its factory.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/chat/AlertDesk.h"
#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/chat/ChatEngineTypes.h"
#include "VeltoKit/chat/HeldNotices.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/ChatThreadModel.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/foundation/HubEvent.h"

namespace velto::kit {

enum class ChatStoreField { state, chats, bots, atWork, showing, threadLoads, settingsChanged, archived, archivedLoad };

class ChatStore {
public:
    // Changes of one chat: the message ids that changed, or none for the whole chat.
    using ChangeSet = std::map<std::string, std::optional<std::set<std::string>>, std::less<>>;

    static constexpr std::size_t threadModelsKept = 12;
    static constexpr platform::Duration unheldReadEvery{5};

    ChatStore(platform::MainLoop& loop, platform::Clock& clock, platform::Duration listPace);
    ChatStore(const ChatStore&) = delete;
    ChatStore& operator=(const ChatStore&) = delete;

    void observe(std::function<void(ChatStoreField)> observer) { fields_.observe(std::move(observer)); }
    void read(ChatStoreField field) const { fields_.read(field); }
    // Told now, or when the notice hold in place ends.
    void tell(ChatStoreField field) { fields_.tell(field); }

    // Observed reads.
    const ChatState& state() const;
    const std::vector<Chat>& chats() const;
    const std::vector<Bot>& bots() const;
    const std::vector<ChatWorkMark>& atWork() const;
    const std::optional<std::string>& showing() const;
    std::int64_t settingsChanged() const;
    const std::vector<Chat>& archived() const;
    const LoadState& archivedLoad() const;

    // Observed writes: stored and told only when different.
    void setShowing(std::optional<std::string> v);
    void setArchived(std::vector<Chat> v);
    void setArchivedLoad(LoadState v);
    // Loaded threads that came with settings, or saved settings: screens that read settings look again.
    void settingsMayHaveChanged();
    // A chat's load state; none removes it.
    void setThreadLoad(const std::string& chatID, std::optional<LoadState> v);
    // `loaded` when the thread is held, else its load state or `idle`; read as an observer.
    LoadState load(const std::string& chatID) const;

    // Lookups of the state as an observer of the key that covers them.
    std::optional<Chat> chat(std::string_view id) const;
    std::vector<ChatGroup> chatGroups(ChatGrouping by, std::string_view search, platform::Date now) const;
    const Bot* bot(const BotID& id) const;
    std::string name(const BotID& of) const;
    bool botsKnown() const;
    std::optional<BotID> newChatBot() const;
    std::vector<BotID> chatBots(std::optional<bool> providersAsBots) const;
    std::vector<BotID> botChoices() const;

    // Follow-ups of a change of the state, in this order: observers of `state` told now (`stateTold`
    // after telling) or at the pace (`tellStateSoon`), the marks of chats at work, the open models.
    void stateTold();
    void tellStateSoon();
    void refreshMarks(bool chatsChanged, bool recheck);
    void refreshModels(const std::optional<ChangeSet>& changes);

    // The model of an open chat, made on first use. Shared: a screen that keeps the model keeps it alive
    // after a trim drops it here.
    std::shared_ptr<ChatThreadModel> thread(const std::string& chatID);
    std::size_t modelCount() const { return threadModels_.size(); }
    bool holdsModel(const std::string& chatID) const { return threadModels_.count(chatID) > 0; }
    // The chat was opened on one more screen (its model made, last in the opened order), or closed on
    // one; false when no screen showed it.
    void opened(const std::string& chatID);
    bool closed(const std::string& chatID);
    // Drops models not in use beyond the bound, least recently opened first, each through `drop`.
    void trimModels(const std::function<bool(const std::string&)>& inUse,
                    const std::function<void(const std::string&)>& drop);
    // The kept model of the chat and its messages' work logs are forgotten; true when the state still
    // held loaded messages of it, which are dropped too.
    bool forgetModel(const std::string& chatID);
    // Whether the chat is shown or on a screen, or it or its model is busy; the outbox has its own say.
    bool inUse(const std::string& chatID) const;

    // A status patch of a held message becomes the patched message.
    HubEvent resolvePatch(HubEvent event) const;
    // A piece of a message the loaded thread lacks asks to reload its chat, at most once per message
    // every `unheldReadEvery`.
    std::optional<std::string> reloadForUnheld(const HubEvent& event);
    // A delta or update of a held message model lets the model's words go.
    void letWordsGo(const std::string& chatID, const std::string& messageID);

    // Events that arrive for a chat while its loads run: each load takes a mark and gets what came after.
    std::int64_t beginArrivals(const std::string& chatID);
    std::vector<HubEvent> endArrivals(const std::string& chatID, std::int64_t mark);
    // Recorded for the chat's running loads, if any.
    void arrived(const std::string& chatID, const HubEvent& event);

    // The state itself, changed by the engine's paths; each follows with its follow-ups.
    ChatState stored;
    WorkLogCache& logs() { return *logs_; }
    // Shared with every thread and message model handed out, which may outlive the engine.
    const std::shared_ptr<WorkLogCache>& sharedLogs() const { return logs_; }
    const std::optional<std::string>& heldShowing() const { return showing_; }
    const std::vector<Chat>& heldArchived() const { return archived_; }

    // Loads in flight by chat and the chats asked again while theirs ran.
    std::map<std::string, platform::SharedTask<bool>, std::less<>> loading;
    std::set<std::string, std::less<>> loadAgain;
    // Loaded threads known to miss events, and threads from the cache not read from the hub since.
    std::set<std::string, std::less<>> staleThreads;
    std::set<std::string, std::less<>> cachedThreads;
    // Threads shown from the cache and not read from the hub since: read whole once.
    std::set<std::string, std::less<>> fromCache;
    // Read marks on their way to the hub that failed, with the update time they mark read up to.
    std::map<std::string, platform::Date> pendingReads;
    bool refreshingChats = false;
    AlertDesk alertDesk;

private:
    struct Arrivals {
        int waiting = 0;
        std::vector<HubEvent> events;
    };

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    std::vector<ChatWorkMark> workMarks_;
    std::optional<std::string> showing_;
    std::map<std::string, LoadState, std::less<>> threadLoads_;
    std::int64_t settingsChanged_ = 0;
    std::vector<Chat> archived_;
    LoadState archivedLoad_;

    std::map<std::string, std::shared_ptr<ChatThreadModel>, std::less<>> threadModels_;
    std::vector<std::string> threadOrder_;
    std::map<std::string, int, std::less<>> onScreen_;
    std::shared_ptr<WorkLogCache> logs_ = std::make_shared<WorkLogCache>(400);

    platform::Duration listPace_;
    platform::Task listNotice_;
    platform::Duration listToldAt_;
    std::map<std::string, Arrivals, std::less<>> arrivals_;
    std::map<std::string, platform::Duration, std::less<>> unheldReadAt_;

    HeldNotices<ChatStoreField> fields_;
    platform::WeakPtrFactory<ChatStore> weak_{this};
};

}  // namespace velto::kit
