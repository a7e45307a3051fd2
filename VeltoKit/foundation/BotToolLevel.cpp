/*
 * Maps a tool's permission word to a level and back, and gives the level's wording for display.
 * rawValue is the text for the wire and keeps unfamiliar words as they came; word is for people
 * and shows them all as "Unknown". A new level needs its place in fromRaw, all, rawValue and word.
 */
#include "VeltoKit/foundation/BotToolLevel.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

BotToolLevel BotToolLevel::read(const platform::json::Val& v) { return fromRaw(v.stringView()); }

BotToolLevel BotToolLevel::fromRaw(std::string_view text) {
    if (text == "allow") return allow();
    if (text == "ask") return ask();
    if (text == "off") return off();
    return unknown(std::string(text));
}

const std::vector<BotToolLevel>& BotToolLevel::all() {
    static const std::vector<BotToolLevel> levels = {allow(), ask(), off()};
    return levels;
}

std::string BotToolLevel::rawValue() const {
    switch (case_) {
        case Case::allow: return "allow";
        case Case::ask: return "ask";
        case Case::off: return "off";
        case Case::unknown: break;
    }
    return text_;
}

std::string_view BotToolLevel::word() const {
    switch (case_) {
        case Case::allow: return "Allowed";
        case Case::ask: return "Ask first";
        case Case::off: return "Off";
        case Case::unknown: break;
    }
    return "Unknown";
}

}  // namespace velto::kit
