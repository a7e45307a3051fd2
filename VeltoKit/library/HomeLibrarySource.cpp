/*
 * Sends skill and connector operations to the hub and turns each reply or error into a result for
 * the caller. The public methods hand their arguments to coroutines in the unnamed namespace,
 * which look at the shared contract when they run and pick the home library, an older action or an
 * immediate refusal. Only the two list calls update that contract here, so what they learn decides
 * the path of the operations that follow. The input builders fix the key names and add a client id
 * to every request but the plain reads.
 */
#include "VeltoKit/library/HomeLibrarySource.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/library/LibraryJson.h"
#include "VeltoKit/library/OlderLibraries.h"
#include "VeltoKit/library/SkillsLibrary.h"
#include "VeltoKit/library/ToolsLibrary.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using Said = HomeLibrarySource::Said;
using Text = HomeLibrarySource::Text;
template <class T>
using Call = HomeLibrarySource::Call<T>;

// Called inside the input builders, so one id belongs to one call of an operation; calling the
// operation again builds a new input with another id.
std::string newClientId() { return platform::Uuid::random().text(); }

// The operations' feature words while the hub lacks the home library.
namespace feature {
// skillBody refuses with these words too, though it only reads: the body is fetched for editing.
// Like the rest, this is a literal with static storage, so a coroutine may hold the bare pointer
// while suspended.
constexpr const char* editing = "Editing a skill";
constexpr const char* saving = "Saving a skill";
constexpr const char* reverting = "Going back to an earlier version";
constexpr const char* importing = "Importing a skill";
constexpr const char* deleting = "Deleting a skill";
constexpr const char* skillReach = "Choosing who gets a skill";
constexpr const char* alsoInApp = "Adding a skill to the bot's own app";
constexpr const char* adding = "Adding a connector";
constexpr const char* signingIn = "Signing in";
constexpr const char* connectorReach = "Choosing who gets a connector";
constexpr const char* recentCalls = "The list of recent calls";
constexpr const char* removing = "Removing a connector";
}  // namespace feature

// Sends one action of the home library and reads its reply; failures pass on as they came.
template <class T>
Call<T> sendHomeAction(HubAPI* api, std::string name, json::Ordered input) {
    // Name and input are taken by value and moved on, so the request doesn't depend on the
    // caller's variables once the coroutine is suspended.
    auto reply = co_await api->actionAs<T>(std::move(name), std::move(input));
    // The hub's error is wrapped, not replaced, so callers can still tell one failure from
    // another.
    if (!reply) co_return HomeLibraryFailure(reply.error());
    co_return std::move(reply).value();
}

// The same, unless the hub is known to lack the home library: then nothing is sent.
template <class T>
Call<T> sendUnlessMissing(HubAPI* api, const HomeLibraryContract* contract, const char* feature, std::string name,
                          json::Ordered input) {
    // Checked when the coroutine first runs, not when the public method is called: an awaitable
    // starts only once it is awaited, so a list call finished in between can change the outcome.
    if (!contract->hubHasHomeLibrary()) co_return HomeLibraryFailure(HomeLibraryError::notYet(feature));
    co_return co_await sendHomeAction<T>(api, std::move(name), std::move(input));
}

// Folds the answers for several bots into one: a single failed result marks the whole change as
// failed, while the words are made from the full list.
Said saidOfResults(const std::vector<SkillResult>& results) {
    return Said{SkillResult::words(results), SkillResult::anyFailed(results)};
}

// The inputs, each written in its fields' order; optional fields only when present.

json::Ordered getSkillInput(const std::string& id, const std::optional<std::int64_t>& version) {
    // Without a version the key is left out instead of being sent as null. There is no client id
    // because this request changes nothing.
    json::Ordered out = json::Ordered::object();
    out["id"] = id;
    json::putOptional(out, "version", version);
    return out;
}

