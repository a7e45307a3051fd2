#pragma once
// A provider's install step run in the background with /bin/sh, and the clean tail of what it printed.

#include <cstdint>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/Environment.h"

namespace velto::connect {

struct InstallerResult {
    std::int32_t status = 0;
    std::string text;
    bool operator==(const InstallerResult&) const = default;
};

inline constexpr std::string_view couldNotStartInstaller = "Couldn't start the installer.";
inline constexpr std::string_view installerStopped =
    "\nStopped: it took too long, so it and everything it started were stopped.";

// Runs the command with the widened PATH, NONINTERACTIVE=1 and CI=1, errors joined to the output, the
// time limit kept by `clock`; the text keeps the output's last 8000 characters.
asio::awaitable<InstallerResult> runInstaller(platform::Clock& clock, std::string command,
                                              platform::Environment environment, platform::Duration limit);

// The last `lines` lines of an installer's output, without colour codes, each redraw after a carriage
// return a line of its own, blank lines dropped.
std::string installerTail(std::string_view text, std::size_t lines);

// Characters as a person counts them (extended grapheme clusters).
std::size_t characterCount(std::string_view text);
// The last `count` characters (as a person counts them) of the text.
std::string_view lastCharacters(std::string_view text, std::size_t count);

}  // namespace velto::connect
