/*
 * Keeps the registered handlers in one mutex-guarded map shared by the whole program and runs them
 * on announcement. An Observer holds just an id into that map, and its destructor erases the
 * entry. Ids only grow, so the map's key order is the order of registration.
 */
#include "Platform/foundation/Termination.h"

#include <map>
#include <utility>
#include <vector>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

namespace {

struct Observers {
    Mutex lock;
    uint64_t next GUARDED_BY(lock) = 0;
    std::map<uint64_t, std::function<void()>> handlers GUARDED_BY(lock);
};

Observers& observers() {
    // Never deleted, so an observer destroyed during static destruction still finds the mutex and
    // the map.
    static Observers* all = new Observers;
    return *all;
}

void forget(uint64_t id) {
    if (id == 0) return;
    auto& all = observers();
    MutexLock guard(all.lock);
    all.handlers.erase(id);
}

}  // namespace

Termination::Observer::~Observer() { forget(id_); }

Termination::Observer::Observer(Observer&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

Termination::Observer& Termination::Observer::operator=(Observer&& other) noexcept {
    if (this != &other) {
        forget(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

Termination::Observer Termination::observe(std::function<void()> handler) {
    auto& all = observers();
    MutexLock guard(all.lock);
    // Incremented first, so ids start at 1 and 0 stays free to mean unregistered.
    const uint64_t id = ++all.next;
    all.handlers.emplace(id, std::move(handler));
    return Observer(id);
}

void Termination::announce() {
    std::vector<uint64_t> ids;
    {
        auto& all = observers();
        MutexLock guard(all.lock);
        for (const auto& [id, handler] : all.handlers) ids.push_back(id);
    }
    // Each handler is looked up again, so one that an earlier handler unregistered doesn't run.
    for (uint64_t id : ids) {
        std::function<void()> handler;
        {
            auto& all = observers();
            MutexLock guard(all.lock);
            auto it = all.handlers.find(id);
            if (it == all.handlers.end()) continue;
            // Copied so that it can run with the lock released: a handler may then register or
            // drop observers, even its own, without a deadlock or destroying the function being
            // run.
            handler = it->second;
        }
        handler();
    }
}

}  // namespace velto::platform
