#include "Platform/dispatch/AppActivation.h"

namespace velto::platform {

AppActivation& AppActivation::shared() {
    static AppActivation* one = new AppActivation();
    return *one;
}

void AppActivation::observe(std::function<void()> observer) {
    MutexLock g(lock_);
    observers_.push_back(std::move(observer));
}

void AppActivation::post() {
    std::vector<std::function<void()>> told;
    {
        MutexLock g(lock_);
        told = observers_;
    }
    // Outside the lock, so an observer may observe or post in turn.
    for (const auto& observer : told) observer();
}

}  // namespace velto::platform
