/*
 * Keeps a bounded log of timeline reload requests under a mutex and hands it out as a copy.
 */
#include "Platform/widgetkit/WidgetCenter.h"

namespace velto::platform {

WidgetCenter& WidgetCenter::shared() {
    static WidgetCenter centre;
    return centre;
}

void WidgetCenter::reloadTimelines(std::string_view kind) {
    // Built before the lock is taken, so the clock function doesn't run under it.
    Reload reload{std::string(kind), now_()};
    MutexLock hold(lock_);
    if (reloads_.size() >= kept) reloads_.erase(reloads_.begin());
    reloads_.push_back(std::move(reload));
}

std::vector<WidgetCenter::Reload> WidgetCenter::reloads() const {
    MutexLock hold(lock_);
    return reloads_;
}

}  // namespace velto::platform
