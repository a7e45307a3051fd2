/*
 * Reduces what the hub reports to a single status word, and a bot id to the name it is shown by.
 * The machine and check overloads fall back on the HubState one, so its switch fixes the words for
 * them; the bot overload works from the bot's own fields instead.
 */
#include "VeltoKit/status/StatusWords.h"

#include <string_view>

#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit::status {

StatusWord status(HubState state) {
    switch (state) {
    case HubState::ok: return StatusWord::online;
    case HubState::down: return StatusWord::offline;
    case HubState::off: return StatusWord::off;
    case HubState::resting: return StatusWord::resting;
    case HubState::unknown: return StatusWord::unknown;
    }
    return StatusWord::unknown;
}

StatusWord status(const Machine& machine) { return status(machine.state); }

StatusWord status(const Check& check) {
    if (check.state == HubState::off) return StatusWord::off;
    if (check.presence == Presence::gone) return StatusWord::gone;
    return status(check.state);
}

StatusWord status(const Bot& bot) {
    // Availability outranks the rest: false gives offline even for a bot that is online. Where
    // nothing is said of it, an online bot is unknown rather than online.
    if (bot.available) return *bot.available ? StatusWord::online : StatusWord::offline;
    if (bot.online) return StatusWord::unknown;
    return bot.sleeps ? StatusWord::resting : StatusWord::offline;
}

std::string displayName(const BotID& id) {
    switch (id.kind()) {
    case BotID::Case::hermes: return "Hermes";
    case BotID::Case::claude: return "Claude";
    case BotID::Case::codex: return "Codex";
    case BotID::Case::unknown: break;
    }
    static constexpr std::string_view outside = "outside:";
    const std::string text = id.rawValue();
    // The size must be strictly greater, so a bare "outside:" doesn't become an empty name; it
    // falls through and shows as "Outside:".
    if (text.size() > outside.size() && text.starts_with(outside)) return text.substr(outside.size());
    return upperFirst(text);
}

}  // namespace velto::kit::status
