#pragma once
// Child processes: a program by path with an explicit argument list and a complete environment, in a
// process group of its own, with a time limit; output bounded; it answers exactly once. Every child this
// system starts goes through here, the one place that calls posix_spawn. A run is kept by the loop it was
// started on (its exit through ProcessExitWatch, its output and its timers there); a caller that must block
// waits in its own thread, and a child nobody awaits is reaped by one reaper the process shares, so no run
// has a thread of its own. RunControl and RunLimit are safe from any thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace asio {
class io_context;
}

namespace velto::platform {

class Clock;

struct RunResult {
    // What a run answers when the child's end could not be learnt (it was reaped elsewhere).
    static constexpr int32_t unknownStatus = -1;
    static constexpr int32_t timeLimitStatus = 124;
    static constexpr int32_t couldNotStartStatus = 127;

    // 0..255, 128 + the signal that ended it, 124 at the time limit, 127 when it couldn't start.
    int32_t status = 0;
    // Standard output (and standard error when asked), UTF-8 with replacement; its last 32,000 to
    // 64,000 bytes once it has grown past 64,000.
    std::string output;
    bool timedOut = false;

    bool operator==(const RunResult&) const = default;
};

struct RunStopper;

// The caller's handle on one running program: type into it, stop it. Any thread.
class RunControl {
public:
    RunControl() = default;
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;
    ~RunControl();

    // Writes the text's bytes to the program's standard input; false when it isn't running or the write
    // failed (a program that closed its input never ends the application with SIGPIPE).
    bool send(std::string_view text);

    // The program's process id once started; 0 before.
    pid_t pid() const;
    bool stopRequested() const;

    // The runner's side.
    void started(pid_t pid, int input, std::weak_ptr<RunStopper> run);
    void closeInput();
    void ended();

private:
    friend void stopProcessGroup(RunControl& control);

    mutable Mutex lock_;
    pid_t pid_ GUARDED_BY(lock_) = 0;
    int input_ GUARDED_BY(lock_) = -1;
    bool stopRequested_ GUARDED_BY(lock_) = false;
    bool running_ GUARDED_BY(lock_) = false;
    std::weak_ptr<RunStopper> run_ GUARDED_BY(lock_);
};

// Asks the program's group to stop: SIGTERM, and SIGKILL 2 s later. Before the start it is remembered and
// done as soon as the program starts; after the run has ended it does nothing.
void stopProcessGroup(RunControl& control);

using RunData = std::function<void(std::string_view chunk)>;

// The far end of a run's time limit, for a limit kept by a timer outside the runner (a Clock's): passing it
// takes the run's own time-limit road. Any thread; harmless once the run has answered or never started.
class RunLimit {
public:
    RunLimit() = default;
    explicit RunLimit(std::weak_ptr<RunStopper> run) : run_(std::move(run)), started_(true) {}
    // Answers status 124 with `timedOut` (unless the run already answered) and stops the program's group.
    void passed() const;
    // Whether the program was started (its run may have ended since).
    bool started() const { return started_; }

private:
    std::weak_ptr<RunStopper> run_;
    bool started_ = false;
};

// A limit that never passes by itself; give it with a RunLimit kept elsewhere.
inline constexpr Duration noLimit = Duration::max();

// How one child starts and what becomes of its standard streams. Its standard input comes from the run's
// control (RunControl::send) when one is given, else from /dev/null.
struct LaunchOptions {
    // Where the output goes: read into the answer (and `onData`), thrown away, into a file of its own
    // (created or emptied, never through a link; thrown away when it can't be opened), or wherever this
    // process's own output goes.
    enum class Output { read, discard, toFile, inherit };

    LaunchOptions(std::string program, std::vector<std::string> arguments, Environment environment)
        : program(std::move(program)), arguments(std::move(arguments)), environment(std::move(environment)) {}

    std::string program;
    std::vector<std::string> arguments;
    Environment environment;
    // None: this process's own.
    std::optional<std::filesystem::path> workingFolder;
    Output output = Output::read;
    std::filesystem::path outputFile;
    // Standard error goes with the output; otherwise it is thrown away (with `inherit`, it is this
    // process's own either way).
    bool errors = false;
    // A session of its own rather than only a group, so that it outlives this process's session.
    bool ownSession = false;
    // Killed when the thread that starts it ends, and so when this process ends, however it ends (SIGKILL
    // included), though it sits in a group of its own: for work nobody needs once the caller is gone. The
    // kernel ties it to that thread, not to the process, so only a thread that waits for it, or lives as
    // long as the process, starts one. Such a child is forked rather than spawned, set up alike.
    bool endsWithStartingThread = false;
    Duration limit = noLimit;
};

// Starts the run on `context`, the loop this is called on, and calls `answer` exactly once there (at once,
// on this thread, when the program can't be started). `onData` gets each chunk of output there, in order.
// `clock` keeps the limit, the 2 s from SIGTERM to SIGKILL and the second that output still in the pipe
// may take once the program has ended; without one, real-time timers on the loop do. When the loop goes
// first, nothing more is called and the program is left to the shared reaper.
RunLimit startRun(asio::io_context& context, Clock* clock, const LaunchOptions& launch,
                  std::shared_ptr<RunControl> control, RunData onData, std::function<void(RunResult)> answer);

// For a caller that truly blocks (a tool's synchronous step), never on a loop: runs the program on this
// thread and answers when it has ended, on real time. `input`, when given, goes to its standard input,
// which then closes; otherwise that is /dev/null. At the limit it answers at once and the shared reaper
// stops the group (SIGKILL 2 s after SIGTERM) and reaps it; with `untilGone` this waits for that too.
// `inputTaken`, when given, says whether all of the input was written. Once the process begins to exit,
// the run ends as at its limit, without waiting for the group to go.
RunResult runAndWait(const LaunchOptions& launch, const std::optional<std::string>& input = std::nullopt,
                     bool untilGone = false, bool* inputTaken = nullptr);

// Starts a program whose end nobody awaits on a loop (its output is never read): the shared reaper reaps it
// and calls `ended` with its status on the reaper's thread; `control` (its standard input a pipe, as with
// a run) can stop it. False when it couldn't start.
bool launchDetached(const LaunchOptions& launch, std::function<void(int32_t status)> ended = nullptr,
                    std::shared_ptr<RunControl> control = nullptr);

}  // namespace velto::platform
