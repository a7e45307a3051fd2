#pragma once
// The user unit written for an agent from its launchd-style property list, and the rule for which labels
// name a unit at all. Every value goes into the unit quoted and escaped, so that nothing in a property
// list can add a directive of its own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Result.h"

namespace velto::platform {

// The unit a job label names: the label and ".service", only when the label is a unit name
// (letters, digits, ":", "_", "." and "-", not starting with "-"), so that it can name no other path and
// pass no option to systemctl.
std::optional<std::string> unitName(std::string_view label);

// An agent's property list: a dictionary whose "Label" names a unit. Anything else counts as unreadable.
std::optional<PropertyList> readAgentJob(const std::filesystem::path& plist);

// The application that registered a unit. The service manager keeps no such fact, so the unit says it
// itself, in keys of its [Unit] section that systemd leaves alone.
struct UnitParent {
    std::optional<std::string> identifier;
    std::optional<std::string> version;
    bool operator==(const UnitParent&) const = default;
};

// The unit file for a job of the bundle: ExecStart the bundle's program ("BundleProgram", else "Program",
// else the first of "ProgramArguments"; inside the bundle when relative) with the rest of "ProgramArguments";
// Environment= from "EnvironmentVariables"; Restart= from "KeepAlive" (true: always; {SuccessfulExit:
// false}: on-failure; else no); RestartSec= from "ThrottleInterval" (10 by default). Every value is quoted
// and escaped; a value with a line break fails, as does a job without a program. The parent's facts go
// into X-Velto-Parent-Bundle-Identifier and X-Velto-Parent-Bundle-Version, each only when known.
Result<std::string> unitText(const PropertyList& job, const std::filesystem::path& bundle, const UnitParent& parent = {});

// The parent a unit's text names, as unitText wrote it: the first of each key in its [Unit] section.
UnitParent unitParent(std::string_view unitText);

}  // namespace velto::platform
