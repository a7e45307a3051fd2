#pragma once
// The menu-bar item's label: the mark that follows this computer's health and, from 70% up, the fullest
// five-hour limit. Its task gives the model the window actions and makes the launch's first window
// decision.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/ui/Node.h"
#include "VeltoConnect/app/MenuBarMark.h"

namespace velto::connect {

class ConnectModel;

// "house.fill", "house" or "exclamationmark.triangle.fill".
std::string_view markSymbol(Mark mark);

struct MenuBarLabel {
    static constexpr std::string_view viewName = "MenuBarLabel";
    Mark mark = Mark::outline;
    std::optional<std::string> percent;
    // Shown beside a warning mark that stands without a percent, so that it never stands alone.
    std::optional<std::string> words;

    // What the model shows now.
    static MenuBarLabel of(const ConnectModel& model);
    // The label as a window title, in words only: "Velto Connect", and " — 82%" from the percentage.
    std::string windowTitle() const;
    ui::Node body() const;
};

// The label's task, each time the label appears: the window actions replace any earlier ones; the first
// time only, the window the launch asked for opens after the other windows close (on the test desktop
// the panel, or the away window for VELTO_TEST_OPEN "away").
void labelTask(ConnectModel& model, std::function<void(const std::string&)> openWindow,
               std::function<void(const std::string&)> closeWindow);

}  // namespace velto::connect
