#pragma once
// Whether bots are shown with their icons, and when a bot's coloured orb is drawn.

#include <string_view>

namespace velto::platform {
class UserDefaults;
}

namespace velto::kit {

struct BotIcons {
    static constexpr std::string_view defaultsKey = "look.botIcons";
    static constexpr bool standardOnPhone = true;
    static constexpr double smallest = 20.0;

    // The stored setting when it is a Boolean, else `standard`.
    static bool saved(const platform::UserDefaults& defaults, bool standard);
    // With icons on, above the smallest size, or while a look is being chosen.
    static bool showsOrb(bool on, double size, bool choosing) { return on || size > smallest || choosing; }
};

}  // namespace velto::kit
