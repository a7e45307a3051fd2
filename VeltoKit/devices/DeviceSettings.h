#pragma once
// The keys of the settings a device keeps in its own user defaults.

namespace velto::kit {

namespace DeviceSettings {
// The haptic strength: the id of a HapticLevel.
inline constexpr const char* hapticsKey = "device.haptics";
}  // namespace DeviceSettings

}  // namespace velto::kit
