#include "VeltoConnect/runner/Runner.h"

#include "Platform/dispatch/LoopReturn.h"

#include <asio.hpp>

namespace velto::connect {

namespace {

// Starts the run and hands back its limit's far end; the answer resumes the task on its own executor.
asio::awaitable<RunResult> start(std::string& program, std::vector<std::string>& arguments,
                                 platform::Environment& environment, bool errors, platform::Duration limit,
                                 std::shared_ptr<RunControl> control, RunData onData,
                                 std::function<void(RunLimit)> started) {
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(RunResult)>(
        [&](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            // The answer may come after the loop has gone; then it is dropped.
            auto back = std::make_shared<platform::LoopReturn<RunResult>>(executor, std::move(handler));
            RunLimit far = startRun(program, arguments, environment, errors, limit, std::move(control),
                                    std::move(onData), [back](RunResult result) { (*back)(std::move(result)); });
            if (started) started(std::move(far));
        },
        asio::use_awaitable);
}

}  // namespace

asio::awaitable<RunResult> run(std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control, RunData onData) {
    co_return co_await start(program, arguments, environment, errors, limit, std::move(control), std::move(onData),
                             nullptr);
}

asio::awaitable<RunResult> run(platform::Clock& clock, std::string program, std::vector<std::string> arguments,
                               platform::Environment environment, bool errors, platform::Duration limit,
                               std::shared_ptr<RunControl> control, RunData onData) {
    // Lives in this frame: the answer, or the task's end, cancels the timer.
    platform::TimerHandle timer;
    co_return co_await start(program, arguments, environment, errors, platform::noLimit, std::move(control),
                             std::move(onData), [&](RunLimit far) {
                                 timer = clock.after(std::max(limit, platform::Duration(0)),
                                                     [far] { far.passed(); });
                             });
}

}  // namespace velto::connect
