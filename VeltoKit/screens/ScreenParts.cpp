#include "VeltoKit/screens/ScreenParts.h"

#include <string>
#include <utility>
#include <vector>

#include "VeltoKit/status/StatusWords.h"

namespace velto::kit::ScreenParts {

namespace {

std::string shownName(const ChatState& state, const BotID& id) {
    if (const Bot* bot = state.bot(id)) return bot->name;
    return status::displayName(id);
}

}  // namespace

void bots(const ChatState& state, const std::function<StatusWord(const BotID&)>& status,
          const std::optional<BotID>& open, ScreenSnapshot& into) {
    const auto choices = state.botChoices();
    std::int64_t online = 0;
    for (const auto& id : choices)
        if (status(id) == StatusWord::online) ++online;
    into.counts["bots"] = static_cast<std::int64_t>(choices.size());
    into.counts["online"] = online;
    if (open) {
        into.item = open->rawValue();
        into.title = shownName(state, *open);
        return;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& id : choices) rows.emplace_back(id.rawValue(), shownName(state, id));
    into.list(rows);
}

}  // namespace velto::kit::ScreenParts