// The body and the other files travel under separate keys, matching SkillBody, whose read drops
// SKILL.md from its file list.
json::Ordered saveSkillInput(const Text& id, const std::string& name, const std::string& description,
                             const std::string& body, const std::vector<SkillBody::File>& files) {
    json::Ordered out = json::Ordered::object();
    // No id means no "id" key at all, so the hub can tell a skill without an id from one whose id
    // is empty text.
    json::putOptional(out, "id", id);
    out["name"] = name;
    out["description"] = description;
    out["body"] = body;
    out["files"] = library::recordList(files);
    out["clientId"] = newClientId();
    return out;
}

json::Ordered revertInput(const std::string& id, std::int64_t version) {
    json::Ordered out = json::Ordered::object();
    out["id"] = id;
    out["version"] = version;
    out["clientId"] = newClientId();
    return out;
}

// The four optional texts go out only when given; nothing here checks which of them suit the
// chosen source, so that is up to the caller.
json::Ordered importSkillInput(SkillImportSource from, const std::string& source, const Text& bot,
                               const Text& computer, const Text& fileName, const Text& id) {
    json::Ordered out = json::Ordered::object();
    // Sent as the short word from rawValue in HomeSkills.cpp, for example "github"; changing a
    // word there changes this request.
    out["from"] = rawValue(from);
    out["source"] = source;
    json::putOptional(out, "bot", bot);
    json::putOptional(out, "computer", computer);
    json::putOptional(out, "fileName", fileName);
    json::putOptional(out, "id", id);
    out["clientId"] = newClientId();
    return out;
}

// Shared by deleting a skill, deleting a connector and signing in, which differ only in the
// action's name.
json::Ordered byIdInput(const std::string& id) {
    json::Ordered out = json::Ordered::object();
    out["id"] = id;
    out["clientId"] = newClientId();
    return out;
}

// `key` names what `id` is: "skill" or "connector"; one form serves both.
json::Ordered assignInput(const char* key, const std::string& id, const std::string& bot, bool on) {
    json::Ordered out = json::Ordered::object();
    out[key] = id;
    out["bot"] = bot;
    out["on"] = on;
    out["clientId"] = newClientId();
    return out;
}

// Every project is "all" for skills and an empty list for connectors, as each action reads it.
json::Ordered setReachInput(const char* key, const std::string& id, const Reach& reach, bool projectsEmptyMeansAll) {
    json::Ordered out = json::Ordered::object();
    out[key] = id;
    // Both arms are spelled out as json::Ordered because the conditional operator needs one common
    // type for a text and a list.
    out["bots"] = reach.allBots ? json::Ordered("all") : json::Ordered(reach.bots);
    if (reach.allProjects)
        out["projects"] = projectsEmptyMeansAll ? json::Ordered::array() : json::Ordered("all");
    else
        out["projects"] = json::Ordered(reach.projects);
    // Left out when empty. With every bot chosen, "x" switched off and every project, a
    // connector's input is bots "all", projects [] and botsOff ["x"]; for a skill, projects would
    // be "all".
    if (!reach.botsOff.empty()) out["botsOff"] = json::Ordered(reach.botsOff);
    out["clientId"] = newClientId();
    return out;
}

// With no bot the key is missing, which is how a level for every bot is asked for.
json::Ordered toolLevelInput(const std::string& connector, const std::string& tool, const BotToolLevel& level,
                             const Text& bot) {
    json::Ordered out = json::Ordered::object();
    out["connector"] = connector;
    out["tool"] = tool;
    out["level"] = level.rawValue();
    json::putOptional(out, "bot", bot);
    out["clientId"] = newClientId();
    return out;
}

// A missing connector asks for the calls of all connectors. The limit is passed on as given, and
// no client id is needed for a read.
json::Ordered callsInput(const Text& connector, std::int64_t limit) {
    json::Ordered out = json::Ordered::object();
    json::putOptional(out, "connector", connector);
    out["limit"] = limit;
    return out;
}

// The older give or take, worded as the home library would say it.
Call<Said> olderSkillChange(HubAPI* api, std::string name, std::string bot, bool on) {
    // Only the chosen arm runs, so moving the same strings in both is fine. The awaitable is kept
    // in a variable and must be moved into co_await below, as it can't be copied.
    auto change = on ? giveSkill(*api, std::move(name), std::move(bot)) : takeSkill(*api, std::move(name), std::move(bot));
    auto results = co_await std::move(change);
    if (!results) co_return HomeLibraryFailure(results.error());
    co_return saidOfResults(results.value());
}

