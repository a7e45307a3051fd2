#pragma once
// What can be done to a computer as a whole from afar, with the words its confirmation shows.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class PowerAction { sleep, restartMac, shutDown };

inline constexpr std::array<PowerAction, 3> allPowerActions{PowerAction::sleep, PowerAction::restartMac,
                                                             PowerAction::shutDown};

// The id, which is also the wire word: "sleep", "restart-mac", "shut-down".
constexpr std::string_view rawValue(PowerAction a) {
    switch (a) {
    case PowerAction::sleep: return "sleep";
    case PowerAction::restartMac: return "restart-mac";
    case PowerAction::shutDown: return "shut-down";
    }
    return "sleep";
}

// Exact match of an id, else none ("restart" is a job's word, not a power id).
constexpr std::optional<PowerAction> powerActionFromRaw(std::string_view text) {
    for (PowerAction a : allPowerActions)
        if (rawValue(a) == text) return a;
    return std::nullopt;
}

// Names the action on a button or in a line.
std::string_view title(PowerAction a);
// The confirming button's word.
std::string_view yes(PowerAction a);
// Shown while the action runs.
std::string_view working(PowerAction a);
// The confirmation's sentence.
std::string_view warning(PowerAction a);
// "Shut down Studio?"
std::string question(PowerAction a, std::string_view name);
// The actions offered: all of them, or only sleep when restart and shut down are hidden.
std::vector<PowerAction> shown(const std::vector<PowerAction>& actions, bool showRestart);

}  // namespace velto::kit

namespace velto::platform::json {
// A text that is one of the three ids; anything else fails.
template <>
struct Decode<kit::PowerAction> {
    static kit::PowerAction read(const Val& v);
};
}  // namespace velto::platform::json
