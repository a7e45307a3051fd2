#pragma once
// The switch of a computer's background job that the hub can start, stop or restart, and the tile of a
// check on a computer's page: its light, what a tap on it does and its one-line state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/devices/ControlAction.h"
#include "VeltoKit/devices/ControlView.h"
#include "VeltoKit/devices/JobAction.h"
#include "VeltoKit/computers/DeviceTile.h"
#include "VeltoKit/status/Check.h"

namespace velto::kit {

struct JobSwitch {
    std::string machine;
    ControlJob job;
    bool reachable = false;
    std::int64_t busy = 0;
    std::optional<ControlAction> latest;  // open or closed

    bool isOn() const { return job.state != "off"; }
    bool working() const { return latest && latest->isOpen(); }
    // Kept and on: it stays on and can't be turned off from here.
    bool locked() const { return job.keep && job.state != "off"; }
    bool canRestart() const { return reachable && !working() && job.state == "running"; }
    // A kept job may be turned on, never off.
    bool canSwitch() const { return reachable && !working() && (!job.keep || job.state == "off"); }

    // `asking` is the action being sent at this moment, if any.
    bool shownOn(std::optional<JobAction> asking) const;
    std::string stateWords(std::optional<JobAction> asking) const;
    std::optional<std::string> why(std::string_view machineLabel) const;
    // The outcome of the last change while it is less than `within` seconds old.
    std::optional<ControlOutcome> result(double within, platform::Date now) const;
    // `stops` are the other things that stop with this job, in the caller's order.
    std::vector<std::string> warning(JobAction action, const std::vector<std::string>& stops) const;

    bool operator==(const JobSwitch&) const = default;
};

// The switch of a check: none when it is gone, has no launchd label, or its machine or job isn't listed.
std::optional<JobSwitch> jobSwitch(const ControlView& view, const status::Check& check);

enum class ItemTap { restart, turnOn, turnOff, details };
std::string_view title(ItemTap tap);

ItemLight light(const status::Check& check, const std::optional<JobSwitch>& job);
ItemTap tap(const status::Check& check, const std::optional<JobSwitch>& job);
std::string tileLine(const status::Check& check, const std::optional<JobSwitch>& job);

}  // namespace velto::kit
