#pragma once
// The computer's name as a person knows it: the pretty host name that the system's settings keep
// (PRETTY_HOSTNAME in /etc/machine-info), else the host name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

// PRETTY_HOSTNAME of a machine-info text (shell-style quoting and escapes); none when absent or empty.
std::optional<std::string> prettyHostName(std::string_view machineInfo);

// The pretty host name from the file when it has one, else the process's host name; none when neither.
std::optional<std::string> computerName(const std::filesystem::path& machineInfo = "/etc/machine-info");

}  // namespace velto::platform
