/*
 * Puts a computer's checks into the groups they are shown under. A check first goes through
 * tile(), which reduces its kind to a tile word; id() then turns that word into a group id, and
 * info() turns the id into a title, symbol and tint. Port checks leave this path early, because
 * their group depends on the process holding the port. The lookup tables are constant statics
 * built on first use. The functions at the end don't touch the groups: they work out from a
 * machine's own report whether it is a Mac, and its name and address.
 */
#include "VeltoKit/computers/DeviceGroups.h"

#include <map>

#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit {

using status::Check;
using status::Machine;

namespace {

// The values must be ids found in DeviceGroups::table(), or info() would make up a row for them.
// "service" has no entry because id() settles it by platform before looking here. std::less<> lets
// find() take a string_view without building a string.
const std::map<std::string, std::string, std::less<>>& groupOfTile() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"tool", "applications"},  {"command", "commandLine"}, {"login", "openAtLogin"},
        {"background", "backgroundActivity"}, {"legacy", "legacyTasks"}, {"managed", "managedApps"},
        {"port", "ports"},         {"mcp", "botTools"},        {"config", "botSettings"},
    };
    return table;
}

// Process names must match whole and in the same case: "sshd" gives "Remote Login", "SSHD" gives
// nothing.
const std::map<std::string, std::string, std::less<>>& sharingOfProcess() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"ControlCenter", "AirPlay Receiver"}, {"mediasharingd", "Media Sharing"}, {"screensharingd", "Screen Sharing"},
        {"ARDAgent", "Remote Management"},     {"smbd", "File Sharing"},           {"cupsd", "Printer Sharing"},
        {"sshd", "Remote Login"},
    };
    return table;
}

// Used only when the process is launchd, which can listen on a port for a service, so its name
// alone doesn't tell which service it is.
const std::map<std::int64_t, std::string>& sharingOfPort() {
    static const std::map<std::int64_t, std::string> table{
        {22, "Remote Login"},         {445, "File Sharing"},        {548, "File Sharing"},
        {631, "Printer Sharing"},     {3283, "Remote Management"}, {5900, "Screen Sharing"},
    };
    return table;
}

// The words stand in the order of DeviceGroupTint, since both conversions cast between position
// and enumerator. A new tint needs its word at the same position and a larger array size.
constexpr std::array<std::string_view, 8> tintWords{"blue", "purple", "orange", "gray",
                                                    "indigo", "teal", "slate", "pink"};

