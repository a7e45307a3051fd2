#pragma once
// What a computer reports about itself: its name, model, chip, memory, system version, startup disk,
// battery, last start, addresses and sleep settings. Read leniently, so one odd fact never spoils the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/devices/DeviceFactTile.h"

namespace velto::kit {

// The kind of computer; never read from the hub, worked out from its facts.
enum class DeviceKind { laptop, desktop };

constexpr std::string_view rawValue(DeviceKind k) { return k == DeviceKind::laptop ? "laptop" : "desktop"; }
// Exact match of "laptop" or "desktop", else none.
std::optional<DeviceKind> deviceKindFromRaw(std::string_view text);

// The one freshness rule of reports, readings and checks: an age from a minute ahead (a clock slightly
// fast) up to, not including, twenty minutes.
constexpr bool isFreshAge(double ageSeconds) { return ageSeconds >= -60 && ageSeconds < 1200; }
inline bool isFresh(platform::Date at, platform::Date now) { return isFreshAge((now - at).count()); }

struct DeviceFacts {
    struct Model {
        std::string id;
        std::optional<std::string> name;

        static Model read(const platform::json::Obj& o);
        bool operator==(const Model&) const = default;
    };
    struct MacOS {
        std::string version;
        std::optional<std::string> build;

        static MacOS read(const platform::json::Obj& o);
        bool operator==(const MacOS&) const = default;
    };
    struct Disk {
        std::int64_t totalBytes = 0;
        std::int64_t freeBytes = 0;

        static Disk read(const platform::json::Obj& o);
        bool operator==(const Disk&) const = default;
        // Total less free, 0 when free is the larger, and held at the top for numbers no disk has.
        std::int64_t usedBytes() const;
    };
    // The payload is kept at its zero values unless the battery is present, so equality stays by case.
    struct Battery {
        enum class Case { notChecked, none, present };
        Case kind = Case::notChecked;
        double percent = 0;
        bool charging = false;
        bool pluggedIn = false;

        static Battery present(double percent, bool charging, bool pluggedIn) {
            return Battery{Case::present, percent, charging, pluggedIn};
        }
        bool operator==(const Battery&) const = default;
    };
    struct Sleep {
        std::optional<std::int64_t> onPower;
        std::optional<std::int64_t> onBattery;

        static Sleep read(const platform::json::Obj& o);
        bool operator==(const Sleep&) const = default;
    };

    std::optional<std::string> computerName;
    std::optional<Model> model;
    std::optional<std::string> chip;
    std::optional<std::int64_t> memoryBytes;
    std::optional<MacOS> macos;
    std::optional<Disk> disk;
    Battery battery;
    std::optional<platform::Date> bootedAt;
    std::vector<std::string> addresses;
    std::optional<Sleep> sleep;

    // Fails only when the value isn't an object.
    static DeviceFacts read(const platform::json::Obj& o);
    bool operator==(const DeviceFacts&) const = default;

    // Every optional fact none, the battery not checked, no addresses.
    static const DeviceFacts nothing;

    // By the model's words ("MacBook", "Mac mini", ...; spaces don't count), else by the battery.
    std::optional<DeviceKind> kind() const;
    // A laptop always can; otherwise by the sleep settings, none when they say nothing.
    std::optional<bool> canSleep() const;

    // Binary units under decimal names, rounded: "16 GB", "512 MB".
    static std::string memoryWords(std::int64_t bytes);
    // "1 min" (also for a start ahead of now), "5 h", "2 d", "1 d 23 h".
    static std::string uptimeWords(platform::Date since, platform::Date now);
    // Always eight tiles: chip, memory, storage, battery, macOS, model, uptime, address. The uptime
    // needs `now`.
    std::vector<DeviceFactTile> tiles(const std::optional<std::string>& address,
                                      const std::optional<platform::Date>& now) const;
};

inline const DeviceFacts DeviceFacts::nothing{};

}  // namespace velto::kit
