#pragma once
// The power buttons of one computer the hub controls: what it allows, what its last check left open,
// whether the hub reaches it, the action open on it now and the latest power action, with their words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/devices/ControlAction.h"
#include "VeltoKit/devices/ControlView.h"
#include "VeltoKit/devices/PowerAction.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

struct PowerNote {
    std::string words;
    std::optional<StatusWord> status;
    bool operator==(const PowerNote&) const = default;
};

struct MachinePower {
    std::string machine;
    std::vector<PowerAction> actions;  // sleep, restart, shut down order, each once
    std::vector<PowerAction> unknown;  // not in `actions`: nobody can tell whether they're allowed
    bool reachable = false;
    std::int64_t busy = 0;
    std::optional<ControlAction> open;    // the first open action of any kind on the computer
    std::optional<ControlAction> latest;  // the latest power action, open or closed

    bool working() const { return open.has_value(); }
    bool canPress() const { return reachable && !open; }

    std::optional<std::string> why(std::string_view machineLabel) const;
    // "Not sure whether Studio can sleep or restart from here. Its last check didn't finish."
    std::optional<std::string> unknownLine(std::string_view machineLabel) const;
    std::vector<std::string> warning(PowerAction action) const;
    std::optional<std::string> stateWords(std::optional<PowerAction> asking) const;
    std::optional<ControlOutcome> result(double within, platform::Date now) const;
    // The lines under the buttons; a recent result counts for ten minutes.
    std::vector<PowerNote> notes(std::optional<PowerAction> asking, std::string_view machineLabel,
                                 platform::Date now) const;

    bool operator==(const MachinePower&) const = default;
};

// None when the machine isn't listed or allows and leaves open no power action at all.
std::optional<MachinePower> power(const ControlView& view, std::string_view machine);

}  // namespace velto::kit
