/*
 * Picks one computer's app openings out of the hub's view and words how they went. The lookups
 * take the first match and so rely on the newest-first order of the list.
 */
#include "VeltoKit/computers/AppOpener.h"

namespace velto::kit {

std::optional<AppOpener> appOpener(const ControlView& view, std::string_view id) {
    for (const auto& machine : view.machines) {
        if (machine.id != id) continue;
        // A listed machine that can't open apps gets the same answer as an unlisted one.
        if (!machine.apps) return std::nullopt;
        AppOpener out{machine.id, machine.online, {}};
        for (const auto& action : view.opens)
            if (action.machine == id) out.opens.push_back(action);
        return out;
    }
    return std::nullopt;
}

std::optional<ControlAction> AppOpener::working(std::string_view app) const {
    for (const auto& action : opens)
        if (action.target == app && action.isOpen()) return action;
    return std::nullopt;
}

std::optional<ControlAction> AppOpener::latest(std::string_view app) const {
    for (const auto& action : opens)
        if (action.target == app && !action.isOpen()) return action;
    return std::nullopt;
}

std::optional<std::string> AppOpener::why() const {
    if (reachable) return std::nullopt;
    return "Can't reach this computer right now, so it can't open apps. It may be asleep.";
}

// Judges only the latest finished opening, so a later success silences an earlier failure. The age
// must be below the limit: with 60, an age of 59 gives a sentence and 60 gives none.
std::optional<std::string> AppOpener::problem(std::string_view app, double within, platform::Date now) const {
    auto last = latest(app);
    if (!last) return std::nullopt;
    // The finish time counts first, then the opening's own time; with neither, its age is unknown
    // and nothing is said.
    const auto& moment = last->finishedAt ? last->finishedAt : last->at;
    if (!moment || !((now - *moment).count() < within)) return std::nullopt;
    switch (last->state) {
    case ControlState::failed:
        // The detail is set into the sentence and the full stop added here.
        return last->detail.empty() ? "It couldn't open that app." : "Couldn't open it: " + last->detail + ".";
    case ControlState::missed: return "Didn't reach this computer, so nothing opened. It may be asleep.";
    case ControlState::unknown:
        return "Not sure whether it opened. " +
               (last->detail.empty() ? std::string("Its answer didn't arrive.") : last->detail + ".");
    case ControlState::done:
    case ControlState::waiting:
    case ControlState::running: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velto::kit
