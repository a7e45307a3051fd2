#include "VeltoKit/chat/BotLooks.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

namespace {

struct Register {
    platform::Mutex lock;
    std::map<std::string, BotLook, std::less<>> looks GUARDED_BY(lock);
    std::set<std::string, std::less<>> made GUARDED_BY(lock);
};

// Its lock is never held together with the register's. No model: a chat state on any thread takes the
// bots' list, so the count sits under a lock and a change from off the loop reaches its trackers by a post.
struct Signal {
    platform::Mutex lock;
    std::int64_t count GUARDED_BY(lock) = 0;
    std::optional<asio::io_context::executor_type> executor GUARDED_BY(lock);
    std::shared_ptr<platform::LoopLife> life GUARDED_BY(lock);
    std::thread::id mainThread GUARDED_BY(lock);
    // With no loop every thread tracks and tells, one at a time; a telling may read or take again.
    platform::RecursiveMutex telling;
    platform::Observed observed;  // touched only on the loop's thread, or under `telling`
};

Register& reg() {
    static Register r;
    return r;
}

Signal& signal() {
    static Signal s;
    return s;
}

// On the loop's thread, or anywhere when no loop was given.
bool onTellingThread(Signal& s) {
    platform::MutexLock g(s.lock);
    return !s.life || std::this_thread::get_id() == s.mainThread;
}

void noteRead() {
    Signal& s = signal();
    if (!onTellingThread(s)) return;
    platform::MutexLock t(s.telling);
    s.observed.read();
}

void raise() {
    Signal& s = signal();
    std::shared_ptr<platform::LoopLife> life;
    std::optional<asio::io_context::executor_type> executor;
    bool here = false;
    {
        platform::MutexLock g(s.lock);
        ++s.count;
        life = s.life;
        executor = s.executor;
        here = !life || std::this_thread::get_id() == s.mainThread;
    }
    if (here) {
        platform::MutexLock t(s.telling);
        s.observed.changed();
    } else {
        life->post(*executor, [] { signal().observed.changed(); });
    }
}

}  // namespace

namespace BotLooks {

bool take(const std::vector<Bot>& bots) {
    std::map<std::string, BotLook, std::less<>> looks;
    std::set<std::string, std::less<>> made;
    for (const auto& bot : bots) {
        std::string key = bot.id.rawValue();
        if (bot.look) looks.insert_or_assign(key, *bot.look);
        if (bot.made) made.insert(std::move(key));
    }
    bool differs = false;
    {
        Register& r = reg();
        platform::MutexLock g(r.lock);
        differs = looks != r.looks || made != r.made;
        r.looks = std::move(looks);
        r.made = std::move(made);
    }
    if (differs) raise();
    return differs;
}

std::optional<BotLook> look(std::string_view botID) {
    noteRead();
    Register& r = reg();
    platform::MutexLock g(r.lock);
    auto found = r.looks.find(botID);
    if (found == r.looks.end()) return std::nullopt;
    return found->second;
}

bool isMade(std::string_view botID) {
    noteRead();
    Register& r = reg();
    platform::MutexLock g(r.lock);
    return r.made.find(botID) != r.made.end();
}

std::int64_t changes() {
    noteRead();
    Signal& s = signal();
    platform::MutexLock g(s.lock);
    return s.count;
}

void tellOn(platform::MainLoop& loop) {
    Signal& s = signal();
    platform::MutexLock g(s.lock);
    s.executor = loop.executor();
    s.life = platform::LoopLife::of(static_cast<asio::execution_context&>(loop.context()));
    s.mainThread = std::this_thread::get_id();
}

void reset() {
    {
        Register& r = reg();
        platform::MutexLock g(r.lock);
        r.looks.clear();
        r.made.clear();
    }
    Signal& s = signal();
    platform::MutexLock g(s.lock);
    s.count = 0;
    s.executor.reset();
    s.life.reset();
    s.mainThread = {};
}

}  // namespace BotLooks

}  // namespace velto::kit
