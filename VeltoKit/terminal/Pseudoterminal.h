#pragma once
// Runs one program, as a rule the user's login shell, on a new pseudoterminal: every byte it writes goes
// to `output`, the caller's bytes go to it, window sizes are passed on, and its end is reported once
// through `ended`. Raw bytes both ways; TerminalScreen interprets them.
//
// Reading and exit handling run on the "Pseudoterminal.io" thread, writing on "Pseudoterminal.writes";
// `output` and `ended` are always posted to the caller's loop. write(), resize() and stop() may be
// called from any thread.

#include "VeltoKit/terminal/PseudoterminalError.h"
#include "VeltoKit/terminal/TerminalSize.h"

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Result.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto::kit {

class Pseudoterminal {
public:
    using Output = std::function<void(std::vector<std::uint8_t>)>;
    // The exit status (0-255), or 128 plus the signal that ended the child; 127 when it couldn't run.
    using Ended = std::function<void(std::int32_t)>;

    // Starts the child at once. `arguments` is its whole argument vector, its own name first;
    // `environment` is its whole environment. The clock times the kill that follows stop().
    static platform::Result<std::unique_ptr<Pseudoterminal>, PseudoterminalError> start(
        const std::string& executable, const std::vector<std::string>& arguments,
        const platform::Environment& environment, const std::optional<std::string>& folder, TerminalSize size,
        platform::MainLoop& queue, platform::Clock& clock, Output output, Ended ended);

    // Stops the child as stop() does; neither `output` nor `ended` is called any more, also for what was
    // already queued on the loop, and the child is still reaped. On the loop's thread.
    ~Pseudoterminal();
    Pseudoterminal(const Pseudoterminal&) = delete;
    Pseudoterminal& operator=(const Pseudoterminal&) = delete;

    // The child's process id; it leads its own session and process group.
    pid_t pid() const;

    // Queues the bytes for the child, in call order; returns at once.
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);
    void resize(TerminalSize size);
    // SIGHUP now, SIGKILL 2 s later unless the child has been reaped; its end is still reported.
    void stop();

    struct Core;

private:
    explicit Pseudoterminal(std::unique_ptr<Core> core);
    std::unique_ptr<Core> core_;
};

struct LoginShell {
    std::string executable;
    std::vector<std::string> arguments;
};

// SHELL when it names an executable file, else /bin/zsh; run as a login shell ("-l").
LoginShell loginShell(const platform::Environment& environment);

// The environment for a terminal child, derived from the given one.
platform::Environment shellEnvironment(platform::Environment environment);

}  // namespace velto::kit
