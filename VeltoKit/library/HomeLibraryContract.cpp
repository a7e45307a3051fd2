/*
 * Keeps the last answer about the home library and its time, so list calls can tell whether asking
 * again is worthwhile.
 */
#include "VeltoKit/library/HomeLibraryContract.h"

namespace velto::kit {

HomeLibraryContract& HomeLibraryContract::shared() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static HomeLibraryContract* one = new HomeLibraryContract(&platform::Date::now);
    return *one;
}

HomeLibraryContract::HomeLibraryContract(std::function<platform::Date()> now) : now_(std::move(now)) {}

bool HomeLibraryContract::hubHasHomeLibrary() const {
    platform::MutexLock held(lock_);
    return newer_.value_or(true);
}

void HomeLibraryContract::learn(bool newer) {
    // Read before locking, so the injected clock never runs under the mutex.
    const platform::Date now = now_();
    platform::MutexLock held(lock_);
    newer_ = newer;
    checked_ = now;
}

bool HomeLibraryContract::worthAsking() const {
    const platform::Date now = now_();
    platform::MutexLock held(lock_);
    // An empty newer_ also differs from false, so an unlearned hub is asked.
    return newer_ != false || now - checked_ > askAgainAfter;
}

}  // namespace velto::kit