// Giving and taking exist on older hubs too, so a missing home library leads to the older action
// here instead of the refusal sendUnlessMissing gives.
Call<Said> assignSkillOrOlder(HubAPI* api, const HomeLibraryContract* contract, std::string id, std::string bot,
                              bool on) {
    if (!contract->hubHasHomeLibrary()) co_return co_await olderSkillChange(api, std::move(id), std::move(bot), on);
    json::Ordered input = assignInput("skill", id, bot, on);
    co_return co_await sendHomeAction<Said>(api, "skill.assign", std::move(input));
}

// The connector's id is used as the server name of the older tool actions; the results are folded
// the same way as for skills.
Call<Said> olderToolChange(HubAPI* api, std::string server, std::string bot, bool on) {
    auto change = on ? giveTool(*api, std::move(server), std::move(bot)) : takeTool(*api, std::move(server), std::move(bot));
    auto results = co_await std::move(change);
    if (!results) co_return HomeLibraryFailure(results.error());
    co_return saidOfResults(results.value());
}

// Mirrors assignSkillOrOlder; only the key, the action and the older fallback differ, so a change
// to one usually belongs in the other.
Call<Said> assignConnectorOrOlder(HubAPI* api, const HomeLibraryContract* contract, std::string id, std::string bot,
                                  bool on) {
    if (!contract->hubHasHomeLibrary()) co_return co_await olderToolChange(api, std::move(id), std::move(bot), on);
    json::Ordered input = assignInput("connector", id, bot, on);
    co_return co_await sendHomeAction<Said>(api, "connector.assign", std::move(input));
}

// The older action knows tools by name alone: the connector isn't sent, and the tool it gives back says
// nothing the caller asked for.
Call<Said> toolLevelOrOlder(HubAPI* api, const HomeLibraryContract* contract, std::string connector, std::string tool,
                            BotToolLevel level, Text bot) {
    if (contract->hubHasHomeLibrary()) {
        json::Ordered input = toolLevelInput(connector, tool, level, bot);
        co_return co_await sendHomeAction<Said>(api, "connector.tool", std::move(input));
    }
    // This is the older library's free function, not the class's method of the same name, which
    // would lead back here.
    auto set = co_await setToolLevel(*api, std::move(tool), std::move(level), std::move(bot));
    if (!set) co_return HomeLibraryFailure(set.error());
    // An empty Said stands for plain success: no words and not failed.
    co_return Said{};
}

Call<std::optional<SignInStart>> addConnectorNow(HubAPI* api, const HomeLibraryContract* contract,
                                                 NewConnector connector) {
    // Comes before the connector is written as JSON, so on a hub without the home library no
    // request body holding its access key is built.
    if (!contract->hubHasHomeLibrary()) co_return HomeLibraryFailure(HomeLibraryError::notYet(feature::adding));
    json::Ordered input = connector.toJson();
    auto added = co_await sendHomeAction<HomeLibrarySource::Added>(api, "connector.add", std::move(input));
    // The error is already a HomeLibraryFailure from sendHomeAction, so it goes on without a
    // second wrapping.
    if (!added) co_return added.error();
    // An empty value here is still success: the hub took the connector and gave no readable place
    // to sign in.
    co_return std::move(added.value().signIn);
}

// Unwraps the reply's one field, so callers get the list itself and never see CallsReply.
Call<std::vector<ConnectorCall>> recentCalls(HubAPI* api, const HomeLibraryContract* contract, Text connector,
                                             std::int64_t limit) {
    if (!contract->hubHasHomeLibrary()) co_return HomeLibraryFailure(HomeLibraryError::notYet(feature::recentCalls));
    json::Ordered input = callsInput(connector, limit);
    auto reply = co_await sendHomeAction<HomeLibrarySource::CallsReply>(api, "connector.calls", std::move(input));
    if (!reply) co_return reply.error();
    co_return std::move(reply.value().calls);
}

