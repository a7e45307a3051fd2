/*
 * Runs a program with --user ahead of its arguments and answers with its status and its output as
 * written. systemctlRunner() binds the program and environment into a callable, and each call of
 * that starts one runSystemctl() coroutine.
 */
#include "VeltoConnect/agents/Systemctl.h"

#include <unistd.h>

#include <memory>

#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/runner/Runner.h"

namespace velto::connect {

asio::awaitable<platform::SystemctlAnswer> runSystemctl(std::string program, platform::Environment environment,
                                                        std::vector<std::string> arguments, platform::Duration limit) {
    if (::access(program.c_str(), X_OK) != 0) co_return platform::SystemctlAnswer{-1, ""};
    arguments.insert(arguments.begin(), "--user");
    // The runner repairs and trims what it keeps; the answer wants the bytes as written, all of them.
    auto bytes = std::make_shared<std::string>();
    RunData collect = [bytes](std::string_view chunk) { bytes->append(chunk); };
    auto running = run(std::move(program), std::move(arguments), std::move(environment), true, limit, nullptr,
                       std::move(collect));
    const RunResult result = co_await std::move(running);
    std::int32_t status = result.status;
    // A timeout outranks the reported status. couldNotStartStatus becomes -1 only when nothing was
    // written, since output shows that the program did start.
    if (result.timedOut)
        status = RunResult::timeLimitStatus;
    else if (result.status == RunResult::couldNotStartStatus && bytes->empty())
        status = -1;
    // Output that isn't valid UTF-8 is dropped whole but the status stays, so status 0 can come
    // with empty text.
    co_return platform::SystemctlAnswer{status, platform::isValidUtf8(*bytes) ? std::move(*bytes) : std::string()};
}

platform::SystemctlRun systemctlRunner(std::string program, platform::Environment environment) {
    return [program = std::move(program), environment = std::move(environment)](std::vector<std::string> arguments,
                                                                                 platform::Duration limit) {
        // The program and environment are copied for each call, so the callable can be used again
        // while earlier runs go on.
        return runSystemctl(program, environment, std::move(arguments), limit);
    };
}

}  // namespace velto::connect
