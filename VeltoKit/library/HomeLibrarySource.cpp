#include "VeltoKit/library/HomeLibrarySource.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/library/SkillsLibrary.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using Said = HomeLibrarySource::Said;
using Text = HomeLibrarySource::Text;
template <class T>
using Call = HomeLibrarySource::Call<T>;

std::string newClientId() { return platform::Uuid::random().text(); }

// The operations' feature words while the hub lacks the home library.
namespace feature {
constexpr const char* editing = "Editing a skill";
constexpr const char* saving = "Saving a skill";
constexpr const char* reverting = "Going back to an earlier version";
constexpr const char* importing = "Importing a skill";
constexpr const char* deleting = "Deleting a skill";
constexpr const char* skillReach = "Choosing who gets a skill";
constexpr const char* alsoInApp = "Adding a skill to the bot's own app";
}  // namespace feature

// Sends one action of the home library and reads its reply; failures pass on as they came.
template <class T>
Call<T> sendHomeAction(HubAPI* api, std::string name, json::Ordered input) {
    auto reply = co_await api->actionAs<T>(std::move(name), std::move(input));
    if (!reply) co_return HomeLibraryFailure(reply.error());
    co_return std::move(reply).value();
}

// The same, unless the hub is known to lack the home library: then nothing is sent.
template <class T>
Call<T> sendUnlessMissing(HubAPI* api, const HomeLibraryContract* contract, const char* feature, std::string name,
                          json::Ordered input) {
    if (!contract->hubHasHomeLibrary()) co_return HomeLibraryFailure(HomeLibraryError::notYet(feature));
    co_return co_await sendHomeAction<T>(api, std::move(name), std::move(input));
}

Said saidOfResults(const std::vector<SkillResult>& results) {
    return Said{SkillResult::words(results), SkillResult::anyFailed(results)};
}

// The inputs, each written in its fields' order; optional fields only when present.

json::Ordered getSkillInput(const std::string& id, const std::optional<std::int64_t>& version) {
    json::Ordered out = json::Ordered::object();
    out["id"] = id;
    json::putOptional(out, "version", version);
    return out;
}

json::Ordered saveSkillInput(const Text& id, const std::string& name, const std::string& description,
                             const std::string& body, const std::vector<SkillBody::File>& files) {
    json::Ordered out = json::Ordered::object();
    json::putOptional(out, "id", id);
    out["name"] = name;
    out["description"] = description;
    out["body"] = body;
    json::Ordered fileList = json::Ordered::array();
    for (const auto& f : files) fileList.push_back(f.toJson());
    out["files"] = std::move(fileList);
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

json::Ordered importSkillInput(SkillImportSource from, const std::string& source, const Text& bot,
                               const Text& computer, const Text& fileName, const Text& id) {
    json::Ordered out = json::Ordered::object();
    out["from"] = rawValue(from);
    out["source"] = source;
    json::putOptional(out, "bot", bot);
    json::putOptional(out, "computer", computer);
    json::putOptional(out, "fileName", fileName);
    json::putOptional(out, "id", id);
    out["clientId"] = newClientId();
    return out;
}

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

json::Ordered idList(const std::vector<std::string>& texts) {
    json::Ordered out = json::Ordered::array();
    for (const auto& t : texts) out.push_back(t);
    return out;
}

// Every project is "all" for skills and an empty list for connectors, as each action reads it.
json::Ordered setReachInput(const char* key, const std::string& id, const Reach& reach, bool projectsEmptyMeansAll) {
    json::Ordered out = json::Ordered::object();
    out[key] = id;
    out["bots"] = reach.allBots ? json::Ordered("all") : idList(reach.bots);
    if (reach.allProjects)
        out["projects"] = projectsEmptyMeansAll ? json::Ordered::array() : json::Ordered("all");
    else
        out["projects"] = idList(reach.projects);
    if (!reach.botsOff.empty()) out["botsOff"] = idList(reach.botsOff);
    out["clientId"] = newClientId();
    return out;
}

// The older give or take, worded as the home library would say it.
Call<Said> olderSkillChange(HubAPI* api, std::string name, std::string bot, bool on) {
    auto change = on ? giveSkill(*api, std::move(name), std::move(bot)) : takeSkill(*api, std::move(name), std::move(bot));
    auto results = co_await std::move(change);
    if (!results) co_return HomeLibraryFailure(results.error());
    co_return saidOfResults(results.value());
}

Call<Said> assignSkillOrOlder(HubAPI* api, const HomeLibraryContract* contract, std::string id, std::string bot,
                              bool on) {
    if (!contract->hubHasHomeLibrary()) co_return co_await olderSkillChange(api, std::move(id), std::move(bot), on);
    json::Ordered input = assignInput("skill", id, bot, on);
    co_return co_await sendHomeAction<Said>(api, "skill.assign", std::move(input));
}

}  // namespace

Said Said::read(const json::Val& v) {
    if (v.isArray()) {
        try {
            const auto results = v.as<std::vector<SkillResult>>();
            if (results.empty()) return Said{};
            return saidOfResults(results);
        } catch (const json::DecodeFailure&) {
            return Said{};
        }
    }
    if (!v.isObject()) return Said{};
    const json::Obj o = v.object();
    auto state = o.find("state");
    const bool failed = state && state->isString() && (state->stringView() == "failed" || state->stringView() == "unknown");
    return Said{o.lenient<std::string>("detail"), failed};
}

Call<SkillBody> HomeLibrarySource::skillBody(std::string id, std::optional<std::int64_t> version) {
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

Call<Said> HomeLibrarySource::setSkillReach(std::string id, Reach reach) {
    return sendUnlessMissing<Said>(api_, contract_, feature::skillReach, "skill.reach",
                                   setReachInput("skill", id, reach, false));
}

Call<Said> HomeLibrarySource::setAlsoInApp(std::string id, std::string bot, bool on) {
    return sendUnlessMissing<Said>(api_, contract_, feature::alsoInApp, "skill.native", assignInput("skill", id, bot, on));
}

}  // namespace velto::kit
