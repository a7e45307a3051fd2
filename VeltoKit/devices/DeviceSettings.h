#pragma once
// The keys of the settings a device keeps in its own user defaults, and the reader of a stored flag.

#include <string>
#include <string_view>

namespace velto::platform {
class UserDefaults;
}

namespace velto::kit {

namespace DeviceSettings {
// The haptic strength: the id of a HapticLevel.
inline constexpr const char* hapticsKey = "device.haptics";

// The phone's display settings.
inline constexpr const char* startTabKey = "phone.startTab";  // a PhoneStartTab's raw value
inline constexpr const char* lastPlaceKey = "phone.lastPlace";  // a PhonePlace's saved form
inline constexpr const char* todayRowsKey = "phone.todayRows";  // 0, 5 or 10
inline constexpr const char* chatGroupingKey = "phone.chatGrouping";  // a PhoneChatGrouping's raw value
inline constexpr const char* showRestartKey = "phone.showRestartAndShutDown";
inline constexpr const char* cardsKey = "phone.lockScreenCards";
inline constexpr const char* cardsOffConfirmedKey = "phone.lockScreenCardsOffConfirmed";

// Whether a section of the settings screen is folded.
std::string foldedKey(std::string_view section);
// The flag stored under the key; the fallback when nothing or something else is stored.
bool readBool(std::string_view key, const platform::UserDefaults& defaults, bool fallback);
}  // namespace DeviceSettings

}  // namespace velto::kit
