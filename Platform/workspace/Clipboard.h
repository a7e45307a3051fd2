#pragma once
// The general pasteboard: plain text handed to the desktop's clipboard program (wl-copy on Wayland,
// xclip on X) when one is there, else kept on a board inside this process.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Environment.h"

namespace velto::platform {

class Clipboard {
public:
    // A board inside this process only; what tests use.
    Clipboard() = default;
    // Hands texts to `program` (run by path with `arguments`, the text on its standard input) and keeps
    // them on the in-process board as well.
    Clipboard(std::filesystem::path program, std::vector<std::string> arguments, Environment environment);

    // The one the system's copy buttons use: the desktop's program when the session has one.
    static Clipboard& general();
    // The program for a session's environment: wl-copy with WAYLAND_DISPLAY, xclip with DISPLAY, found
    // on PATH; none otherwise.
    static std::optional<Clipboard> forSession(const Environment& env);

    // Replaces what the board holds with the text. A program that can't take it leaves the in-process
    // board holding it.
    void setText(std::string_view text);
    // The text last put here; none before the first.
    std::optional<std::string> text() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
    std::optional<std::filesystem::path> program_;
    std::vector<std::string> arguments_;
    Environment environment_;
};

}  // namespace velto::platform
