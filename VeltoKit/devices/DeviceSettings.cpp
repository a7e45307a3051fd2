/*
 * Builds the key of a section's fold state and reads stored flags, with the caller's fallback for
 * an absent one.
 */
#include "VeltoKit/devices/DeviceSettings.h"

#include "Platform/defaults/UserDefaults.h"

namespace velto::kit::DeviceSettings {

std::string foldedKey(std::string_view section) { return "settings.folded." + std::string(section); }

bool readBool(std::string_view key, const platform::UserDefaults& defaults, bool fallback) {
    return defaults.getBool(key).value_or(fallback);
}

}  // namespace velto::kit::DeviceSettings
