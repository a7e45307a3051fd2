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
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"

namespace velto::connect {

using platform::RunControl;
using platform::RunData;
using platform::RunLimit;
using platform::RunResult;
using platform::RunStopper;
using platform::startRun;
using platform::stopProcessGroup;

// A run from a task on its main loop: the program's end and output arrive there, and the task resumes there
// with the answer (dropped quietly when that loop has gone by then). The limit, the kill that follows a
// stop and the wait for the last output are kept on real time on that loop.
asio::awaitable<RunResult> run(std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control = nullptr, RunData onData = nullptr);

// The same with those times kept by `clock`, so virtual time in tests takes the runner's own roads (124,
// `timedOut`, the group stopped, SIGKILL 2 s after SIGTERM). The task runs on the clock's main loop.
asio::awaitable<RunResult> run(platform::Clock& clock, std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control = nullptr, RunData onData = nullptr);

}  // namespace velto::connect
