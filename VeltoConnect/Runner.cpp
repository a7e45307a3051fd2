/*
 * Makes the callback-based startRun() awaitable: the coroutine suspends, and the callback's result
 * resumes it through a LoopReturn on the handler's executor.
 */
#include "VeltoConnect/Runner.h"

#include "Platform/dispatch/LoopReturn.h"

#include <asio.hpp>

namespace velto::connect {

asio::awaitable<RunResult> run(std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control, RunData onData) {
    // Capturing by reference works because the parameters live in this coroutine's frame, which
    // stays while it is suspended here.
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(RunResult)>(
        [&](auto handler) {
            // Read before the handler is moved into the LoopReturn.
            auto executor = asio::get_associated_executor(handler);
            // The answer may come after the loop has gone; then it is dropped.
            auto back = std::make_shared<platform::LoopReturn<RunResult>>(executor, std::move(handler));
            startRun(program, arguments, environment, errors, limit, std::move(control), std::move(onData),
                     [back](RunResult result) { (*back)(std::move(result)); });
        },
        asio::use_awaitable);
}

}  // namespace velto::connect
