#pragma once
// The chat engine's keeping on disk: the store of drafts and outbox with its saves kept in the order
// asked, the chat cache written a few seconds after changes and never over its own contents while they
// are shown, and whether the engine has restored what the last run left (after which everything that
// saves, sends or reconnects may act). It reads the store, the outbox and the live link it keeps.
//
// Main loop only: its one observed field goes through the model base, which checks the thread in the
// debug build. Its own tasks hold it by a weak pointer from its factory.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/chat/ChatCache.h"
#include "VeltoKit/chat/HeldNotices.h"
#include "VeltoKit/chat/UnsentStore.h"

namespace velto::kit {

class ChatLiveLink;
class ChatOutbox;
class ChatStore;

enum class PersistenceField { showingSaved };

class ChatPersistence {
public:
    static constexpr platform::Duration saveDelay{0.3};
    static constexpr platform::Duration cacheDelay{5};

    // A chat cache is kept only with `keepsChats`, a store and a pool; the engine asks for a client too.
    ChatPersistence(platform::MainLoop& loop, platform::Clock& clock, std::shared_ptr<UnsentStore> store,
                    std::shared_ptr<ChatCache> cache, const ChatStore& chats, ChatOutbox& outbox,
                    const ChatLiveLink& link);
    ChatPersistence(const ChatPersistence&) = delete;
    ChatPersistence& operator=(const ChatPersistence&) = delete;

    void observe(std::function<void(PersistenceField)> observer) { fields_.observe(std::move(observer)); }
    // True while the cache's contents are shown and the hub has not confirmed them yet.
    bool showingSaved() const;
    bool heldShowingSaved() const { return showingSaved_; }
    void setShowingSaved(bool v) { fields_.set(showingSaved_, v, PersistenceField::showingSaved); }

    // The restore of the last run has ended (for good), or is under way.
    bool started() const { return started_; }
    bool starting() const { return starting_; }
    void beginStart() { starting_ = true; }
    // The stored contents are the outbox now: what a save before them held is on disk already.
    void restored(const std::set<std::string>& storedIDs);
    void endStart() {
        started_ = true;
        starting_ = false;
    }

    const std::shared_ptr<UnsentStore>& store() const { return store_; }
    const std::shared_ptr<ChatCache>& cache() const { return cache_; }

    // Drafts, outbox and project drafts now, after the save before; a failure goes to the outbox's
    // problem. Nothing before the start or without a store.
    platform::Awaitable<void> saveNow();
    // The same `saveDelay` after the last ask.
    void saveUnsentSoon();
    // An ended save (kept or not) held the message: on disk it comes back with its client id.
    bool saveHeld(const std::string& clientId) const { return savedIDs_.count(clientId) > 0; }

    // One chat-cache save `cacheDelay` after the first change that asks; changes meanwhile join it.
    void saveCacheSoon();
    platform::Awaitable<void> saveCacheNow();
    // What a cache save writes: the shown chat, the main chats, then the rest up to the cache's bound,
    // each with its newest messages. Taken on the main loop in one go.
    ChatCache::Contents cacheSnapshot() const;

private:
    platform::MainLoop& loop_;
    platform::Clock& clock_;
    std::shared_ptr<UnsentStore> store_;
    std::shared_ptr<ChatCache> cache_;
    const ChatStore& chats_;
    ChatOutbox& outbox_;
    const ChatLiveLink& link_;

    bool showingSaved_ = false;
    bool started_ = false;
    bool starting_ = false;
    platform::Task cacheSave_;
    platform::Task pendingSave_;
    platform::SharedTask<std::optional<std::string>> saving_;
    // The outbox's client ids in the newest save that has ended (kept or not), by the order saves were
    // asked: a sender offers a message only once one holds it.
    std::set<std::string> savedIDs_;
    std::uint64_t savesAsked_ = 0;
    std::uint64_t savesEnded_ = 0;

    HeldNotices<PersistenceField> fields_;
    platform::WeakPtrFactory<ChatPersistence> weak_{this};
};

}  // namespace velto::kit
