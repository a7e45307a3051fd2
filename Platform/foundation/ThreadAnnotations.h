#pragma once
// What a mutex guards, said to the compiler: clang's -Wthread-safety checks every read and write of a
// GUARDED_BY member and every call of a REQUIRES function against the locks held there. The standard
// library's mutex and locks carry no such marks, so guarded state is locked through `Mutex` and
// `MutexLock` below. Another compiler sees the types and none of the marks.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#if defined(__clang__)
#define VELTO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VELTO_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) VELTO_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY VELTO_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) VELTO_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) VELTO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VELTO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VELTO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS VELTO_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace velto::platform {

template <class Native>
class MutexLock;

// A std::mutex (or std::recursive_mutex) the analysis knows as a lock.
template <class Native>
class CAPABILITY("mutex") BasicMutex {
public:
    BasicMutex() = default;
    BasicMutex(const BasicMutex&) = delete;
    BasicMutex& operator=(const BasicMutex&) = delete;

    void lock() ACQUIRE() { native_.lock(); }
    void unlock() RELEASE() { native_.unlock(); }

private:
    friend class MutexLock<Native>;
    Native native_;
};

using Mutex = BasicMutex<std::mutex>;
// Taken again by the thread that holds it, where a call under the lock comes back to it; the analysis
// still refuses a second take in one function, which would say nothing the first didn't.
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

// Holds a mutex for its scope, or until unlock(). A condition variable is waited on through it; a
// predicate that reads guarded members says so with REQUIRES, as `[&]() REQUIRES(mutex_) { ... }`.
template <class Native>
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(BasicMutex<Native>& mutex) ACQUIRE(mutex) : held_(mutex.native_) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void lock() ACQUIRE() { held_.lock(); }
    void unlock() RELEASE() { held_.unlock(); }

    template <class Predicate>
    void wait(std::condition_variable& condition, Predicate ready) {
        condition.wait(held_, std::move(ready));
    }
    // False when the time ran out with `ready` still false.
    template <class Rep, class Period, class Predicate>
    bool waitFor(std::condition_variable& condition, std::chrono::duration<Rep, Period> limit, Predicate ready) {
        return condition.wait_for(held_, limit, std::move(ready));
    }

private:
    std::unique_lock<Native> held_;
};

template <class Native>
MutexLock(BasicMutex<Native>&) -> MutexLock<Native>;

}  // namespace velto::platform
