/*
 * Writes an ask for a recheck and holds it until a state that isn't checking carries a late enough
 * check time.
 */
#include "VeltoConnect/connect/Rechecks.h"

#include "Platform/foundation/Date.h"
#include "VeltoConnect/connect/ConnectWrites.h"

namespace velto::connect {

bool Rechecks::ask() {
    const platform::Date now = clock_.now();
    (void)makePrivateFolder(folder_);
    if (!writeRecheck(platform::iso8601::writeMillis(now), folder_)) return false;
    // Stored before `asked_`, whose presence makes sinceAsked() read it, so a new ask isn't paired
    // with an old uptime.
    askedUptime_ = clock_.uptime();
    assign(asked_, std::optional<platform::Date>(now));
    return true;
}

std::optional<platform::Duration> Rechecks::sinceAsked() const {
    if (!asked_) return std::nullopt;
    return clock_.uptime() - askedUptime_;
}

void Rechecks::settle(const ConnectState& state) {
    if (!asked_ || state.checking == true) return;
    const auto& checked = state.checkedAt;
    if (checked && *checked >= *asked_) assign(asked_, std::nullopt);
}

}  // namespace velto::connect
