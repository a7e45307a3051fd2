#include "VeltoKit/bots/BotIcons.h"

#include "Platform/defaults/UserDefaults.h"

namespace velto::kit {

// Reads the stored icon setting; a stored false still wins over the caller's standard.
bool BotIcons::saved(const platform::UserDefaults& defaults, bool standard) {
    return defaults.getBool(defaultsKey).value_or(standard);
}

}  // namespace velto::kit
