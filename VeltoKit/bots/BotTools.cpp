/*
 * Groups and counts the hub's tools for display, both for every bot and for one named bot. The
 * answers for one bot build on each other: mayDo makes the rows, mayDoCount counts those with a
 * switch, and canDoWithoutAskingLine puts the count into words.
 */
#include "VeltoKit/bots/BotTools.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

std::vector<BotTools::Section> BotTools::groups() const {
    std::vector<Section> out;
    for (BotToolGroup g : allBotToolGroups()) {
        Section s{g, {}};
        for (const auto& t : tools)
            if (botToolGroupOf(t.action) == g) s.tools.push_back(t);
        if (!s.tools.empty()) out.push_back(std::move(s));
    }
    return out;
}

std::string BotTools::summary() const {
    int asks = 0, offs = 0;
    for (const auto& t : tools) {
        // Looks at the level for every bot and not at bots' own entries. Two asks and one off give
        // "2 ask first, 1 off".
        if (t.level == BotToolLevel::ask()) ++asks;
        if (t.level == BotToolLevel::off()) ++offs;
    }
    std::string out;
    if (asks > 0) out = std::to_string(asks) + " ask first";
    if (offs > 0) out += (out.empty() ? "" : ", ") + std::to_string(offs) + " off";
    return out.empty() ? "All allowed" : out;
}

std::vector<MayDoRow> BotTools::mayDo(std::string_view bot) const {
    std::vector<MayDoRow> switches, others;
    for (const auto& t : tools) {
        MayDoRow row{t, t.levelFor(bot)};
        (row.hasSwitch() ? switches : others).push_back(std::move(row));
    }
    // Appending one list to the other keeps the hub's order within each half.
    switches.insert(switches.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return switches;
}

std::optional<BotTools::Count> BotTools::mayDoCount(std::string_view bot) const {
    Count c;
    for (const auto& row : mayDo(bot)) {
        if (!row.hasSwitch()) continue;
        ++c.of;
        if (row.isOn()) ++c.on;
    }
    // Keeps "nothing to switch" apart from "0 on", which would read as "Asks first for
    // everything".
    if (c.of == 0) return std::nullopt;
    return c;
}

std::optional<std::string> BotTools::canDoWithoutAskingLine(std::string_view bot) const {
    auto c = mayDoCount(bot);
    if (!c) return std::nullopt;
    if (c->on == 0) return "Asks first for everything";
    return "Can do without asking: " + std::to_string(c->on) + " of " + std::to_string(c->of) + " things";
}

BotTools BotTools::read(const platform::json::Obj& o) { return BotTools{o.lenientList<BotTool>("tools")}; }

}  // namespace velto::kit
