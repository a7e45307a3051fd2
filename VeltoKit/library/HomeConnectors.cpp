/*
 * Reads the hub's connectors, writes them back, and filters and sorts them for a connectors
 * screen. HomeConnectors::read builds the list through HomeConnector::read, which fills gaps in
 * what was sent, above all the kind. The searches normalise the search text once, collect pointers
 * to the matching connectors and pass them to sortedByName, which returns copies, so callers may
 * keep or change a result without touching the stored list. Kinds and sign-in states have strict
 * raw values for writing and a wider set of accepted words for reading.
 */
#include "VeltoKit/library/HomeConnectors.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/library/LibraryJson.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::platform::json {
// A kind or a sign-in state must be text; any word reads.
template <>
struct Decode<kit::ConnectorKind> {
    // The specialisations have to stand before HomeConnector::read, which uses them through
    // optional<ConnectorKind> and optional<SignedIn>. They use the wide readers, so an unfamiliar
    // word becomes unknown.
    static kit::ConnectorKind read(const Val& v) { return kit::readConnectorKind(v.stringView()); }
};
template <>
struct Decode<kit::SignedIn> {
    static kit::SignedIn read(const Val& v) { return kit::readSignedIn(v.stringView()); }
};
}  // namespace velto::platform::json

namespace velto::kit {
namespace {

namespace json = platform::json;

// Expects search text already passed through library::searchText, as does byName. One matching
// tool is enough; a connector without tools is never found this way.
bool foundByTool(const HomeConnector& c, std::string_view search) {
    return std::any_of(c.tools.begin(), c.tools.end(), [&](const ConnectorTool& t) {
        return library::matches(t.shortName(), search) || library::matches(t.title, search) ||
               library::matches(t.description, search);
    });
}

bool byName(const HomeConnector& c, std::string_view search) {
    return library::matches(c.name, search) || library::matches(c.target, search);
}

// Stable, so equal lowered names keep the hub's order.
std::vector<HomeConnector> sortedByName(std::vector<const HomeConnector*> kept) {
    // Lowers each name once up front instead of in every comparison. The pointers refer to the
    // caller's connectors, which must outlive this call; the connectors themselves are copied only
    // after sorting.
    std::vector<std::pair<std::string, const HomeConnector*>> keyed;
    keyed.reserve(kept.size());
    for (const HomeConnector* c : kept) keyed.emplace_back(platform::lowercased(c->name), c);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<HomeConnector> out;
    out.reserve(keyed.size());
    for (const auto& [_, c] : keyed) out.push_back(*c);
    return out;
}

}  // namespace

const std::vector<ConnectorKind>& allConnectorKinds() {
    // Leaves out unknown, which stands for an unreadable kind and is not one to choose.
    static const std::vector<ConnectorKind> all = {ConnectorKind::remote, ConnectorKind::remoteSignIn,
                                                   ConnectorKind::local};
    return all;
}

std::string_view rawValue(ConnectorKind kind) {
    switch (kind) {
        case ConnectorKind::remote: return "remote";
        case ConnectorKind::remoteSignIn: return "remote-signin";
        case ConnectorKind::local: return "local";
        case ConnectorKind::unknown: break;
    }
    return "unknown";
}

std::optional<ConnectorKind> connectorKind(std::string_view raw) {
    // Goes through rawValue, so the two directions cannot drift apart. The text "unknown" gives
    // ConnectorKind::unknown, while other unlisted text, such as "signin", gives none.
    for (auto k : {ConnectorKind::remote, ConnectorKind::remoteSignIn, ConnectorKind::local, ConnectorKind::unknown})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

ConnectorKind readConnectorKind(std::string_view word) {
    if (word == "remote") return ConnectorKind::remote;
    // Case counts: "Signin" matches nothing here and ends as unknown.
    if (word == "remote-signin" || word == "remote-sign-in" || word == "signin") return ConnectorKind::remoteSignIn;
    if (word == "local" || word == "program" || word == "command") return ConnectorKind::local;
    return ConnectorKind::unknown;
}

std::string_view title(ConnectorKind kind) {
    switch (kind) {
        case ConnectorKind::remote: return "Web address and access";
        case ConnectorKind::remoteSignIn: return "Web address, sign in";
        case ConnectorKind::local: return "Program on a computer";
        case ConnectorKind::unknown: break;
    }
    return "Other";
}

std::string_view word(ConnectorKind kind) {
    switch (kind) {
        case ConnectorKind::remote: return "Web address";
        case ConnectorKind::remoteSignIn: return "Web address, sign in";
        case ConnectorKind::local: return "Program";
        case ConnectorKind::unknown: break;
    }
    return "Connector";
}

std::string_view rawValue(SignedIn state) {
    switch (state) {
        case SignedIn::signedIn: return "signed-in";
        case SignedIn::signedOut: return "signed-out";
        case SignedIn::unknown: break;
    }
    return "unknown";
}

std::optional<SignedIn> signedInState(std::string_view raw) {
    // Strict like connectorKind: "yes" gives none here, though readSignedIn takes it as signed in.
    for (auto s : {SignedIn::signedIn, SignedIn::signedOut, SignedIn::unknown})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

SignedIn readSignedIn(std::string_view word) {
    if (word == "signed-in" || word == "in" || word == "yes") return SignedIn::signedIn;
    if (word == "signed-out" || word == "out" || word == "no" || word == "needs-sign-in") return SignedIn::signedOut;
    return SignedIn::unknown;
}

bool HomeConnector::usesOwnCopy(std::string_view bot) const {
    return std::find(ownCopy.begin(), ownCopy.end(), bot) != ownCopy.end();
}

std::string HomeConnector::levelCounts() const { return library::levelCounts(tools); }

std::string HomeConnector::line() const {
    // The order of the checks is the priority. A signed-out connector whose holder is off still
    // says "Sign in to use", and a signed-in one whose holder is off names the holder instead of
    // "Signed in".
    if (kind == ConnectorKind::remoteSignIn && signedIn == SignedIn::signedOut) return "Sign in to use";
    // Without a holder's name there is nothing to put in the sentence, so the later checks decide.
    if (!holderLive && !holder.empty()) return holder + " is off";
    if (kind == ConnectorKind::remoteSignIn && signedIn == SignedIn::signedIn) return "Signed in";
    if (tools.empty()) return std::string(word(kind));
    return std::to_string(tools.size()) + " tools";
}

HomeConnector HomeConnector::read(const json::Obj& o) {
    HomeConnector c;
    c.name = o.required<std::string>("name");
    // The name must be read first, since it stands in for a missing id.
    c.id = o.optional<std::string>("id", c.name);
    c.description = o.optional<std::string>("description", "");
    const auto kindRead = o.optional<ConnectorKind>("kind");
    const auto address = o.optional<std::string>("address");
    const auto command = o.optional<std::string>("command");
    // An address that was sent wins over a command, even when it is empty.
    c.target = address ? *address : command.value_or("");
    // Kept optional because the key's presence helps to work out the kind below; with the default
    // filled in at once, a missing state would look like a sent one.
    const auto signedIn = o.optional<SignedIn>("signedIn");
    c.signedIn = signedIn.value_or(SignedIn::unknown);
    // A known kind is taken as sent; otherwise the most telling key decides, and the order
    // matters. An address with signedIn "no" and no kind becomes remoteSignIn, so line() says
    // "Sign in to use"; testing the address first would make it remote. With none of the three
    // keys the kind stays unknown.
    if (kindRead && *kindRead != ConnectorKind::unknown)
        c.kind = *kindRead;
    else if (command)
        c.kind = ConnectorKind::local;
    else if (signedIn)
        c.kind = ConnectorKind::remoteSignIn;
    else if (address)
        c.kind = ConnectorKind::remote;
    c.holder = o.optional<std::string>("holder", "");
    c.holderLive = o.optional<bool>("holderLive", true);
    c.source = o.optional<std::string>("source", "velto");
    if (auto reach = o.optional<Reach>("reach")) {
        c.reach = std::move(*reach);
        // Overrides the flag as sent, so an empty project list never means no project. Without a
        // "reach" key the default Reach is left as it is.
        if (c.reach.projects.empty()) c.reach.allProjects = true;
    }
    c.tools = o.lenientList<ConnectorTool>("tools");
    c.lastCalls = o.lenientList<ConnectorCall>("lastCalls");
    c.ownCopy = o.lenient<std::vector<std::string>>("ownCopy", {});
    return c;
}

json::Ordered HomeConnector::toJson() const {
    json::Ordered out;
    out["id"] = id;
    out["name"] = name;
    out["description"] = description;
    out["kind"] = rawValue(kind);
    // The same choice read() understands: a program's target comes back from "command", any other
    // from "address".
    out[kind == ConnectorKind::local ? "command" : "address"] = target;
    out["signedIn"] = rawValue(signedIn);
    out["holder"] = holder;
    out["holderLive"] = holderLive;
    out["source"] = source;
    out["reach"] = reach.toJson();
    out["tools"] = library::recordList(tools);
    out["lastCalls"] = library::recordList(lastCalls);
    out["ownCopy"] = json::Ordered(ownCopy);
    return out;
}

std::vector<HomeConnector> HomeConnectors::top(std::string_view search) const {
    const std::string wanted = library::searchText(search);
    std::vector<const HomeConnector*> kept;
    for (const auto& c : connectors)
        if (byName(c, wanted)) kept.push_back(&c);
    return sortedByName(std::move(kept));
}

std::vector<HomeConnector> HomeConnectors::shown(std::string_view search, std::optional<std::string_view> forBot) const {
    const std::string wanted = library::searchText(search);
    std::vector<const HomeConnector*> kept;
    for (const auto& c : connectors) {
        // The bot's reach is checked before the texts, so a connector it doesn't get stays out
        // however well it matches.
        if (forBot && !c.reach.gives(*forBot)) continue;
        if (byName(c, wanted) || foundByTool(c, wanted)) kept.push_back(&c);
    }
    return sortedByName(std::move(kept));
}

std::vector<HomeConnector> HomeConnectors::column(std::string_view bot, std::string_view search) const {
    std::vector<HomeConnector> out = top(search);
    // Removing after the sort keeps the order, as erase_if leaves the remaining elements in
    // sequence.
    std::erase_if(out, [&](const HomeConnector& c) { return !c.reach.gives(bot); });
    return out;
}

bool HomeConnectors::foundByName(const HomeConnector& connector, std::string_view search) {
    return byName(connector, library::searchText(search));
}

const HomeConnector* HomeConnectors::connector(std::string_view id) const {
    // The first of equal ids wins. The pointer leads into connectors, so it is valid only until
    // that vector is changed or destroyed; an id not found gives null.
    auto it = std::find_if(connectors.begin(), connectors.end(), [&](const HomeConnector& c) { return c.id == id; });
    return it == connectors.end() ? nullptr : &*it;
}

HomeConnectors HomeConnectors::read(const json::Obj& o) {
    // Initialised by position: connectors first, then bots.
    return HomeConnectors{o.lenientList<HomeConnector>("connectors"), o.lenientList<BotShelf>("bots")};
}

json::Ordered HomeConnectors::toJson() const {
    json::Ordered out;
    out["connectors"] = library::recordList(connectors);
    out["bots"] = library::recordList(bots);
    return out;
}

}  // namespace velto::kit
