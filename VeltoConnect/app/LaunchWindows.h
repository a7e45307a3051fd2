#pragma once
// Which of the application's windows the launch has opened, and the fixed list of them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velto::connect {

struct LaunchWindows {
    static constexpr std::array<std::string_view, 3> ids{"welcome", "panel", "away"};

    // The first window decision after launch has been made.
    bool shown = false;
    // A panel should open as soon as the window actions exist.
    bool panelWaiting = false;

    // The windows of the list other than this one, in the list's order; all three for an id not in it.
    static std::vector<std::string> others(std::string_view than);

    bool operator==(const LaunchWindows&) const = default;
};

}  // namespace velto::connect
