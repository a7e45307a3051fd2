#pragma once
// What the hub can control on the user's computers (their jobs, power and apps) and what it did lately:
// the reply of GET "api/v1/control", read so that one odd entry never spoils the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/devices/ControlAction.h"
#include "VeltoKit/devices/PowerAction.h"

namespace velto::kit {

// A background job the hub can switch.
struct ControlJob {
    std::string label;  // the job's launchd label
    std::string state = "running";
    bool keep = true;  // the hub needs it to reach the computer: it may go on from here, never off
    bool drops = false;  // stopping it drops the replies running on the computer
    std::optional<std::string> warn;

    static ControlJob read(const platform::json::Obj& o);
    bool operator==(const ControlJob&) const = default;
};

struct ControlMachine {
    std::string id;
    bool online = false;
    std::int64_t busy = 0;
    bool apps = false;
    std::vector<PowerAction> system;  // allowed from here, in the hub's order
    std::vector<PowerAction> systemUnknown;  // the last check didn't finish
    std::vector<ControlJob> jobs;

    static ControlMachine read(const platform::json::Obj& o);
    bool operator==(const ControlMachine&) const = default;
};

struct ControlView {
    std::vector<ControlMachine> machines;
    std::vector<ControlAction> recent;  // job and power actions, newest first
    std::vector<ControlAction> opens;   // app openings, newest first

    // A hub without remote control: nothing to control.
    static const ControlView& none();

    bool hasOpenAction() const;

    // Fails only when the reply isn't a JSON object.
    static ControlView read(const platform::json::Obj& o);
    bool operator==(const ControlView&) const = default;
};

}  // namespace velto::kit
