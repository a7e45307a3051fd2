/*
 * Writes the unsent work and the chat cache to their stores, each either after a delay or at once.
 * Unsent saves are numbered and chained, so they reach the store in the order asked, and savedIDs_
 * follows the newest one that ended. A cache save takes one snapshot of the chat state and writes
 * that. The delayed tasks hold this object weakly and let go of their own handle before calling
 * the immediate save, which cancels that handle.
 */
#include "VeltoKit/chat/ChatPersistence.h"

#include <algorithm>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include "VeltoKit/chat/ChatLiveLink.h"
#include "VeltoKit/chat/ChatOutbox.h"
#include "VeltoKit/chat/ChatStore.h"

namespace velto::kit {

ChatPersistence::ChatPersistence(platform::MainLoop& loop, platform::Clock& clock, std::shared_ptr<UnsentStore> store,
                                 std::shared_ptr<ChatCache> cache, const ChatStore& chats, ChatOutbox& outbox,
                                 const ChatLiveLink& link)
    : loop_(loop),
      clock_(clock),
      store_(std::move(store)),
      cache_(std::move(cache)),
      chats_(chats),
      outbox_(outbox),
      link_(link) {}

bool ChatPersistence::showingSaved() const {
    fields_.read(PersistenceField::showingSaved);
    return showingSaved_;
}

void ChatPersistence::restored(const std::set<std::string>& storedIDs) {
    // Once a save of this run has ended, its ids are newer than those read from the store, so the
    // late restore is ignored.
    if (savesEnded_ == 0) savedIDs_ = storedIDs;
}

platform::Awaitable<void> ChatPersistence::saveNow() {
    if (!started_ || !store_) co_return;
    auto weak = weak_.weak();
    // A delayed save still waiting is dropped, as this one takes the same contents now.
    pendingSave_.cancel();
    pendingSave_ = platform::Task();
    // Everything is copied before the first wait, so the ids below match exactly what this save
    // writes.
    UnsentStore::Contents contents;
    contents.drafts = outbox_.heldDrafts();
    contents.outbox = outbox_.heldOutbox().messages;
    contents.projectDrafts = outbox_.heldProjectDrafts();
    std::set<std::string> ids;
    for (const OutgoingMessage& m : contents.outbox) ids.insert(m.clientId);
    const std::uint64_t asked = ++savesAsked_;
    // Each save waits for the one before it, so the disk ends with the newest contents.
    auto previous = saving_;
    saving_ = platform::SharedTask<std::optional<std::string>>::start(
        loop_, unsentSave(store_, std::move(contents), std::move(previous)));
    // Its own handle is kept because a later call may replace saving_ during the wait.
    auto mine = saving_;
    std::optional<std::optional<std::string>> problem = co_await mine.wait();
    ChatPersistence* self = weak.get();
    if (!self) co_return;
    // Waiters may resume out of order. If save 4 has been counted, save 3 must not put its older
    // ids back.
    if (mine.done() && asked > self->savesEnded_) {
        self->savesEnded_ = asked;
        self->savedIDs_ = std::move(ids);
    }
    // A save without a problem leaves an earlier message standing.
    if (problem && *problem) self->outbox_.setProblem(**problem);
}

void ChatPersistence::saveUnsentSoon() {
    // Each call restarts the delay, so a run of quick edits ends in one save after the last.
    pendingSave_.cancel();
    pendingSave_ = platform::spawn(
        loop_, [](platform::WeakPtr<ChatPersistence> weak, platform::Clock& clock) -> asio::awaitable<void> {
            if (!co_await clock.sleep(saveDelay)) co_return;
            ChatPersistence* self = weak.get();
            if (!self) co_return;
            self->pendingSave_.detach();
            self->pendingSave_ = platform::Task();
            // It checks its owner again after each wait.
            co_await self->saveNow();
        }(weak_.weak(), clock_));
}

void ChatPersistence::saveCacheSoon() {
    // Unlike the unsent save, a planned cache save is not pushed back: later changes ride along
    // with it, so steady changes can't put it off forever.
    if (!cache_ || !started_ || showingSaved_ || cacheSave_.valid()) return;
    cacheSave_ = platform::spawn(
        loop_, [](platform::WeakPtr<ChatPersistence> weak, platform::Clock& clock) -> asio::awaitable<void> {
            co_await clock.sleep(cacheDelay);
            if (!weak) co_return;
            // After a cancel the handle may name a newer task, so a cancelled one must not clear
            // it.
            auto state = co_await asio::this_coro::cancellation_state;
            ChatPersistence* self = weak.get();
            if (!self || state.cancelled() != asio::cancellation_type::none) co_return;
            // This task is the one the handle names: let it go rather than cancel itself.
            self->cacheSave_.detach();
            self->cacheSave_ = platform::Task();
            co_await self->saveCacheNow();
        }(weak_.weak(), clock_));
}

platform::Awaitable<void> ChatPersistence::saveCacheNow() {
    // Checked again because the state may have changed during the delay.
    if (!cache_ || !started_ || showingSaved_) co_return;
    // With neither a live link nor a data time there is nothing worth replacing the older cache
    // with.
    if (!link_.live() && !link_.heldDataAt()) co_return;
    if (chats_.stored.chats.empty() && !chats_.stored.botsKnown) co_return;
    cacheSave_.cancel();
    cacheSave_ = platform::Task();
    // Taken in one go before the write is awaited, so later changes don't mix in.
    ChatCache::Contents contents = cacheSnapshot();
    // This local pointer keeps the cache alive through the write even if this object goes away.
    std::shared_ptr<ChatCache> cache = cache_;
    co_await cache->save(std::move(contents));
}

// Picks the threads to keep in order of need: the one showing, the main chats, then others in list
// order while there is room.
ChatCache::Contents ChatPersistence::cacheSnapshot() const {
    const ChatState& stored = chats_.stored;
    const std::optional<std::string>& showing = chats_.heldShowing();
    std::vector<std::string> ids;
    auto loaded = [&stored](const std::string& id) { return stored.threads.count(id) > 0; };
    auto listed = [&ids](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (showing && loaded(*showing)) ids.push_back(*showing);
    // Main chats aren't held to the limit. Were it 3, a showing chat and three main ones would all
    // be kept, and the next loop would add none.
    for (const Chat& c : stored.chats)
        if (c.main.value_or(false) && loaded(c.id) && !listed(c.id)) ids.push_back(c.id);
    for (const Chat& c : stored.chats) {
        if (ids.size() >= static_cast<std::size_t>(ChatCache::threadsKept)) break;
        if (loaded(c.id) && !listed(c.id)) ids.push_back(c.id);
    }

    ChatCache::Contents contents;
    contents.bots = stored.bots;
    contents.botsKnown = stored.botsKnown;
    contents.newChatBot = stored.newChatBot;
    contents.chats = stored.chats;
    for (const std::string& id : ids) {
        const Chat* c = stored.chat(id);
        auto thread = stored.threads.find(id);
        // The showing chat may have a loaded thread yet be absent from the list; it is skipped
        // here.
        if (!c || thread == stored.threads.end()) continue;
        const auto& messages = thread->second;
        const std::size_t kept = std::min(messages.size(), static_cast<std::size_t>(ChatCache::messagesKept));
        ChatThread t;
        t.chat = *c;
        // Keeps the tail of the thread. Were the limit 50, a thread of 120 would keep indexes 70
        // to 119, and one of 8 all its messages.
        t.messages.assign(messages.end() - static_cast<std::ptrdiff_t>(kept), messages.end());
        if (auto settings = stored.settings.find(id); settings != stored.settings.end()) t.settings = settings->second;
        contents.threads.push_back(std::move(t));
    }
    const auto& dataAt = link_.heldDataAt();
    // Carries the time of the data rather than of the write, so old data saved again doesn't look
    // fresh.
    contents.savedAt = dataAt ? *dataAt : clock_.now();
    return contents;
}

}  // namespace velto::kit
