// The engine's saving: the unsent work and the chat cache through the keeping on disk, and settling,
// which writes everything pending once the running sends have finished.

#include <memory>
#include <vector>

#include <asio/awaitable.hpp>

#include "VeltoKit/chat/ChatEngine.h"

namespace velto::kit {

platform::Awaitable<void> ChatEngine::saveNow() { return persist_.saveNow(); }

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
    co_await persist_.saveCacheNow();
}

ChatCache::Contents ChatEngine::cacheSnapshot() const { return persist_.cacheSnapshot(); }

}  // namespace velto::kit
