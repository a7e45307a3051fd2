#pragma once
// The system this build runs on, and the place its menu-bar item takes, as a person reads them.

#include <string_view>

namespace velto::platform {

inline constexpr std::string_view systemName = "Linux";
// Where Velto Connect sits, after "Connect in ".
inline constexpr std::string_view menuBarPlace = "the tray of a Linux desktop";

}  // namespace velto::platform
