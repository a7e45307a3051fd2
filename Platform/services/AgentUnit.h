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

// The unit file for a job of the bundle: ExecStart the bundle's program ("BundleProgram", else "Program",
// else the first of "ProgramArguments"; inside the bundle when relative) with the rest of "ProgramArguments";
// Environment= from "EnvironmentVariables"; Restart= from "KeepAlive" (true: always; {SuccessfulExit:
// false}: on-failure; else no); RestartSec= from "ThrottleInterval" (10 by default). Every value is quoted
// and escaped; a value with a line break fails, as does a job without a program.
Result<std::string> unitText(const PropertyList& job, const std::filesystem::path& bundle);

}  // namespace velto::platform
