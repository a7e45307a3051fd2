/*
 * Works out from the bot's level and the tool's own whether the row has a switch, and words its
 * state.
 */
#include "VeltoKit/bots/MayDoRow.h"

namespace velto::kit {

bool MayDoRow::hasSwitch() const {
    if (level.kind() == BotToolLevel::Case::unknown || offEverywhere()) return false;
    return tool.canAllow;
}

std::optional<std::string> MayDoRow::noSwitchWords() const {
    if (hasSwitch()) return std::nullopt;
    return detail();
}

// The order matters: off everywhere is tested before the bot's own level, so the last line is left
// for a tool turned off for this bot alone.
std::string MayDoRow::detail() const {
    if (level.kind() == BotToolLevel::Case::unknown) return "Not known yet";
    if (offEverywhere()) return "Turned off for every bot";
    if (!tool.canAllow) return "Always asks first";
    if (level == BotToolLevel::allow()) return "Does it without asking";
    if (level == BotToolLevel::ask()) return "Asks first, and the question lands on Asking you";
    return "Turned off for this bot";
}

}  // namespace velto::kit
