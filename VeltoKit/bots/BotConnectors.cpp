/*
 * Works out how a connector stands from its sign-in, holder, reach and tools, and words the result
 * for people. The state line asks for the standing first and gives a reason only when it is off.
 * Bots and connectors are matched through the connector's reach, both for naming the bots of one
 * connector and for counting and naming the connectors of one bot. Nothing is stored: answers are
 * computed from records held by reference, which must outlive the objects here.
 */
#include "VeltoKit/bots/BotConnectors.h"

#include <algorithm>

#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/bots/NameOrder.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {
namespace {

// The empty test matters because all_of is true for an empty list: without it a connector that
// lists no tools would stand as off.
bool allToolsOff(const HomeConnector& c) {
    return !c.tools.empty() && std::all_of(c.tools.begin(), c.tools.end(), [](const ConnectorTool& t) {
        return t.level == BotToolLevel::off();
    });
}

bool someBotHasIt(const Reach& r) { return r.allBots || !r.bots.empty(); }

// The part of a tool's name after the first slash, or the whole name.
std::string_view toolOwnName(std::string_view name) {
    // "files/read" gives "read", and "a/b/c" gives "b/c".
    size_t slash = name.find('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string_view rawValue(ConnectorStanding standing) {
    switch (standing) {
        case ConnectorStanding::connected: return "connected";
        case ConnectorStanding::needsSignIn: return "needsSignIn";
        case ConnectorStanding::off: return "off";
        case ConnectorStanding::unknown: break;
    }
    return "unknown";
}

std::string_view word(ConnectorStanding standing) {
    switch (standing) {
        case ConnectorStanding::connected: return "Connected";
        case ConnectorStanding::needsSignIn: return "Needs sign-in";
        case ConnectorStanding::off: return "Off";
        case ConnectorStanding::unknown: break;
    }
    return "Not checked";
}

std::optional<ConnectorStanding> connectorStanding(std::string_view raw) {
    // Reads back through rawValue, so the two directions can't disagree. A new standing must be
    // added to this list too, or its word reads as none.
    for (auto s : {ConnectorStanding::connected, ConnectorStanding::needsSignIn, ConnectorStanding::off,
                   ConnectorStanding::unknown})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

ConnectorStanding BotConnector::standing() const {
    const HomeConnector& c = connector;
    // The first rule that holds wins, so a signed-out connector asks for sign-in even when its
    // holder is off or no bot has it.
    if (c.kind == ConnectorKind::remoteSignIn && c.signedIn == SignedIn::signedOut) return ConnectorStanding::needsSignIn;
    // Only a named holder can turn the connector off; with no name its live flag is ignored.
    if (!c.holderLive && !c.holder.empty()) return ConnectorStanding::off;
    if (!someBotHasIt(c.reach)) return ConnectorStanding::off;
    if (allToolsOff(c)) return ConnectorStanding::off;
    // Comes after the off rules: an unknown sign-in counts only when nothing else has already
    // settled the standing.
    if (c.kind == ConnectorKind::remoteSignIn && c.signedIn == SignedIn::unknown) return ConnectorStanding::unknown;
    return ConnectorStanding::connected;
}

std::string BotConnector::stateLine(const std::vector<std::string>& botNames) const {
    const HomeConnector& c = connector;
    std::string out;
    if (c.kind == ConnectorKind::remoteSignIn)
        out = "Remote, sign-in";
    else if (c.kind == ConnectorKind::local)
        out = c.holder.empty() ? "Runs on a computer" : "Runs on " + c.holder;
    else
        out = "Remote";
    static constexpr std::string_view dot = " \u00b7 ";
    if (standing() == ConnectorStanding::off) {
        out += dot;
        // Tests the causes in the order standing() does. With the holder ruled out and some bot
        // having it, tools that are all off are the only cause left.
        if (c.holderLive || c.holder.empty())
            out += someBotHasIt(c.reach) ? "Every tool is off" : "No bot has it";
        else
            out += c.holder + " is off";
    }
    // The bots part is added whatever the standing. A local connector on "Studio" that isn't live
    // gives "Runs on Studio", then "Studio is off", then the bots.
    out += dot;
    out += botNames.empty() ? "No bot can use it" : "Bots that can use it: " + platform::listWords(botNames, locale);
    return out;
}

std::vector<std::string> BotConnector::botNames(const std::vector<BotShelf>& among) const {
    std::vector<std::string> out;
    for (const auto& shelf : among)
        if (connector.reach.gives(shelf.id)) out.push_back(shelf.name);
    return out;
}

std::vector<ConnectorToolGroup> BotConnector::toolGroups(std::string_view search) const {
    const std::string query = library::searchText(search);
    ConnectorToolGroup undoable{"Can't be undone", {}}, changes{"Makes changes", {}}, reads{"Only reads", {}};
    for (const auto& t : connector.tools) {
        // One match among own name, title and description is enough. Text found only before the
        // slash of the name doesn't count.
        if (!library::matches(toolOwnName(t.name), query) && !library::matches(t.title, query) &&
            !library::matches(t.description, query))
            continue;
        // Tested from the gravest group down, so a tool lands in one group only. A tool that can't
        // be allowed goes into the first one whatever its risk says.
        if (!t.canAllow || t.risk == "risky")
            undoable.tools.push_back(t);
        else if (t.risk == "change")
            changes.tools.push_back(t);
        else
            reads.tools.push_back(t);
    }
    std::vector<ConnectorToolGroup> out;
    // This order is the order of the result. The groups are moved out and must not be used
    // afterwards.
    for (auto* g : {&undoable, &changes, &reads})
        if (!g->tools.empty()) out.push_back(std::move(*g));
    return out;
}

bool BotConnectors::prefersList() const {
    // One connector with 9 tools is enough; 8 are not.
    return std::any_of(library.connectors.begin(), library.connectors.end(),
                       [](const HomeConnector& c) { return BotConnector{c}.hasManyTools(); });
}

std::size_t BotConnectors::count(std::string_view bot) const {
    return static_cast<std::size_t>(std::count_if(library.connectors.begin(), library.connectors.end(),
                                                   [&](const HomeConnector& c) { return c.reach.gives(bot); }));
}

std::string BotConnectors::names(std::string_view bot, std::size_t limit) const {
    // A limit of 0 would word nothing or slice past the list.
    limit = std::max<std::size_t>(limit, 1);
    std::vector<std::string> usable;
    for (const auto& c : library.connectors)
        if (c.reach.gives(bot)) usable.push_back(c.name);
    if (usable.empty()) return {};
    // Sorted before the cut below, so the names shown are the first by name and not the first in
    // the library.
    sortByName(usable, [](const std::string& n) -> const std::string& { return n; });
    // Five usable connectors with a limit of 3 give "Like A, B, C and 2 more". At the limit or
    // below it, the full list is worded for the locale.
    if (usable.size() > limit) {
        std::string shown;
        for (std::size_t i = 0; i < limit; ++i) shown += (i ? ", " : "") + usable[i];
        return "Like " + shown + " and " + std::to_string(usable.size() - limit) + " more";
    }
    return "Like " + platform::listWords(usable, locale);
}

}  // namespace velto::kit
