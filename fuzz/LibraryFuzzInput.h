#pragma once
// How a fuzz input drives the library's readers, shared by the records fuzz target and the test that
// replays what it found: the bytes are read as a reach, the home skills, a skill's body, the older
// skills library, a give's answers, a switch answer, the instruction files and an add-on; as the home
// connectors, a connector call, a sign-in start and the older tools library (and both older libraries
// made into the home library's records); as the answers to a change, an add and the recent calls; and as
// plain text through the naming rules and the skill symbols. Promises: a reach switched gives what was
// asked and changes no other bot; what is written reads back and writes the same again (connectors after
// one round, since a kind the hub didn't name is worked out again from the keys written); a title and a
// connector's line are never empty; a bot's column is within what the name search finds; a switch is asked
// only where one is offered; the answer to a change or an add reads from any JSON.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/library/AddOnFilter.h"
#include "VeltoKit/library/AddOnSwitch.h"
#include "VeltoKit/library/ConnectorCall.h"
#include "VeltoKit/library/HomeConnectors.h"
#include "VeltoKit/library/HomeLibrarySource.h"
#include "VeltoKit/library/HomeSkills.h"
#include "VeltoKit/library/ImportKind.h"
#include "VeltoKit/library/ImportNames.h"
#include "VeltoKit/library/InstructionFile.h"
#include "VeltoKit/library/NewConnector.h"
#include "VeltoKit/library/OlderLibraries.h"
#include "VeltoKit/library/SkillSymbols.h"
#include "VeltoKit/library/SkillsLibrary.h"
#include "VeltoKit/library/ToolsLibrary.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

// Writes what was read, reads that back and writes it again: both writings must be the same text.
template <class T>
std::string writesTheSameAgain(const T& first) {
    namespace json = platform::json;
    const std::string once = json::text(first.toJson());
    auto again = json::decode<T>(once);
    if (!again) return "a written record didn't read back: " + again.error().message();
    if (json::text(again->toJson()) != once) return "a record written twice came out different";
    return {};
}

// The same, once the first writing has settled what reading works out.
template <class T>
std::string settlesAfterOneRound(const T& first) {
    auto settled = platform::json::decode<T>(platform::json::text(first.toJson()));
    if (!settled) return "a written record didn't read back: " + settled.error().message();
    return writesTheSameAgain(*settled);
}

inline std::string runConnectorInput(const std::string& bytes) {
    namespace json = platform::json;
    using namespace kit;
    if (auto library = json::decode<HomeConnectors>(bytes)) {
        if (auto broken = settlesAfterOneRound(*library); !broken.empty()) return broken;
        const std::string search = bytes.substr(0, 8);
        const auto top = library->top(search);
        if (top.size() > library->shown(search, std::nullopt).size()) return "the name search found more than all";
        for (const auto& c : library->connectors) {
            if (c.line().empty()) return "a connector without a line";
            (void)c.levelCounts();
            for (const auto& tool : c.tools) (void)tool.exceptions();
            for (const auto& call : c.lastCalls) (void)call.who();
        }
        for (const auto& shelf : library->bots) {
            const auto column = library->column(shelf.id, search);
            if (column.size() > top.size()) return "a bot's column is larger than the search";
            (void)library->shown(search, shelf.id);
        }
    }
    if (auto call = json::decode<ConnectorCall>(bytes)) {
        if (auto broken = writesTheSameAgain(*call); !broken.empty()) return broken;
        (void)call->shortTool();
    }
    (void)json::decode<SignInStart>(bytes);
    if (auto tools = json::decode<ToolsLibrary>(bytes)) {
        if (auto broken = writesTheSameAgain(*tools); !broken.empty()) return broken;
        for (const auto& server : tools->servers) {
            (void)server.levelCounts();
            for (const auto& [bot, _] : server.on) {
                (void)server.words(bot);
                if (server.ownComputers(bot).empty() == server.ownOn(bot)) return "own computers and own copy disagree";
            }
            for (const auto& tool : server.tools) (void)tool.exceptions();
        }
        const auto home = homeConnectors(*tools);
        if (home.connectors.size() != tools->servers.size()) return "a server lost in the home library";
        if (auto broken = settlesAfterOneRound(home); !broken.empty()) return broken;
        for (const auto& bot : tools->bots)
            if (tools->column(bot.id, "").size() > tools->servers.size()) return "a column larger than the library";
    }
    return {};
}

