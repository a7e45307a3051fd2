/*
 * Turns the callback of `startRun` into something a task can `co_await`. Both `run` overloads own
 * their arguments and lend them to `start`, which builds the launch options and gives the
 * completion handler to a `LoopReturn`. They differ only in the clock, which is null in the first.
 */
#include "VeltoConnect/runner/Runner.h"

#include "Platform/dispatch/LoopReturn.h"

#include <asio.hpp>

namespace velto::connect {

namespace {

// Starts the run on the task's own loop and resumes the task there with the answer.
asio::awaitable<RunResult> start(platform::Clock* clock, std::string& program, std::vector<std::string>& arguments,
                                 platform::Environment& environment, bool errors, platform::Duration limit,
                                 std::shared_ptr<RunControl> control, RunData onData) {
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(RunResult)>(
        [&](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            // The cast holds only when the awaiting task runs on an `io_context`; a task on
            // another kind of execution context must not call this.
            auto& context = static_cast<asio::io_context&>(asio::query(executor, asio::execution::context));
            // Dropped with its handler when the loop goes first.
            auto back = std::make_shared<platform::LoopReturn<RunResult>>(executor, std::move(handler));
            platform::LaunchOptions launch{program, arguments, environment};
            launch.errors = errors;
            launch.limit = limit;
            // The handler can only be moved, so the callback holds it through a shared pointer and
            // stays copyable itself.
            startRun(context, clock, launch, std::move(control), std::move(onData),
                     [back](RunResult result) { (*back)(std::move(result)); });
        },
        asio::use_awaitable);
}

}  // namespace

// Parameters are taken by value because the coroutine's frame must keep them alive while `start`
// works with references to them.
asio::awaitable<RunResult> run(std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control, RunData onData) {
    co_return co_await start(nullptr, program, arguments, environment, errors, limit, std::move(control),
                             std::move(onData));
}

asio::awaitable<RunResult> run(platform::Clock& clock, std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control, RunData onData) {
    // Only the clock's address is passed on, so the clock must outlive the run.
    co_return co_await start(&clock, program, arguments, environment, errors, limit, std::move(control),
                             std::move(onData));
}

}  // namespace velto::connect
