#pragma once
// systemctl for the user's service manager, run by its path through the application's runner: standard
// error joined to the output, unit names only ever after "--", and an answer that never fails: 124 when
// the time limit struck (with the output so far), -1 when the program couldn't be started, and empty
// text for output that isn't UTF-8.

#include <string>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"
#include "Platform/services/AgentService.h"

namespace velto::connect {

inline constexpr const char* usualSystemctl = "/usr/bin/systemctl";

// Runs `<program> --user <arguments...>` with the environment given.
platform::Awaitable<platform::SystemctlAnswer> runSystemctl(std::string program, platform::Environment environment,
                                                        std::vector<std::string> arguments, platform::Duration limit);

// The same, bound to a program and environment, for the agent services.
platform::SystemctlRun systemctlRunner(std::string program, platform::Environment environment);

}  // namespace velto::connect
