/*
 * Decodes the hub's tools reply, answers which bots have a server and how, and sends the requests
 * that change it. A bot can have a server in two independent ways: by being named in `wanted`, or
 * through its own copy, kept per computer in `on`; the questions about a bot read one or both.
 * Texts for levels and the search rules come from the shared library helpers. As with skills, a
 * request leaves a `ToolsLibrary` already held untouched, and its caller must bring it up to date
 * from the reply or a new read.
 */
#include "VeltoKit/library/ToolsLibrary.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/library/ConnectorTool.h"
#include "VeltoKit/library/LibraryJson.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::platform::json {
// Uses `readToolPlace` and not `toolPlace`, because decoding needs a value for every word; an
// unfamiliar one must not fail the whole reply. It stands before `LibraryServer::read`, which
// needs it for the nested maps.
template <>
struct Decode<kit::ToolPlace> {
    static kit::ToolPlace read(const Val& v) { return kit::readToolPlace(v.stringView()); }
};
}  // namespace velto::platform::json

namespace velto::kit {
namespace {

namespace json = platform::json;
using ServerPlaces = std::map<std::string, ToolPlace>;

// A bot without an entry gets a shared empty map, so the callers' loops and `any_of` simply find
// nothing. The reference must not outlive the server.
const ServerPlaces& serverPlacesOf(const LibraryServer& s, std::string_view bot) {
    static const ServerPlaces none;
    auto it = s.on.find(std::string(bot));
    return it == s.on.end() ? none : it->second;
}

// Bot ids compare as exact text, upper and lower case apart.
bool wants(const LibraryServer& s, std::string_view bot) {
    return std::find(s.wanted.begin(), s.wanted.end(), bot) != s.wanted.end();
}

// Holds its action and change by value across the wait. The answer has the same shape as for
// skills, so `SkillResult::words` and `SkillResult::anyFailed` work on it too.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> changeServer(HubAPI& api, std::string action,
                                                                                     ToolServerChange change) {
    json::Ordered input = change.toJson();
    co_return co_await api.actionAs<std::vector<SkillResult>>(std::move(action), std::move(input));
}

}  // namespace

// `unknown` shares the last return with any value outside the enumerators.
std::string_view rawValue(ToolPlace place) {
    switch (place) {
        case ToolPlace::own: return "own";
        case ToolPlace::ownOff: return "own-off";
        case ToolPlace::unknown: break;
    }
    return "unknown";
}

