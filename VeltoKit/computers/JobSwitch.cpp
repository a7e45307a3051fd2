/*
 * Decides what a background job's switch and a check's tile show and offer. jobSwitch() joins a
 * check to its job in the control view and to the last action on that job. The JobSwitch methods
 * turn this into a position, words, warnings and a result, where an action still being sent takes
 * precedence over the last recorded one. light(), tap() and tileLine() then take the check with
 * its optional switch, and work without one too.
 */
#include "VeltoKit/computers/JobSwitch.h"

#include "VeltoKit/computers/CheckWords.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

using status::Check;
using status::HubState;
using status::Presence;

namespace {

bool isGoneCheck(const Check& check) { return check.presence == Presence::gone; }

// The one timing rule of a closed action's result: finished (or else taken on) less than `within` ago,
// a moment ahead of now counting as recent.
bool isRecentResult(const ControlAction& action, double within, platform::Date now) {
    // A finish 10 seconds ahead of now gives -10, which is below the limit and so recent. An
    // action with neither time is not recent.
    const auto& moment = action.finishedAt ? action.finishedAt : action.at;
    return moment && (now - *moment).count() < within;
}

}  // namespace

bool JobSwitch::shownOn(std::optional<JobAction> asking) const {
    // The switch shows where it is heading, not where the job is. A restart being sent has no
    // position of its own, so it falls through to the job's state.
    if (asking == JobAction::start) return true;
    if (asking == JobAction::stop) return false;
    if (!asking && latest && latest->isOpen()) {
        if (latest->action == "start") return true;
        if (latest->action == "stop") return false;
    }
    return isOn();
}

std::string JobSwitch::stateWords(std::optional<JobAction> asking) const {
    std::optional<JobAction> inProgress = asking;
    // If the action's word is not a known one, inProgress stays empty and the job's state is shown
    // instead.
    if (!inProgress && latest && latest->isOpen()) inProgress = jobActionFromRaw(latest->action);
    if (inProgress) {
        switch (*inProgress) {
        case JobAction::start: return "Turning on\u2026";
        case JobAction::stop: return "Turning off\u2026";
        case JobAction::restart: return "Restarting\u2026";
        }
    }
    // States without their own sentence read as "On", in line with isOn(), which treats only "off"
    // as off.
    if (job.state == "off") return "Off";
    if (job.state == "idle") return "On, waiting for its next run";
    if (job.state == "failed") return "On, but its last run failed";
    return "On";
}

std::optional<std::string> JobSwitch::why(std::string_view machineLabel) const {
    // Tested before reachability, because a locked job couldn't be turned off even with the Mac in
    // reach.
    if (locked()) return "Velto needs this to reach the Mac, so it can't be turned off from here.";
    if (reachable) {
        if (latest && latest->isOpen()) return "Not heard back yet on how the last change went.";
        return std::nullopt;
    }
    return "Can't reach " + std::string(machineLabel) + " right now, so this can't be switched.";
}

std::optional<ControlOutcome> JobSwitch::result(double within, platform::Date now) const {
    if (!latest || latest->isOpen()) return std::nullopt;
    if (!isRecentResult(*latest, within, now)) return std::nullopt;
    return latest->outcome();
}

std::vector<std::string> JobSwitch::warning(JobAction action, const std::vector<std::string>& stops) const {
    // Starting drops nothing, so the job's own warning, the busy count and the stops are left out.
    if (action == JobAction::start) return {job.state == "off" ? "Velto turns it back on." : "It runs now."};
    std::vector<std::string> out;
    if (action == JobAction::stop) out.push_back("It stays off until you turn it on.");
    else if (!job.warn) out.push_back("It stops and starts again.");
    if (job.warn) out.push_back(*job.warn);
    if (job.drops && busy == 1) out.push_back("1 reply is running on it and will drop.");
    if (job.drops && busy > 1) out.push_back(std::to_string(busy) + " replies are running on it and will drop.");
    if (!stops.empty()) {
        std::string line = action == JobAction::stop ? "Also stops: " : "Also drops for a moment: ";
        // Two stops A and B give "Also stops: A, B."
        for (std::size_t i = 0; i < stops.size(); ++i) line += (i ? ", " : "") + stops[i];
        out.push_back(line + ".");
    }
    return out;
}

std::optional<JobSwitch> jobSwitch(const ControlView& view, const Check& check) {
    if (isGoneCheck(check) || !check.launchdLabel) return std::nullopt;
    const std::string& label = *check.launchdLabel;
    for (const auto& machine : view.machines) {
        if (machine.id != check.machine) continue;
        for (const auto& job : machine.jobs) {
            if (job.label != label) continue;
            // The values follow the member order of JobSwitch. The busy count is the whole
            // machine's, not the job's.
            JobSwitch out{machine.id, job, machine.online, machine.busy, std::nullopt};
            // The first match is taken as the latest, which relies on view.recent being newest
            // first.
            for (const auto& action : view.recent)
                if (action.machine == machine.id && action.target == label) {
                    out.latest = action;
                    break;
                }
            return out;
        }
        // The check's machine was found but doesn't list the job, so there is no switch; later
        // machines are not searched.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string_view title(ItemTap tap) {
    switch (tap) {
    case ItemTap::restart: return "Restart";
    case ItemTap::turnOn: return "Turn On";
    case ItemTap::turnOff: return "Turn Off";
    case ItemTap::details: return "Show Details";
    }
    return "Show Details";
}

ItemLight light(const Check& check, const std::optional<JobSwitch>& job) {
    // Tested first, so a check that isn't working shows broken even when its job is off.
    if (isNotWorking(check)) return ItemLight::broken;
    if (isGoneCheck(check) || check.state == HubState::off) return ItemLight::off;
    // Without a switch the check's state sets the light. With one the job's state does, so a
    // running job is lit even if its check is unknown.
    if (!job) return check.state == HubState::ok ? ItemLight::on : ItemLight::off;
    return job->job.state == "off" ? ItemLight::off : ItemLight::on;
}

ItemTap tap(const Check& check, const std::optional<JobSwitch>& job) {
    if (!job) return ItemTap::details;
    // Comes before turning off, so a tap on a failing job that still runs restarts it.
    if (isNotWorking(check) && job->reachable && !job->working() && job->job.state == "running") return ItemTap::restart;
    if (job->job.state == "off") return job->canSwitch() ? ItemTap::turnOn : ItemTap::details;
    if (job->canSwitch()) return ItemTap::turnOff;
    // Reached for kept jobs: they can't be turned off from here, but may be restarted while
    // running.
    if (job->canRestart()) return ItemTap::restart;
    return ItemTap::details;
}

std::string tileLine(const Check& check, const std::optional<JobSwitch>& job) {
    // A word from rowWord() wins over the light, so the lines below serve only checks without one.
    if (auto word = rowWord(check)) return word->words;
    switch (light(check, job)) {
    case ItemLight::off: return job ? "Off" : std::string(word(status::status(check)));
    case ItemLight::on: return job ? "On" : "Online";
    case ItemLight::broken: return "Couldn't check";
    }
    return "Online";
}

}  // namespace velto::kit
