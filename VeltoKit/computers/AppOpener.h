#pragma once
// The app openings of one computer the hub can open apps on: whether it reaches the computer, an
// opening under way, and how the last opening of an app went.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/devices/ControlAction.h"
#include "VeltoKit/devices/ControlView.h"

namespace velto::kit {

struct AppOpener {
    std::string machine;
    bool reachable = false;
    std::vector<ControlAction> opens;  // newest first; each one's target is the app

    // The opening of the app under way.
    std::optional<ControlAction> working(std::string_view app) const;
    // The latest finished opening of the app; a newer one under way doesn't hide it.
    std::optional<ControlAction> latest(std::string_view app) const;
    std::optional<std::string> why() const;
    // The sentence about a recent opening of the app that went wrong.
    std::optional<std::string> problem(std::string_view app, double within, platform::Date now) const;

    bool operator==(const AppOpener&) const = default;
};

// None when the machine isn't listed or apps can't be opened on it.
std::optional<AppOpener> appOpener(const ControlView& view, std::string_view machine);

}  // namespace velto::kit
