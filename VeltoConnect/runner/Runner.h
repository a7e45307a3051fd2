#pragma once
// The one runner of the application's child processes: a program by path with an explicit argument list
// and a complete environment, in a process group of its own, with a time limit. It answers exactly once.

#include <sys/types.h>

#include <asio/awaitable.hpp>

#include <memory>
#include <string>
#include <vector>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Environment.h"

namespace velto::connect {

using platform::RunControl;
using platform::RunData;
using platform::RunLimit;
using platform::RunResult;
using platform::RunStopper;
using platform::startRun;
using platform::stopProcessGroup;

// startRun from a task: resumes on the task's executor with the answer, or is dropped quietly when that loop has
// gone by then.
asio::awaitable<RunResult> run(std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control = nullptr, RunData onData = nullptr);

// The same with the time limit kept by `clock`'s timer, so virtual time in tests takes the runner's own
// time-limit road (124, `timedOut`, the group stopped). The task runs on the clock's main loop.
asio::awaitable<RunResult> run(platform::Clock& clock, std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control = nullptr, RunData onData = nullptr);

}  // namespace velto::connect
