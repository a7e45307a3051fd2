#pragma once
// The last error the agents reported, as the panel words it.

#include <optional>
#include <string>

namespace velto::connect {

// Not the kit's trouble of the same name.
struct Trouble {
    std::string text;
    // How long ago, in `agoText` words; none when its stamp doesn't read.
    std::optional<std::string> ago;
    // Shown prominently: anything but a healthy connection.
    bool loud = false;
    bool operator==(const Trouble&) const = default;
};

}  // namespace velto::connect
