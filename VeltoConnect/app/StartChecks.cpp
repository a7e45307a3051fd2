/*
 * Decides from saved state what a start has to show: whether an earlier setup died midway, and
 * where the first run begins. Neither function stores anything; the caller gets the result.
 */
#include "VeltoConnect/app/StartChecks.h"

#include <signal.h>

#include <cerrno>

#include "Platform/foundation/Date.h"
#include "VeltoConnect/panel/Panel.h"

namespace velto::connect {

std::optional<SetupProgress> cutOffSetup(const std::optional<SetupProgress>& last, pid_t self, platform::Date now) {
    if (!last) return std::nullopt;
    const bool underWay =
        last->stage == SetupProgress::Stage::starting || last->stage == SetupProgress::Stage::installing;
    if (!underWay || last->pid == self) return std::nullopt;
    // Signal 0 only probes. Only ESRCH counts as gone, so a process that may not be signalled
    // still counts as running. A pid of 0 or less skips the probe, since kill would take it for a
    // process group, and counts as cut off.
    if (last->pid > 0 && !(::kill(last->pid, 0) != 0 && errno == ESRCH)) return std::nullopt;
    return SetupProgress{SetupProgress::Stage::failed,
                         last->choice,
                         std::nullopt,
                         "Setting up was cut off when Velto Connect quit. Open Velto to try again.",
                         platform::iso8601::writeMillis(now),
                         static_cast<int32_t>(self)};
}

FirstRunStart firstRunAtStart(const std::optional<std::string>& testStep, const AppNotes& notes, const Reading& reading,
                              bool canSetUp, platform::Date now) {
    if (testStep) {
        if (*testStep == "none") return FirstRunStart{};
        // An unknown step name falls through to the ordinary choice below.
        if (auto step = firstRunStep(*testStep)) return FirstRunStart{step};
    }
    // The notes come before the reading, so a welcomed user gets no first run even when the state
    // isn't online.
    if (notes.welcomed) return FirstRunStart{};
    if (notes.firstRunBegan) return FirstRunStart{FirstRunStep::scan};
    const ConnectState* state = reading.stateIfAny();
    if (!state) return canSetUp ? FirstRunStart{FirstRunStep::scan, true} : FirstRunStart{};
    if (healthOf(*state, now) == Health::online) return FirstRunStart{std::nullopt, false, true};
    return FirstRunStart{FirstRunStep::scan, true};
}

}  // namespace velto::connect