bool endsWith(std::string_view text, std::string_view end) {
    // The size test must come first: with a longer end the subtraction would wrap around and
    // substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string_view rawValue(DeviceGroupTint tint) { return tintWords[static_cast<std::size_t>(tint)]; }

std::optional<DeviceGroupTint> deviceGroupTintFromRaw(std::string_view text) {
    for (std::size_t i = 0; i < tintWords.size(); ++i)
        if (tintWords[i] == text) return static_cast<DeviceGroupTint>(i);
    return std::nullopt;
}

const std::vector<DeviceGroupInfo>& DeviceGroups::table() {
    using T = DeviceGroupTint;
    static const std::vector<DeviceGroupInfo> rows{
        {"applications", "Applications", "square.grid.2x2.fill", T::blue, std::nullopt},
        {"openAtLogin", "Open at Login", "power", T::purple, "Apps that open when you log in, and show up on screen."},
        {"backgroundActivity", "Background App Activity", "clock.fill", T::orange,
         "Things that run on their own with no window, grouped by who made them. Off stays off, even after a "
         "restart, like the switch in Settings."},
        {"legacyTasks", "Legacy Background Tasks", "clock.arrow.circlepath", T::gray, "Scheduled command-line jobs."},
        {"managedApps", "Managed Background Apps", "lock.shield.fill", T::indigo,
         "Set by a profile on this Mac. Installed profiles are in Device Management."},
        {"sharing", "Sharing", "globe", T::teal, std::nullopt},
        {"ports", "Ports in use", "cable.connector", T::slate, std::nullopt},
        {"services", "Services", "server.rack", T::slate, std::nullopt},
        {"commandLine", "Command-line tools", "terminal.fill", T::gray,
         "Programs you run in Terminal, from Homebrew and elsewhere."},
        {"botTools", "Tools for bots", "wrench.and.screwdriver.fill", T::pink, std::nullopt},
        {"botSettings", "Bot and tool settings", "doc.text.fill", T::gray, std::nullopt},
    };
    return rows;
}

DeviceGroupInfo DeviceGroups::info(std::string_view id) {
    for (const auto& row : table())
        if (row.id == id) return row;
    return DeviceGroupInfo{std::string(id), upperFirst(id), "square.dashed", DeviceGroupTint::gray, std::nullopt};
}

std::string DeviceGroups::id(std::string_view tile, bool mac) {
    // The one tile word whose group depends on the platform.
    if (tile == "service") return mac ? "backgroundActivity" : "services";
    const auto& groups = groupOfTile();
    if (auto at = groups.find(tile); at != groups.end()) return at->second;
    // An unmapped word becomes its own group id: "disk" stays "disk", and info() then makes up a
    // gray row for it.
    return std::string(tile);
}

std::string DeviceGroups::title(std::string_view tile, bool mac) { return info(id(tile, mac)).title; }

std::optional<std::string> DeviceGroups::process(std::optional<std::int64_t> port, std::string_view name) {
    if (!port) return std::nullopt;
    // With port 5000, "Port 5000 ControlCenter" gives "ControlCenter". The closing space keeps
    // port 50 from matching that same name.
    const std::string start = "Port " + std::to_string(*port) + " ";
    // The prefix is ASCII, so a longer text in bytes is also a longer one in characters.
    if (name.size() <= start.size() || name.substr(0, start.size()) != start) return std::nullopt;
    return std::string(name.substr(start.size()));
}

std::optional<std::string> DeviceGroups::sharingName(std::optional<std::int64_t> port,
                                                     const std::optional<std::string>& process) {
    // A port number alone is not enough: port 22 without a process gives no sharing name.
    if (!process) return std::nullopt;
    const auto& byProcess = sharingOfProcess();
    // A known process wins over the port, so sshd on port 2222 is still "Remote Login".
    if (auto at = byProcess.find(*process); at != byProcess.end()) return at->second;
    if (*process == "launchd" && port) {
        const auto& byPort = sharingOfPort();
        if (auto at = byPort.find(*port); at != byPort.end()) return at->second;
    }
    return std::nullopt;
}

std::optional<std::string> DeviceGroups::sharingName(const Check& check) {
    return sharingName(check.port, process(check.port, check.name));
}

std::string DeviceGroups::id(const Check& check, bool mac) {
    const std::string kind = tile(check);
    // Decided here because the tile word no longer carries the process or the port. The table's
    // own "port" entry serves callers that pass only a word.
    if (kind == "port") return sharingName(check) ? "sharing" : "ports";
    return id(kind, mac);
}

std::string tile(const Check& check) {
    std::string kind = check.kind;
    // A job turned into a "tool" here still goes through the next test, so it can end up as
    // "command".
    if (kind == "job") kind = check.launchdLabel ? "background" : "tool";
    if (kind == "tool") {
        bool fromCommandLine = false;
        // A path that isn't empty decides alone. "/Applications/Foo.app" and files inside that
        // bundle stay "tool", while "/opt/homebrew/bin/git" becomes "command". Without a path, an
        // appId rules the command line out.
        if (check.path && !check.path->empty())
            fromCommandLine = !endsWith(*check.path, ".app") && check.path->find(".app/") == std::string::npos;
        else
            fromCommandLine = !check.appId && check.commandLine;
        if (fromCommandLine) kind = "command";
    }
    return kind;
}

bool isMac(const Machine& machine) {
    if (machine.device) return true;
    if (!machine.list) return false;
    const auto& counts = machine.list->counts;
    // The presence of the key is what counts, so a list with zero jobs still marks a Mac.
    return counts.contains("jobs") || counts.contains("login") || counts.contains("apps");
}

std::string displayName(const Machine& machine) {
    if (machine.device && machine.device->facts.computerName) return *machine.device->facts.computerName;
    return machine.label;
}

std::optional<std::string> displayAddress(const Machine& machine) {
    if (machine.device && !machine.device->facts.addresses.empty()) return machine.device->facts.addresses.front();
    return machine.address;
}

}  // namespace velto::kit
