#pragma once
// The general pasteboard: plain text handed to the desktop's clipboard program (wl-copy on Wayland,
// xclip on X) when one is there, else kept on a board inside this process. Any thread: the board is
// behind a lock, and the program runs from a thread of the board's own.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Platform/foundation/Environment.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

class Clipboard {
public:
    // How long a program is given to take a text and finish before it is stopped.
    static constexpr std::chrono::milliseconds standardLimit{2000};

    // A board inside this process only; what tests use.
    Clipboard() = default;
    // Hands texts to `program` (run by path with `arguments`, the text on its standard input) and keeps
    // them on the in-process board as well.
    Clipboard(std::filesystem::path program, std::vector<std::string> arguments, Environment environment,
              std::chrono::milliseconds limit = standardLimit);
    // Waits for a hand-over in progress, which ends within its limit.
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // The one the system's copy buttons use: the desktop's program when the session has one.
    static Clipboard& general();
    // The program for a session's environment: wl-copy with WAYLAND_DISPLAY, xclip with DISPLAY, found
    // on PATH; none otherwise.
    static std::optional<Clipboard> forSession(const Environment& env);

    // Replaces what the board holds with the text and returns at once: the program is given the text on
    // a thread of the board's own (a newer text replaces one not yet handed over). A program that can't
    // take it leaves the in-process board holding it.
    void setText(std::string_view text);
    // The text last put here; none before the first.
    std::optional<std::string> text() const;
    // Waits until every text put here so far was handed over or given up.
    void settle();
    // Whether texts put here reach the desktop's clipboard (a program takes them), so that other
    // programs can paste them.
    bool reachesDesktop() const { return program_.has_value(); }

private:
    void handOver();

    mutable Mutex mutex_;
    std::optional<std::string> text_ GUARDED_BY(mutex_);
    std::optional<std::filesystem::path> program_;
    std::vector<std::string> arguments_;
    Environment environment_;
    std::chrono::milliseconds limit_ = standardLimit;

    std::condition_variable changed_;
    std::optional<std::string> toHandOver_ GUARDED_BY(mutex_);
    bool handingOver_ GUARDED_BY(mutex_) = false;
    bool ending_ GUARDED_BY(mutex_) = false;
    std::thread worker_ GUARDED_BY(mutex_);
};

}  // namespace velto::platform
