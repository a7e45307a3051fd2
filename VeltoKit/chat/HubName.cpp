/*
 * Scans the list from the front and returns a copy of the name.
 */
#include "VeltoKit/chat/HubName.h"

namespace velto::kit {

std::optional<std::string> hubName(const std::vector<Bot>& bots, const BotID& of) {
    for (const auto& b : bots)
        if (b.id == of) return b.name;
    return std::nullopt;
}

}  // namespace velto::kit
