#pragma once
// The small tile that sums up one computer (a status word, how many of its things are not working, a
// light), when a computer was last heard from, and the one line that sums up every computer of the hub.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/Machine.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

// The light of a computer's tile or of a thing's tile on its page.
enum class ItemLight { on, off, broken };

constexpr std::string_view rawValue(ItemLight light) {
    switch (light) {
    case ItemLight::on: return "on";
    case ItemLight::off: return "off";
    case ItemLight::broken: return "broken";
    }
    return "off";
}
constexpr std::optional<ItemLight> itemLightFromRaw(std::string_view text) {
    for (ItemLight l : {ItemLight::on, ItemLight::off, ItemLight::broken})
        if (rawValue(l) == text) return l;
    return std::nullopt;
}

struct DeviceTile {
    StatusWord status = StatusWord::unknown;
    std::int64_t notWorking = 0;  // 0 unless online
    ItemLight light = ItemLight::off;

    // How long a reading or report counts as fresh, in seconds.
    static constexpr double freshFor = 1200;
    // From a minute ahead up to, not including, twenty minutes old; never without a time.
    static bool isRecent(const std::optional<platform::Date>& at, platform::Date now);

    // "2 not working" while online with trouble, else the status's word.
    std::string line() const;
    bool operator==(const DeviceTile&) const = default;
};

struct DevicesWords {
    std::string words;
    bool bad = false;
    bool operator==(const DevicesWords&) const = default;
};

// The role a paired computer carries in the snapshot.
inline constexpr std::string_view pairedRole = "Connected computer";
bool isPaired(const status::Machine& machine);

// The latest of its report, contact, own list and the given checks' times; none when all are absent.
std::optional<platform::Date> heardAt(const status::Machine& machine, const std::vector<status::Check>& checks);

// `things` are the machine's checks; `readingAt` the time of a device reading the caller holds.
DeviceTile tile(const status::Machine& machine, const std::vector<status::Check>& things,
                const std::optional<platform::Date>& readingAt, platform::Date now);

// "2 things not working · 1 not answering", "everything working", "2 of 3 on and working", ...
DevicesWords devicesWords(const status::Status& status, platform::Date now);

}  // namespace velto::kit
