/*
 * Keeps the latest signs from the hub in one object shared by the process. Replies go in through
 * answered, which sets or clears the time of the last update notice, and updating compares that
 * time with the caller's clock. Route and online state are stored as given and handed back as
 * copies, each call taking the same lock.
 */
#include "VeltoKit/connection/HubSignals.h"

#include "Platform/net/HttpSession.h"
#include "VeltoKit/connection/ConnectionState.h"

namespace velto::kit {

HubSignals& HubSignals::shared() {
    // Made on first use and never deleted, so it stays valid even while other statics are
    // destroyed at exit.
    static HubSignals* one = new HubSignals();
    return *one;
}

bool HubSignals::updating(platform::Date now) const {
    platform::MutexLock g(lock_);
    return updatingSeen_ && (now - *updatingSeen_).count() < 1800;
}

void HubSignals::answered(const platform::HttpResponse* reply, platform::Date at) {
    if (!reply) return;
    platform::MutexLock g(lock_);
    // The header is looked at before the status, so a 200 that says "holding" still counts as
    // updating. A 2xx without it ends the update; any other status without it, such as 503, leaves
    // the stored time alone.
    if (reply->header(updateHeader) == "holding")
        updatingSeen_ = at;
    else if (reply->status >= 200 && reply->status <= 299)
        updatingSeen_.reset();
}

void HubSignals::setRoute(std::optional<ConnectionPlace> place, std::optional<ConnectionSearch> searched,
                          std::optional<platform::Url> via) {
    // One lock covers the three writes, so no reader sees a route half replaced.
    platform::MutexLock g(lock_);
    runningAt_ = place;
    searchedWhere_ = searched;
    usedAddress_ = std::move(via);
}

std::optional<ConnectionSearch> HubSignals::searched() const {
    platform::MutexLock g(lock_);
    return searchedWhere_;
}

std::optional<ConnectionPlace> HubSignals::place() const {
    platform::MutexLock g(lock_);
    return runningAt_;
}

std::optional<platform::Url> HubSignals::via() const {
    platform::MutexLock g(lock_);
    return usedAddress_;
}

void HubSignals::setOnline(std::optional<bool> online) {
    platform::MutexLock g(lock_);
    online_ = online;
}

std::optional<bool> HubSignals::deviceOnline() const {
    platform::MutexLock g(lock_);
    return online_;
}

void HubSignals::reset() {
    platform::MutexLock g(lock_);
    updatingSeen_.reset();
    online_.reset();
    searchedWhere_.reset();
    runningAt_.reset();
    usedAddress_.reset();
}

}  // namespace velto::kit