// The strict reading: "unknown" gives `ToolPlace::unknown` and an unfamiliar word gives none, two
// cases that `readToolPlace` runs together.
std::optional<ToolPlace> toolPlace(std::string_view raw) {
    for (auto p : {ToolPlace::own, ToolPlace::ownOff, ToolPlace::unknown})
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

// The two words are spelled here as well as in `rawValue`. Both must change together, or a place
// written by `toJson` would read back as `unknown`.
ToolPlace readToolPlace(std::string_view word) {
    if (word == "own") return ToolPlace::own;
    if (word == "own-off") return ToolPlace::ownOff;
    return ToolPlace::unknown;
}

LibraryTool::Own LibraryTool::Own::read(const json::Obj& o) {
    return Own{o.required<std::string>("bot"), o.required<BotToolLevel>("level")};
}

json::Ordered LibraryTool::Own::toJson() const {
    json::Ordered out;
    out["bot"] = bot;
    out["level"] = level.rawValue();
    return out;
}

// Depends on `canAllow` alone; the tool's present level plays no part.
std::vector<BotToolLevel> LibraryTool::choices() const { return library::levelChoices(canAllow); }

std::optional<std::string> LibraryTool::exceptions() const { return library::levelExceptions(level, bots); }

// Names are cut at a slash, and the full name remains the id that requests use.
std::string LibraryTool::shortName() const { return library::afterFirstPiece(name, '/'); }

// Filled by position: the first four are all texts, so a wrong order among them would compile and
// quietly mix up the fields.
LibraryTool LibraryTool::read(const json::Obj& o) {
    return LibraryTool{o.required<std::string>("name"),        o.required<std::string>("title"),
                       o.required<std::string>("description"), o.required<std::string>("risk"),
                       o.required<BotToolLevel>("level"),      o.required<bool>("canAllow"),
                       o.required<std::vector<Own>>("bots")};
}

json::Ordered LibraryTool::toJson() const { return library::toolJson(*this); }

// Reads only `wanted`; whether a copy runs on any computer doesn't matter.
bool LibraryServer::viaDoor(std::string_view bot) const { return wants(*this, bot); }

// A copy that is switched off or has an unknown place doesn't count, and a bot without places
// gives false.
bool LibraryServer::ownOn(std::string_view bot) const {
    const ServerPlaces& places = serverPlacesOf(*this, bot);
    return std::any_of(places.begin(), places.end(), [](const auto& p) { return p.second == ToolPlace::own; });
}

// For bots b1, b2 and b3 with only b1 and b2 in `wanted`, this is false even if b3 runs its own
// copy. The check for empty is there because `all_of` is true over nothing.
bool LibraryServer::onEvery(const std::vector<std::string>& bots) const {
    return !bots.empty() && std::all_of(bots.begin(), bots.end(), [&](const std::string& b) { return wants(*this, b); });
}

// Uses the same test as `ownOn`, so the list is empty exactly when that is false.
std::vector<std::string> LibraryServer::ownComputers(std::string_view bot) const {
    std::vector<std::string> out;
    for (const auto& [computer, place] : serverPlacesOf(*this, bot))  // a map keeps byte, so code-point, order
        if (place == ToolPlace::own) out.push_back(computer);
    return out;
}

// Speaks only of own copies: a bot that has the server from the library alone gets no words, just
// like a bot without the server.
std::optional<std::string> LibraryServer::words(std::string_view bot) const {
    if (!ownOn(bot)) return std::nullopt;
    return viaDoor(bot) ? "Its own copy is on too" : "Its own copy only";
}

std::string LibraryServer::levelCounts() const { return library::levelCounts(tools); }

// Filled by position; `computers` and `wanted` have the same type, so only their order here keeps
// them apart.
LibraryServer LibraryServer::read(const json::Obj& o) {
    return LibraryServer{o.required<std::string>("name"),
                         o.required<std::string>("description"),
                         o.required<bool>("inLibrary"),
                         o.required<std::vector<std::string>>("computers"),
                         o.required<std::vector<std::string>>("wanted"),
                         o.required<std::map<std::string, ServerPlaces>>("on"),
                         o.required<std::vector<LibraryTool>>("tools")};
}

// `on` becomes an object of objects, bot id to computer to place. A place that was read from an
// unfamiliar word is written as "unknown", so the first word is not kept.
json::Ordered LibraryServer::toJson() const {
    json::Ordered out;
    out["name"] = name;
    out["description"] = description;
    out["inLibrary"] = inLibrary;
    out["computers"] = json::Ordered(computers);
    out["wanted"] = json::Ordered(wanted);
    json::Ordered bots = json::Ordered::object();
    for (const auto& [bot, places] : on) {
        json::Ordered computersOn = json::Ordered::object();
        for (const auto& [computer, place] : places) computersOn[computer] = rawValue(place);
        bots[bot] = std::move(computersOn);
    }
    out["on"] = std::move(bots);
    out["tools"] = library::recordList(tools);
    return out;
}

// The tools' own names aren't searched, only the server's name and description.
std::vector<LibraryServer> ToolsLibrary::top(std::string_view search) const {
    const std::string wanted = library::searchText(search);
    std::vector<LibraryServer> out;
    for (const auto& s : servers)
        if (library::matches(s.name, wanted) || library::matches(s.description, wanted)) out.push_back(s);
    return out;
}

// Starts from `top`, so here, unlike in a column of skills, a match in the description is enough.
// A server whose only tie to the bot is a copy that is switched off is dropped, and `erase_if`
// keeps the order of the rest.
std::vector<LibraryServer> ToolsLibrary::column(std::string_view bot, std::string_view search) const {
    std::vector<LibraryServer> out = top(search);
    std::erase_if(out, [&](const LibraryServer& s) { return !s.has(bot); });
    return out;
}

ToolsLibrary ToolsLibrary::read(const json::Obj& o) {
    return ToolsLibrary{o.required<std::vector<LibraryServer>>("servers"), o.required<std::vector<LibraryBot>>("bots")};
}

json::Ordered ToolsLibrary::toJson() const {
    json::Ordered out;
    out["servers"] = library::recordList(servers);
    out["bots"] = library::recordList(bots);
    return out;
}

json::Ordered ToolServerChange::toJson() const {
    json::Ordered out;
    out["server"] = server;
    out["bot"] = bot;
    out["clientId"] = clientId;
    return out;
}

// `level` is already raw text here, put there by `setToolLevel`; `bot` goes through `putOptional`
// because a change for the tool as a whole has none.
json::Ordered ToolLevelChange::toJson() const {
    json::Ordered out;
    out["tool"] = tool;
    out["level"] = level;
    json::putOptional(out, "bot", bot);
    out["clientId"] = clientId;
    return out;
}

asio::awaitable<platform::Result<ToolsLibrary, HubFailure>> toolsLibrary(HubAPI& api) {
    co_return co_await api.actionAs<ToolsLibrary>("tools.library", json::Ordered::object());
}

// `server` and `bot` are owned by the coroutine, then moved into the change; `api` must stay alive
// until the answer is in.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> giveTool(HubAPI& api, std::string server,
                                                                                 std::string bot) {
    ToolServerChange change{std::move(server), std::move(bot), platform::Uuid::random().text()};
    co_return co_await changeServer(api, "tool.give", std::move(change));
}

// Differs from `giveTool` only in the action it names.
asio::awaitable<platform::Result<std::vector<SkillResult>, HubFailure>> takeTool(HubAPI& api, std::string server,
                                                                                 std::string bot) {
    ToolServerChange change{std::move(server), std::move(bot), platform::Uuid::random().text()};
    co_return co_await changeServer(api, "tool.take", std::move(change));
}

// Answers with one tool instead of results per computer. The caller has to put that tool in place
// of the old one in the library it holds. An empty `bot` addresses the tool's own level, a set one
// that bot's.
asio::awaitable<platform::Result<LibraryTool, HubFailure>> setToolLevel(HubAPI& api, std::string tool,
                                                                        BotToolLevel level,
                                                                        std::optional<std::string> bot) {
    ToolLevelChange change{std::move(tool), level.rawValue(), std::move(bot), platform::Uuid::random().text()};
    json::Ordered input = change.toJson();
    co_return co_await api.actionAs<LibraryTool>("tool.set", std::move(input));
}

}  // namespace velto::kit
