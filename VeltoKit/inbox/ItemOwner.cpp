/*
 * Turns an owner's text into one of three cases and back, with rawValue undoing the constructor.
 */
#include "VeltoKit/inbox/ItemOwner.h"

namespace velto::kit {

// bot_ always needs a value; it is ignored unless the case is bot.
ItemOwner::ItemOwner(const std::optional<std::string>& text) : case_(Case::nobody), bot_(BotID::claude()) {
    if (!text || text->empty()) return;
    if (*text == "you") {
        case_ = Case::you;
        return;
    }
    case_ = Case::bot;
    bot_ = BotID::fromRaw(*text);
}

std::optional<std::string> ItemOwner::rawValue() const {
    switch (case_) {
    case Case::bot: return bot_.rawValue();
    case Case::you: return "you";
    case Case::nobody: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velto::kit