// The home library's list, unless the hub was learned to lack it within the last minute; none when the
// older library is to answer. Only a hub's "not on the list" teaches that it lacks it.
template <class T>
asio::awaitable<std::optional<platform::Result<T, HomeLibraryFailure>>> askHomeList(HubAPI* api,
                                                                                   HomeLibraryContract* contract,
                                                                                   std::string action) {
    using Answer = platform::Result<T, HomeLibraryFailure>;
    // No request is made while the lack is still fresh; the empty optional sends the caller
    // straight to the older library.
    if (!contract->worthAsking()) co_return std::nullopt;
    // The lists take no arguments, so the input is an empty object.
    auto reply = co_await api->actionAs<T>(std::move(action), json::Ordered::object());
    if (reply) {
        // Learned from a good reply only, which also lifts an earlier verdict that the home
        // library is missing.
        contract->learn(true);
        co_return Answer(std::move(reply).value());
    }
    // Any other error is itself the answer, and the contract stays as it was. A broken connection,
    // say, must not pass for an older hub and switch later changes to the older actions.
    if (!hubLacksMethod(reply.error())) co_return Answer(HomeLibraryFailure(reply.error()));
    contract->learn(false);
    co_return std::nullopt;
}

// Three ways out: the home list, its failure, or the older list converted by homeSkills. A failure
// of the home list is returned as it is; the older library is asked only when askHomeList gives no
// answer.
Call<HomeSkills> skillsOrOlder(HubAPI* api, HomeLibraryContract* contract) {
    auto home = co_await askHomeList<HomeSkills>(api, contract, "library.skills");
    if (home) co_return std::move(*home);
    auto older = co_await skillsLibrary(*api);
    if (!older) co_return HomeLibraryFailure(older.error());
    co_return homeSkills(older.value());
}

// Follows the same three ways as skillsOrOlder, with the tools library as the fallback.
Call<HomeConnectors> connectorsOrOlder(HubAPI* api, HomeLibraryContract* contract) {
    auto home = co_await askHomeList<HomeConnectors>(api, contract, "library.connectors");
    if (home) co_return std::move(*home);
    auto older = co_await toolsLibrary(*api);
    if (!older) co_return HomeLibraryFailure(older.error());
    co_return homeConnectors(older.value());
}

}  // namespace

Said Said::read(const json::Val& v) {
    if (v.isArray()) {
        try {
            // The list is decoded as a whole, so one entry that doesn't decode discards the words
            // of the others as well.
            const auto results = v.as<std::vector<SkillResult>>();
            // Returned early so that no answers give no detail, rather than whatever words would
            // make of an empty list.
            if (results.empty()) return Said{};
            return saidOfResults(results);
        } catch (const json::DecodeFailure&) {
            return Said{};
        }
    }
    if (!v.isObject()) return Said{};
    const json::Obj o = v.object();
    auto state = o.find("state");
    // The comparison is exact: "failed" counts, while "Failed", a number or a missing state
    // doesn't.
    const bool failed = state && state->isString() && (state->stringView() == "failed" || state->stringView() == "unknown");
    return Said{o.lenient<std::string>("detail"), failed};
}

// Takes any JSON value, not just an object, so that a reply of another shape still counts as a
// connector added without a sign-in.
HomeLibrarySource::Added HomeLibrarySource::Added::read(const json::Val& v) {
    if (!v.isObject()) return Added{};
    return Added{v.object().lenientWith<SignInStart>("signIn", [](const json::Obj& o) { return SignInStart::read(o); })};
}

// Unlike Said and Added this is strict: without "calls" the read fails, so a malformed reply can't
// look like an empty history.
HomeLibrarySource::CallsReply HomeLibrarySource::CallsReply::read(const json::Obj& o) {
    return CallsReply{o.required<std::vector<ConnectorCall>>("calls")};
}

// The api and contract pointers are handed to the coroutine, not this object, so the awaitable
// doesn't need the HomeLibrarySource itself to stay alive.
Call<HomeSkills> HomeLibrarySource::skills() { return skillsOrOlder(api_, contract_); }

