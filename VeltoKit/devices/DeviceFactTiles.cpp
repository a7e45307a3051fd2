/*
 * Turns a computer's reported facts into a fixed row of eight display tiles.
 * DeviceReading::factTiles picks the address and the moment to measure uptime to, then
 * DeviceFacts::tiles builds the row through the small helpers. A missing fact still gets its tile,
 * only without a value, so the row keeps its length and order.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "VeltoKit/devices/DeviceFacts.h"
#include "VeltoKit/devices/DeviceReading.h"
#include "VeltoKit/foundation/ByteCount.h"

namespace velto::kit {

namespace {

// Halves away from zero; a number too large for 64 bits is written whole as it stands.
std::string roundedWords(double value) {
    // The limit lies under 2^63, about 9.22e18, so llround's result always fits.
    if (std::isfinite(value) && std::fabs(value) < 9.0e18) return std::to_string(std::llround(value));
    // The largest double has 309 digits before the point, so 512 characters hold it with sign and
    // ending zero. Infinity and NaN are also written here, as words.
    char text[512];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Starts with no detail, no bar and not low; the storage and battery tiles fill those in
// afterwards.
DeviceFactTile factTile(const char* id, const char* title, const char* symbol, std::optional<std::string> value) {
    return DeviceFactTile{id, title, symbol, std::move(value), std::nullopt, std::nullopt, false};
}

DeviceFactTile storageTile(const std::optional<DeviceFacts::Disk>& disk) {
    DeviceFactTile t = factTile("storage", "Storage", "internaldrive", std::nullopt);
    // A total under 1 would make the division below meaningless, so it counts as not reported.
    if (!disk || disk->totalBytes < 1) return t;
    t.value = byteCountWords(disk->freeBytes) + " free";
    t.detail = "of " + byteCountWords(disk->totalBytes);
    // The hub's counts may be anything: subtracted as doubles, they can't overflow.
    const double used = std::max(0.0, static_cast<double>(disk->totalBytes) - static_cast<double>(disk->freeBytes));
    t.bar = used / static_cast<double>(disk->totalBytes);
    // Strictly above: 1000 bytes with 100 free gives 0.9 and isn't low, with 50 free 0.95 and is.
    t.low = *t.bar > 0.9;
    return t;
}

DeviceFactTile batteryTile(const DeviceFacts::Battery& battery) {
    using Case = DeviceFacts::Battery::Case;
    switch (battery.kind) {
    case Case::notChecked: return factTile("battery", "Battery", "battery.100", std::nullopt);
    // "None" is a real answer, a computer without a battery, unlike the empty value for one not
    // checked.
    case Case::none: return factTile("battery", "Battery", "powerplug", "None");
    case Case::present: break;
    }
    // Charging is tested first, so "Plugged in" means on power but not charging.
    const char* how = battery.charging ? "Charging" : battery.pluggedIn ? "Plugged in" : "On battery";
    DeviceFactTile t = factTile("battery", "Battery", battery.charging ? "battery.100.bolt" : "battery.100",
                                roundedWords(battery.percent) + "% \u00B7 " + how);
    t.bar = battery.percent / 100;
    // 20 percent on battery is low; 5 percent while plugged in isn't.
    t.low = !battery.pluggedIn && battery.percent <= 20;
    return t;
}

}  // namespace

std::string DeviceFacts::memoryWords(std::int64_t bytes) {
    const double gigabytes = static_cast<double>(bytes) / 1073741824.0;
    // The unit is chosen before rounding: 1610612736 bytes are 1.5, shown as "2 GB", and 536870912
    // bytes become "512 MB".
    if (gigabytes >= 1) return roundedWords(gigabytes) + " GB";
    return roundedWords(static_cast<double>(bytes) / 1048576.0) + " MB";
}

std::string DeviceFacts::uptimeWords(platform::Date since, platform::Date now) {
    // A start later than now counts as 0 seconds, which the next steps show as "1 min".
    const double seconds = std::max(0.0, (now - since).count());
    // Held below what 64 bits can count; no uptime comes near it.
    const auto minutes = static_cast<std::int64_t>(std::min(seconds / 60, 9.0e18));
    if (minutes < 60) return std::to_string(std::max<std::int64_t>(minutes, 1)) + " min";
    // Whole hours only, the rest dropped: 119 minutes give "1 h".
    if (minutes < 1440) return std::to_string(minutes / 60) + " h";
    // 1500 minutes are 1 day and 25 hours in all, and 25 % 24 leaves "1 d 1 h". At 1470 minutes no
    // full hour is left, so it reads "1 d".
    const std::int64_t days = minutes / 1440, hours = (minutes / 60) % 24;
    if (hours == 0) return std::to_string(days) + " d";
    return std::to_string(days) + " d " + std::to_string(hours) + " h";
}

std::vector<DeviceFactTile> DeviceFacts::tiles(const std::optional<std::string>& address,
                                               const std::optional<platform::Date>& now) const {
    std::vector<DeviceFactTile> out;
    out.reserve(8);
    out.push_back(factTile("chip", "Chip", "cpu", chip));
    out.push_back(factTile("memory", "Memory", "memorychip",
                           memoryBytes ? std::optional<std::string>(memoryWords(*memoryBytes)) : std::nullopt));
    out.push_back(storageTile(disk));
    out.push_back(batteryTile(battery));
    out.push_back(factTile("macos", "macOS", "apple.logo", macos ? std::optional<std::string>(macos->version) : std::nullopt));
    std::optional<std::string> modelName;
    // The id stands in when the model has no name.
    if (model) modelName = model->name ? *model->name : model->id;
    out.push_back(factTile("model", "Model", "laptopcomputer", modelName));
    out.push_back(factTile("uptime", "Uptime", "clock",
                           bootedAt && now ? std::optional<std::string>(uptimeWords(*bootedAt, *now)) : std::nullopt));
    out.push_back(factTile("address", "Address", "wifi", address));
    return out;
}

std::vector<DeviceFactTile> DeviceReading::factTiles(const std::optional<std::string>& address, bool current,
                                                     platform::Date now) const {
    // The first address the computer reported wins; the caller's is used only when it reported
    // none.
    const std::optional<std::string> shown = facts.addresses.empty() ? address : facts.addresses.front();
    // A reading that isn't current measures uptime up to at, so the figure doesn't keep growing
    // with the clock.
    return facts.tiles(shown, current ? std::optional<platform::Date>(now) : at);
}

}  // namespace velto::kit
