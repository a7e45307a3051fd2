#pragma once
// The zsh script that a terminal window runs for one set-up step: it prints the step, runs its command,
// leaves the exit code beside it, and keeps a failed step's window open until the next step of the same
// provider hangs it up.

#include <filesystem>
#include <string>
#include <string_view>

#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

// The text as one single-quoted shell word.
std::string shellQuoted(std::string_view text);

// The script for a step with that title and command. `finished` names the exit-code file; the tty file
// and the pid file are the same path with the extensions "tty" and "pid". The code is written through a
// temporary file and a rename, so that a reader never meets it half-written.
std::string terminalScript(std::string_view title, std::string_view command, const std::filesystem::path& finished);
inline std::string terminalScript(const SetupStep& step, const std::filesystem::path& finished) {
    return terminalScript(step.title, step.command, finished);
}

}  // namespace velto::connect
