/*
 * Decides which things a filter lets through, and tells from a check whether a thing runs and in
 * what manner. backgroundTag and isRunning both start from the tile kind, then weigh the state,
 * the "Idle" label and whether the thing is gone. matches takes the light and the running flag
 * ready made, so the caller works those out first.
 */
#include "VeltoKit/computers/DeviceFilter.h"

#include "VeltoKit/computers/DeviceGroups.h"

namespace velto::kit {

using status::Check;
using status::HubState;
using status::Presence;

std::string_view rawValue(DeviceFilter filter) {
    switch (filter) {
    case DeviceFilter::all: return "all";
    case DeviceFilter::on: return "on";
    case DeviceFilter::off: return "off";
    case DeviceFilter::notWorking: return "notWorking";
    case DeviceFilter::running: return "running";
    }
    return "all";
}

std::optional<DeviceFilter> deviceFilterFromRaw(std::string_view text) {
    for (DeviceFilter f : allDeviceFilters)
        if (rawValue(f) == text) return f;
    return std::nullopt;
}

std::string_view title(DeviceFilter filter) {
    switch (filter) {
    case DeviceFilter::all: return "All";
    case DeviceFilter::on: return "On";
    case DeviceFilter::off: return "Off";
    case DeviceFilter::notWorking: return "Not working";
    case DeviceFilter::running: return "Running";
    }
    return "All";
}

bool matches(DeviceFilter filter, ItemLight light, bool running) {
    switch (filter) {
    case DeviceFilter::all: return true;
    case DeviceFilter::on: return light == ItemLight::on;
    case DeviceFilter::off: return light == ItemLight::off;
    case DeviceFilter::notWorking: return light == ItemLight::broken;
    case DeviceFilter::running: return running;
    }
    return false;
}

std::string_view rawValue(BackgroundTag tag) {
    return tag == BackgroundTag::keepsRunning ? "keepsRunning" : "runsOnSchedule";
}

// Has its own copy of the texts rawValue writes, so the two must change together.
std::optional<BackgroundTag> backgroundTagFromRaw(std::string_view text) {
    if (text == "keepsRunning") return BackgroundTag::keepsRunning;
    if (text == "runsOnSchedule") return BackgroundTag::runsOnSchedule;
    return std::nullopt;
}

std::string_view words(BackgroundTag tag) {
    return tag == BackgroundTag::keepsRunning ? "Keeps running" : "Runs on a schedule";
}

namespace {

// An exact comparison: "idle" or a missing label does not count as idle.
bool isIdleLabel(const Check& check) { return check.stateLabel == "Idle"; }
bool isAway(const Check& check) { return check.presence == Presence::gone; }

}  // namespace

std::optional<BackgroundTag> backgroundTag(const Check& check) {
    const std::string kind = tile(check);
    if (kind != "background" && kind != "service" && kind != "legacy") return std::nullopt;
    // A thing that is gone or in a state other than ok gets no tag, since the tag describes how a
    // working thing runs.
    if (isAway(check) || check.state != HubState::ok) return std::nullopt;
    if (kind == "service") return BackgroundTag::keepsRunning;
    // An ok background thing labelled "Idle" is taken to be waiting for its next run, so it gets
    // "Runs on a schedule". A service has returned above, whatever its label.
    return isIdleLabel(check) ? BackgroundTag::runsOnSchedule : BackgroundTag::keepsRunning;
}

bool isRunning(const Check& check, std::optional<bool> open) {
    const std::string kind = tile(check);
    // The check's own state is not consulted for these kinds, and an unknown open counts as not
    // running.
    if (kind == "tool" || kind == "login") return open.value_or(false);
    // The "Idle" label matters for services here, unlike in backgroundTag: an ok service labelled
    // "Idle" is tagged as keeping running but is not running now.
    if (kind == "background" || kind == "service" || kind == "legacy" || kind == "managed")
        return check.state == HubState::ok && !isIdleLabel(check) && !isAway(check);
    if (kind == "port") return check.state == HubState::ok && !isAway(check);
    return false;
}

}  // namespace velto::kit
