/*
 * Converts the older skills and tools libraries into the home library's records. Skills and
 * connectors are mapped one by one in their given order, and both take their reach from wantedBy.
 * Bot shelves differ: homeSkills fills them through botShelf, which looks up each bot in each
 * skill, while homeConnectors leaves them empty.
 */
#include "VeltoKit/library/OlderLibraries.h"

#include <algorithm>

namespace velto::kit {
namespace {

// Names the wanted bots one by one and covers all projects; an empty list therefore gives the
// thing to no bot.
Reach wantedBy(const std::vector<std::string>& wanted) { return Reach{false, wanted, {}, true, {}}; }

BotShelf emptyShelf(const LibraryBot& bot) { return BotShelf{bot.id, bot.name, {}, {}, {}, true}; }

}  // namespace

HomeSkills homeSkills(const SkillsLibrary& library) {
    HomeSkills out;
    out.skills.reserve(library.skills.size());
    for (const auto& s : library.skills)
        out.skills.push_back(HomeSkill{s.name, s.name, s.description, false, 1, {}, wantedBy(s.wanted), {}, "", "", {}});
    out.bots.reserve(library.bots.size());
    for (const auto& b : library.bots) out.bots.push_back(botShelf(b, library.skills));
    return out;
}

BotShelf botShelf(const LibraryBot& bot, const std::vector<LibrarySkill>& skills) {
    BotShelf shelf = emptyShelf(bot);
    for (const auto& s : skills) {
        auto places = s.on.find(bot.id);
        // An empty set of places must be skipped here, because all_of is true for an empty range
        // and the skill would land among the bot's own.
        if (places == s.on.end() || places->second.empty()) continue;
        const bool allOwn = std::all_of(places->second.begin(), places->second.end(),
                                        [](const auto& p) { return p.second == SkillPlace::own; });
        // One place that isn't the bot's own is enough to list the skill under fromVelto. Places
        // own and own give an own skill; own plus any other gives a library one.
        if (allOwn)
            shelf.own.push_back(OwnSkill{s.name, s.description, ""});
        else
            shelf.fromVelto.push_back(s.name);
    }
    return shelf;
}

HomeConnectors homeConnectors(const ToolsLibrary& library) {
    HomeConnectors out;
    out.connectors.reserve(library.servers.size());
    for (const auto& s : library.servers) out.connectors.push_back(homeConnector(s));
    out.bots.reserve(library.bots.size());
    for (const auto& b : library.bots) out.bots.push_back(emptyShelf(b));
    return out;
}

HomeConnector homeConnector(const LibraryServer& server) {
    HomeConnector c;
    c.id = server.name;
    c.name = server.name;
    c.kind = ConnectorKind::unknown;
    c.signedIn = SignedIn::unknown;
    // front needs at least one computer, so a server without any gets an empty holder. Further
    // computers are not carried over.
    c.holder = server.computers.empty() ? std::string() : server.computers.front();
    c.holderLive = true;
    c.source = "velto";
    c.reach = wantedBy(server.wanted);
    c.tools.reserve(server.tools.size());
    for (const auto& t : server.tools) {
        std::vector<ConnectorTool::Own> owns;
        owns.reserve(t.bots.size());
        // Each bot's own level is kept beside the tool's general level, which goes into the record
        // separately.
        for (const auto& own : t.bots) owns.push_back(ConnectorTool::Own{own.bot, own.level});
        c.tools.push_back(ConnectorTool{t.name, t.title, t.description, t.risk, t.level, t.canAllow, std::move(owns)});
    }
    return c;
}

}  // namespace velto::kit