Call<HomeConnectors> HomeLibrarySource::connectors() { return connectorsOrOlder(api_, contract_); }

Call<SkillBody> HomeLibrarySource::skillBody(std::string id, std::optional<std::int64_t> version) {
    // The input is built at once, before the coroutine starts; the arguments are only needed until
    // this call returns.
    return sendUnlessMissing<SkillBody>(api_, contract_, feature::editing, "skill.get", getSkillInput(id, version));
}

Call<Said> HomeLibrarySource::saveSkill(Text id, std::string name, std::string description, std::string body,
                                        std::vector<SkillBody::File> files) {
    return sendUnlessMissing<Said>(api_, contract_, feature::saving, "skill.save",
                                   saveSkillInput(id, name, description, body, files));
}

Call<Said> HomeLibrarySource::revertSkill(std::string id, std::int64_t version) {
    return sendUnlessMissing<Said>(api_, contract_, feature::reverting, "skill.revert", revertInput(id, version));
}

Call<Said> HomeLibrarySource::importSkill(SkillImportSource from, std::string source, Text bot, Text computer,
                                          Text fileName, Text id) {
    return sendUnlessMissing<Said>(api_, contract_, feature::importing, "skill.import",
                                   importSkillInput(from, source, bot, computer, fileName, id));
}

Call<Said> HomeLibrarySource::deleteSkill(std::string id) {
    return sendUnlessMissing<Said>(api_, contract_, feature::deleting, "skill.delete", byIdInput(id));
}

Call<Said> HomeLibrarySource::assignSkill(std::string id, std::string bot, bool on) {
    return assignSkillOrOlder(api_, contract_, std::move(id), std::move(bot), on);
}

// The last argument, false, sends every project as "all"; setConnectorReach passes true for the
// empty list its action expects.
Call<Said> HomeLibrarySource::setSkillReach(std::string id, Reach reach) {
    return sendUnlessMissing<Said>(api_, contract_, feature::skillReach, "skill.reach",
                                   setReachInput("skill", id, reach, false));
}

// Shares the input form of assignSkill but names another action, and has no older counterpart, so
// it is refused where assignSkill would still work.
Call<Said> HomeLibrarySource::setAlsoInApp(std::string id, std::string bot, bool on) {
    return sendUnlessMissing<Said>(api_, contract_, feature::alsoInApp, "skill.native", assignInput("skill", id, bot, on));
}

}  // namespace velto::kit

namespace velto::kit {

Call<std::optional<SignInStart>> HomeLibrarySource::addConnector(NewConnector connector) {
    return addConnectorNow(api_, contract_, std::move(connector));
}

// Here the sign-in start is the whole reply and must be readable, whereas addConnector treats it
// as optional.
Call<SignInStart> HomeLibrarySource::signIn(std::string id) {
    return sendUnlessMissing<SignInStart>(api_, contract_, feature::signingIn, "connector.signin", byIdInput(id));
}

Call<Said> HomeLibrarySource::assignConnector(std::string id, std::string bot, bool on) {
    return assignConnectorOrOlder(api_, contract_, std::move(id), std::move(bot), on);
}

Call<Said> HomeLibrarySource::setConnectorReach(std::string id, Reach reach) {
    return sendUnlessMissing<Said>(api_, contract_, feature::connectorReach, "connector.reach",
                                   setReachInput("connector", id, reach, true));
}

// Arguments are moved into the coroutine's own parameters, since this function returns before any
// of them is used.
Call<Said> HomeLibrarySource::setToolLevel(std::string connector, std::string tool, BotToolLevel level, Text bot) {
    return toolLevelOrOlder(api_, contract_, std::move(connector), std::move(tool), std::move(level), std::move(bot));
}

Call<std::vector<ConnectorCall>> HomeLibrarySource::calls(Text connector, std::int64_t limit) {
    return recentCalls(api_, contract_, std::move(connector), limit);
}

Call<Said> HomeLibrarySource::deleteConnector(std::string id) {
    return sendUnlessMissing<Said>(api_, contract_, feature::removing, "connector.delete", byIdInput(id));
}

}  // namespace velto::kit
