#pragma once
// The fixed groups that a computer's checks are shown in ("Applications", "Open at Login", ...), the
// tile kind of a check, the rule that puts a check into a group (sharing services known by a port
// check's process or port), and the worked-out names of a machine.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/Machine.h"

namespace velto::kit {

enum class DeviceGroupTint { blue, purple, orange, gray, indigo, teal, slate, pink };

std::string_view rawValue(DeviceGroupTint tint);
std::optional<DeviceGroupTint> deviceGroupTintFromRaw(std::string_view text);

struct DeviceGroupInfo {
    std::string id;
    std::string title;
    std::string symbol;
    DeviceGroupTint tint = DeviceGroupTint::gray;
    std::optional<std::string> about;

    bool operator==(const DeviceGroupInfo&) const = default;
};

struct DeviceGroups {
    // The eleven known groups in the order a computer's groups are shown.
    static const std::vector<DeviceGroupInfo>& table();
    // The table's row, else a made-up one titled by the id with its first character upper-cased.
    static DeviceGroupInfo info(std::string_view id);
    static std::string id(std::string_view tile, bool mac);
    static std::string title(std::string_view tile, bool mac);
    // The process a port check names after "Port <n> ", none when it names none.
    static std::optional<std::string> process(std::optional<std::int64_t> port, std::string_view name);
    static std::optional<std::string> sharingName(std::optional<std::int64_t> port,
                                                  const std::optional<std::string>& process);
    static std::optional<std::string> sharingName(const status::Check& check);
    static std::string id(const status::Check& check, bool mac);
};

// The kind a check is grouped under: a job is "background" with a launchd label, else a "tool"; a tool
// run from the command line is a "command".
std::string tile(const status::Check& check);

// A machine that reports its device, or whose own list counts jobs, login items or apps.
bool isMac(const status::Machine& machine);
// The name the computer gives itself (even empty), else the label.
std::string displayName(const status::Machine& machine);
// The first address the computer reports, else the hub's.
std::optional<std::string> displayAddress(const status::Machine& machine);

}  // namespace velto::kit