// The library's replies, which read JSON only.
inline std::string runLibraryReplies(const std::string& bytes) {
    namespace json = platform::json;
    using namespace kit;
    if (auto reach = json::decode<Reach>(bytes)) {
        if (auto broken = writesTheSameAgain(*reach); !broken.empty()) return broken;
        std::vector<std::string> among = reach->bots;
        among.insert(among.end(), reach->botsOff.begin(), reach->botsOff.end());
        among.push_back("x");
        if (among.size() <= 16)
            for (const auto& bot : among)
                for (bool on : {true, false}) {
                    const Reach after = reach->setting(bot, on, among);
                    if (after.gives(bot) != on) return "a switched bot didn't get what was asked";
                    for (const auto& other : among)
                        if (other != bot && after.gives(other) != reach->gives(other)) return "switching one bot changed another";
                }
        (void)reach->words({});
    }
    if (auto skills = json::decode<HomeSkills>(bytes)) {
        if (auto broken = writesTheSameAgain(*skills); !broken.empty()) return broken;
        for (const auto& shelf : skills->bots) {
            (void)skills->column(shelf, "a");
            (void)skills->own(shelf, "a");
        }
        for (const auto& skill : skills->skills)
            if (skill.title().empty()) return "a skill without a title";
        (void)skills->top(HomeSkills::Filter::notEverywhere, bytes.substr(0, 16));
    }
    if (auto body = json::decode<SkillBody>(bytes)) {
        for (const auto& file : body->files)
            if (file.path == "SKILL.md") return "a skill's own file among its files";
        if (auto broken = writesTheSameAgain(*body); !broken.empty()) return broken;
    }
    if (auto library = json::decode<SkillsLibrary>(bytes)) {
        if (auto broken = writesTheSameAgain(*library); !broken.empty()) return broken;
        for (const auto& skill : library->skills)
            for (const auto& [bot, _] : skill.on) (void)skill.words(bot);
        (void)library->top(SkillsLibrary::Filter::changed, "");
        const HomeSkills home = homeSkills(*library);
        for (const auto& shelf : home.bots)
            for (const auto& id : shelf.fromVelto)
                if (!home.skill(id)) return "a shelf names a skill the home library doesn't have";
    }
    if (auto results = json::decode<std::vector<SkillResult>>(bytes)) (void)SkillResult::words(*results);
    if (auto broken = runConnectorInput(bytes); !broken.empty()) return broken;
    (void)json::decode<SwitchAnswer>(bytes);
    (void)json::decode<InstructionsAnswer>(bytes);
    if (auto addOn = json::decode<status::AddOn>(bytes)) {
        const std::vector<status::AddOn> list{*addOn};
        for (const auto& app : AddOnApp::all(list))
            for (bool on : {true, false}) {
                const auto request = switchRequest(*addOn, app, on);
                if (request && !offer(*addOn, app).canSwitch()) return "a request where nothing can be switched";
                if (switchQuestion(*addOn, app, on).back() != '?') return "a question without its question mark";
            }
        (void)missingServers(list);
        for (auto grouping : allAddOnGroupings()) (void)groups(grouping, list);
        if (title(*addOn).empty()) return "an add-on without a title";
    }

    // The home library's replies: what the hub says to a change or to an add reads from any JSON at all.
    if (json::decode<nlohmann::json>(bytes)) {
        if (!json::decode<HomeLibrarySource::Said>(bytes)) return "a change's answer that didn't read";
        if (!json::decode<HomeLibrarySource::Added>(bytes)) return "an add's answer that didn't read";
    }
    if (auto reply = json::decode<HomeLibrarySource::CallsReply>(bytes))
        for (const auto& call : reply->calls) {
            (void)call.who();
            (void)call.shortTool();
        }
    return {};
}

// The first broken promise, or empty.
inline std::string runLibraryInput(const std::uint8_t* data, std::size_t size) {
    using namespace kit;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The naming rules take any text; the replies read JSON only.
    if (parsesAsJson(bytes))
        if (auto broken = runLibraryReplies(bytes); !broken.empty()) return broken;

    const std::string text = bytes.substr(0, 4096);
    for (ImportKind kind : allImportKinds())
        if (ImportNames::clean(text, kind, text, text).empty()) return "an empty title";
    if (ImportNames::details(text, text).find(text) == std::string::npos) return "details without the name on disk";
    (void)ImportNames::placeWords(text);
    (void)SkillSymbols::symbol(text, text);
    return {};
}

}  // namespace velto::fuzz
