#pragma once
// The groups of a computer's things in the fixed group order, broken things first; the background
// group's sections by who made each thing; the search; the group a page opens on; and the note on the
// lists the hub couldn't read without administrator access.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/computers/CheckWords.h"
#include "VeltoKit/computers/DeviceGroups.h"
#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/Machine.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

struct DeviceSection {
    std::string id;
    std::optional<std::string> title;  // none: shown without a heading
    std::vector<status::Check> things;
    bool operator==(const DeviceSection&) const = default;
};

struct DeviceGroup {
    DeviceGroupInfo info;
    std::vector<status::Check> things;  // in the order shown

    ThingCount count() const { return ThingCount(things); }
    // One plain section, except the background group: yours, each maker, other apps, part of macOS.
    std::vector<DeviceSection> sections() const;
    // Title or name, name, maker and sharing service, ignoring case and accents; a blank search
    // matches everything.
    static bool matches(const status::Check& check, std::string_view search);
    bool operator==(const DeviceGroup&) const = default;
};

// The table's groups that have things, in its order, then a made-up group per unknown kind.
std::vector<DeviceGroup> deviceGroups(const status::Status& status, const status::Machine& machine);

// The picked group, else the first; with counts, a group showing nothing gives way to the first that
// counts something.
std::optional<DeviceGroup> shown(const std::vector<DeviceGroup>& groups, const std::optional<std::string>& picked,
                                 const std::optional<std::map<std::string, std::int64_t>>& counts);

// "Open at Login and Background App Activity need administrator access on Studio to be listed."
std::optional<std::string> adminNote(const status::Machine& machine);

}  // namespace velto::kit
