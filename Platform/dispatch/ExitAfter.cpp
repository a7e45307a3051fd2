#include "Platform/dispatch/ExitAfter.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace velto::platform {

namespace {

struct Due {
    timespec at;
    int status;
};

// Only system calls from here on: by the time it wakes, exit may have destroyed any static.
void* waitThenEnd(void* given) {
    const Due due = *static_cast<const Due*>(given);
    delete static_cast<const Due*>(given);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due.at, nullptr) == EINTR) {
    }
    ::_exit(due.status);
}

}  // namespace

bool exitAfter(Duration delay, int status) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Clamped so that "never" doesn't overflow the seconds.
    const double wait = std::clamp(delay.count(), 0.0, 1e9);
    double whole = 0;
    const double part = std::modf(wait, &whole);
    timespec at{now.tv_sec + static_cast<time_t>(whole), now.tv_nsec + static_cast<long>(part * 1e9)};
    if (at.tv_nsec >= 1'000'000'000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1'000'000'000L;
    }
    // The thread's own, freed by it.
    auto* due = new Due{at, status};
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        delete due;
        return false;
    }
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    ::pthread_attr_setstacksize(&attributes, 64 * 1024);
    // The signals go to the threads that handle them, never to this one.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    const int made = ::pthread_create(&thread, &attributes, waitThenEnd, due);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::pthread_attr_destroy(&attributes);
    if (made != 0) {
        delete due;
        return false;
    }
    return true;
}

}  // namespace velto::platform
