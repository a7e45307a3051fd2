#pragma once
// Waits for a child process to end and reaps it, exactly once, through a pidfd so that a pid the system
// has handed to another process is never signalled or waited for.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Result.h"

namespace asio {
class io_context;
}

namespace velto::platform {

class MainLoop;

class ProcessExitWatch {
public:
    // Takes over waiting for `pid`, a child of this process that has not been reaped. If something else
    // reaps it first (or it isn't our child), the status reads as -1.
    static Result<std::unique_ptr<ProcessExitWatch>> open(pid_t pid);
    // A child still running stays watched if onExit was set (it is reaped silently); otherwise it is
    // left for its owner.
    ~ProcessExitWatch();
    ProcessExitWatch(const ProcessExitWatch&) = delete;
    ProcessExitWatch& operator=(const ProcessExitWatch&) = delete;

    // Delivers the raw wait status (as waitpid gives it: WIFEXITED, WEXITSTATUS, WTERMSIG...) on the
    // main loop once the child has ended. Set it once, on the loop's thread. If the child was already
    // reaped by wait(), the status is delivered at once (through the loop).
    void onExit(MainLoop& loop, std::function<void(int rawStatus)> callback);

    // As onExit, on `context`, but the ended child is left unreaped until reap(): while it stays a zombie its
    // pid, and the id of the group it leads, can't be handed to another process, so a late signal to the
    // group is safe. The status reads as -1 when something else reaped it.
    void onEnd(asio::io_context& context, std::function<void(int rawStatus)> callback);
    // Reaps the child once onEnd has told its end (or at once when it has ended); harmless once reaped.
    void reap();

    // Blocks the calling thread (never the main loop) until the child ends or `limit` passes; gives the
    // raw wait status, or nothing at the limit. With no limit it waits as long as it takes.
    std::optional<int> wait(std::optional<Duration> limit = std::nullopt);

    // Sends `sig` to the process; refused once it has been reaped.
    Result<Done> signal(int sig);
    // Sends `sig` to the process group led by the child (a runner's own group); refused once reaped.
    Result<Done> signalGroup(int sig);

    pid_t pid() const;
    bool reaped() const;
    // The raw wait status, once reaped.
    std::optional<int> status() const;

    struct State;

private:
    explicit ProcessExitWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace velto::platform
