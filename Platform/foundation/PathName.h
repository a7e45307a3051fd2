#pragma once
// Names taken from file paths that are only shown or sent on, never opened here.

#include <string>
#include <string_view>

namespace velto::platform {

// The last component, as the platform names it: trailing slashes don't count, "/" stays "/", "" stays "".
// (std::filesystem gives "" for "a/b/".)
std::string lastPathComponent(std::string_view path);

// What follows the last dot of the last component; none (empty) when that dot opens or ends the
// component, so ".env" and "file." have no ending.
std::string pathExtension(std::string_view path);

}  // namespace velto::platform
