#pragma once
// One tile of the row of facts a computer's page shows (chip, memory, storage, battery, system,
// model, uptime, address).

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

struct DeviceFactTile {
    std::string id;
    std::string title;
    std::string symbol;
    std::optional<std::string> value;   // none when the computer didn't report it
    std::optional<std::string> detail;  // a second line
    std::optional<double> bar;          // a gauge's fill, 0 to 1
    bool low = false;                   // nearly full disk, low battery

    // Offered to screens for a fact that wasn't reported.
    static constexpr std::string_view notChecked = "Not checked";

    bool operator==(const DeviceFactTile&) const = default;
};

}  // namespace velto::kit
