// The engine's saving: unsent work through the store, in the order asked, and the chat cache a few
// seconds after changes, never over saved contents still on show.

#include <algorithm>
#include <memory>

#include <asio/awaitable.hpp>

#include "VeltoKit/chat/ChatEngine.h"

namespace velto::kit {

platform::Awaitable<void> ChatEngine::saveNow() {
    if (!started_ || !store_) co_return;
    auto weak = weak_from_this();
    pendingSave_.cancel();
    pendingSave_ = platform::Task();
    UnsentStore::Contents contents;
    contents.drafts = drafts_;
    contents.outbox = outbox_.messages;
    contents.projectDrafts = projectDrafts_;
    std::set<std::string> ids;
    for (const OutgoingMessage& m : outbox_.messages) ids.insert(m.clientId);
    const std::uint64_t asked = ++savesAsked_;
    // Each save waits for the one before it, so the disk ends with the newest contents.
    auto previous = saving_;
    saving_ = platform::SharedTask<std::optional<std::string>>::start(
        context_.loop, unsentSave(store_, std::move(contents), std::move(previous)));
    auto mine = saving_;
    std::optional<std::optional<std::string>> problem = co_await mine.wait();
    auto self = weak.lock();
    if (!self) co_return;
    if (mine.done() && asked > savesEnded_) {
        savesEnded_ = asked;
        savedIDs_ = std::move(ids);
    }
    if (problem && *problem) setProblem(**problem);
}

platform::Awaitable<void> ChatEngine::settle() {
    auto weak = weak_from_this();
    co_await saveNow();
    std::vector<platform::SharedTask<void>> running;
    {
        auto self = weak.lock();
        if (!self) co_return;
        for (auto& [route, task] : senders) running.push_back(task);
    }
    for (auto& task : running) co_await task.wait();
    if (weak.expired()) co_return;
    co_await saveNow();
    if (weak.expired()) co_return;
    co_await saveCacheNow();
}

platform::Awaitable<void> ChatEngine::saveCacheNow() {
    if (!cache_ || !started_ || showingSaved_) co_return;
    if (!live() && !dataAt_) co_return;
    if (stored_.chats.empty() && !stored_.botsKnown) co_return;
    cacheSave_.cancel();
    cacheSave_ = platform::Task();
    // Taken in one go before the write is awaited, so later changes don't mix in.
    ChatCache::Contents contents = cacheSnapshot();
    std::shared_ptr<ChatCache> cache = cache_;
    co_await cache->save(std::move(contents));
}

ChatCache::Contents ChatEngine::cacheSnapshot() const {
    std::vector<std::string> ids;
    auto loaded = [this](const std::string& id) { return stored_.threads.count(id) > 0; };
    auto listed = [&ids](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (showing_ && loaded(*showing_)) ids.push_back(*showing_);
    for (const Chat& c : stored_.chats)
        if (c.main.value_or(false) && loaded(c.id) && !listed(c.id)) ids.push_back(c.id);
    for (const Chat& c : stored_.chats) {
        if (ids.size() >= static_cast<std::size_t>(ChatCache::threadsKept)) break;
        if (loaded(c.id) && !listed(c.id)) ids.push_back(c.id);
    }

    ChatCache::Contents contents;
    contents.bots = stored_.bots;
    contents.botsKnown = stored_.botsKnown;
    contents.newChatBot = stored_.newChatBot;
    contents.chats = stored_.chats;
    for (const std::string& id : ids) {
        const Chat* c = stored_.chat(id);
        auto thread = stored_.threads.find(id);
        if (!c || thread == stored_.threads.end()) continue;
        const auto& messages = thread->second;
        const std::size_t kept = std::min(messages.size(), static_cast<std::size_t>(ChatCache::messagesKept));
        ChatThread t;
        t.chat = *c;
        t.messages.assign(messages.end() - static_cast<std::ptrdiff_t>(kept), messages.end());
        if (auto settings = stored_.settings.find(id); settings != stored_.settings.end()) t.settings = settings->second;
        contents.threads.push_back(std::move(t));
    }
    contents.savedAt = dataAt_ ? *dataAt_ : date();
    return contents;
}

}  // namespace velto::kit
