#include "VeltoKit/library/HomeLibrarySource.h"

#include <functional>

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using namespace std::chrono_literals;
using Said = HomeLibrarySource::Said;
using ::velto::test::runToEnd;

// The recorded input as text, its client id checked to be a fresh UUID's text and then written as "ID".
std::string wire(const ::velto::test::RecordingHub::Call& call) {
    json::Ordered input = call.input;
    if (input.contains("clientId")) {
        const auto id = input["clientId"].get<std::string>();
        const auto parsed = platform::Uuid::parse(id);
        EXPECT_TRUE(parsed && parsed->text() == id) << id;
        input["clientId"] = "ID";
    }
    return json::text(input);
}

Reach reachOf(bool allBots, std::vector<std::string> bots, std::vector<std::string> botsOff, bool allProjects,
              std::vector<std::string> projects) {
    return Reach{allBots, std::move(bots), std::move(botsOff), allProjects, std::move(projects)};
}

HomeLibraryFailure hubFailure(HubError error) { return HubFailure(std::move(error)); }

struct HomeLibrarySourceTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    HomeLibraryContract contract{[this] { return clock.now(); }};
    ::velto::test::RecordingHub hub;
    HomeLibrarySource source{hub, contract};
};

using SourceCall = std::function<void(HomeLibrarySource&)>;
template <class T>
void ignore(const platform::Result<T, HomeLibraryFailure>&) {}

TEST_F(HomeLibrarySourceTest, SkillActionsOnTheWire) {
    struct Case {
        const char* action;
        SourceCall run;
        const char* input;
    };
    const Reach everyone = reachOf(true, {}, {}, true, {});
    const Case cases[] = {
        {"skill.get", [](auto& s) { ignore(runToEnd(s.skillBody("s1"))); }, R"({"id":"s1"})"},
        {"skill.get", [](auto& s) { ignore(runToEnd(s.skillBody("s1", 3))); }, R"({"id":"s1","version":3})"},
        {"skill.save",
         [](auto& s) {
             ignore(runToEnd(s.saveSkill(std::nullopt, "pdf", "Reads PDFs", "# PDF", {{"notes.md", "hi", std::nullopt}})));
         },
         R"({"name":"pdf","description":"Reads PDFs","body":"# PDF","files":[{"path":"notes.md","text":"hi"}],"clientId":"ID"})"},
        {"skill.save", [](auto& s) { ignore(runToEnd(s.saveSkill("s1", "pdf", "", "", {}))); },
         R"({"id":"s1","name":"pdf","description":"","body":"","files":[],"clientId":"ID"})"},
        {"skill.revert", [](auto& s) { ignore(runToEnd(s.revertSkill("s1", 2))); },
         R"({"id":"s1","version":2,"clientId":"ID"})"},
        {"skill.import",
         [](auto& s) { ignore(runToEnd(s.importSkill(SkillImportSource::url, "https://example.com/pdf.zip"))); },
         R"({"from":"url","source":"https://example.com/pdf.zip","clientId":"ID"})"},
        {"skill.import",
         [](auto& s) {
             ignore(runToEnd(s.importSkill(SkillImportSource::bot, "pdf", "claude", "studio", "SKILL.md", "s1")));
         },
         R"({"from":"bot","source":"pdf","bot":"claude","computer":"studio","fileName":"SKILL.md","id":"s1","clientId":"ID"})"},
        {"skill.delete", [](auto& s) { ignore(runToEnd(s.deleteSkill("s1"))); }, R"({"id":"s1","clientId":"ID"})"},
        {"skill.assign", [](auto& s) { ignore(runToEnd(s.assignSkill("s1", "claude", true))); },
         R"({"skill":"s1","bot":"claude","on":true,"clientId":"ID"})"},
        {"skill.native", [](auto& s) { ignore(runToEnd(s.setAlsoInApp("s1", "codex", false))); },
         R"({"skill":"s1","bot":"codex","on":false,"clientId":"ID"})"},
        {"skill.reach", [everyone](auto& s) { ignore(runToEnd(s.setSkillReach("s1", everyone))); },
         R"({"skill":"s1","bots":"all","projects":"all","clientId":"ID"})"},
        {"skill.reach",
         [](auto& s) { ignore(runToEnd(s.setSkillReach("s1", reachOf(true, {}, {"b2"}, false, {"p1", "p2"})))); },
         R"({"skill":"s1","bots":"all","projects":["p1","p2"],"botsOff":["b2"],"clientId":"ID"})"},
        {"skill.reach", [](auto& s) { ignore(runToEnd(s.setSkillReach("s1", reachOf(false, {"b1"}, {}, true, {})))); },
         R"({"skill":"s1","bots":["b1"],"projects":"all","clientId":"ID"})"},
    };
    for (const auto& c : cases) {
        hub.calls.clear();
        hub.reply(c.action, "{}");
        c.run(source);
        ASSERT_EQ(hub.calls.size(), 1u) << c.input;
        EXPECT_EQ(hub.calls[0].name, c.action);
        EXPECT_EQ(wire(hub.calls[0]), c.input);
        EXPECT_FALSE(hub.calls[0].timeout) << c.action << " keeps the hub client's own limit";
    }
}

TEST_F(HomeLibrarySourceTest, EveryChangeIsANewRequest) {
    hub.reply("skill.delete", "{}");
    ignore(runToEnd(source.deleteSkill("s1")));
    ignore(runToEnd(source.deleteSkill("s1")));
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_NE(hub.calls[0].input["clientId"], hub.calls[1].input["clientId"]);
}

TEST(HomeLibrarySaid, ReadsWhateverTheHubSays) {
    struct Case {
        const char* reply;
        Said said;
    };
    const Case cases[] = {
        {R"({"state":"failed"})", {std::nullopt, true}},
        {R"({"state":"unknown","detail":"No answer from studio"})", {"No answer from studio", true}},
        {R"({"state":"done","detail":"Saved."})", {"Saved.", false}},
        {R"({"state":"FAILED"})", {std::nullopt, false}},
        {R"({"state":null,"detail":null})", {std::nullopt, false}},
        {R"({"state":1,"detail":3})", {std::nullopt, false}},
        {R"([])", {std::nullopt, false}},
        {R"([{"computer":"studio","state":"failed","detail":"Disk full"}])", {"Disk full", true}},
        {R"([{"computer":"studio","state":"done","detail":"ok"},{"computer":"mini","state":"done","detail":"ok"}])",
         {"studio: ok mini: ok", false}},
        {R"([{"computer":"studio"}])", {std::nullopt, false}},
        {R"("failed")", {std::nullopt, false}},
        {R"(12)", {std::nullopt, false}},
        {R"(null)", {std::nullopt, false}},
    };
    for (const auto& c : cases) {
        auto said = json::decode<Said>(c.reply);
        ASSERT_TRUE(said) << c.reply;
        EXPECT_EQ(*said, c.said) << c.reply;
    }
}

TEST_F(HomeLibrarySourceTest, EveryChangeGivesWhatTheHubSaid) {
    const std::string failed = R"({"state":"failed","detail":"Studio is off"})";
    const std::pair<const char*, std::function<platform::Result<Said, HomeLibraryFailure>()>> changes[] = {
        {"skill.save", [&] { return runToEnd(source.saveSkill(std::nullopt, "pdf", "", "", {})); }},
        {"skill.revert", [&] { return runToEnd(source.revertSkill("s1", 1)); }},
        {"skill.import", [&] { return runToEnd(source.importSkill(SkillImportSource::zip, "/tmp/pdf.zip")); }},
        {"skill.delete", [&] { return runToEnd(source.deleteSkill("s1")); }},
        {"skill.assign", [&] { return runToEnd(source.assignSkill("s1", "claude", true)); }},
        {"skill.reach", [&] { return runToEnd(source.setSkillReach("s1", Reach{})); }},
        {"skill.native", [&] { return runToEnd(source.setAlsoInApp("s1", "claude", true)); }},
    };
    for (const auto& [action, run] : changes) {
        hub.reply(action, failed);
        auto said = run();
        ASSERT_TRUE(said) << action;
        EXPECT_EQ(*said, (Said{"Studio is off", true})) << action;
    }
}

TEST_F(HomeLibrarySourceTest, FailuresPassOnAndTeachNothing) {
    auto save = runToEnd(source.saveSkill(std::nullopt, "pdf", "", "", {}));
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error(), hubFailure(HubError::server("skill.save is not on the list.")))
        << "before any list call an older hub's own refusal comes back, not notYet";
    EXPECT_TRUE(contract.hubHasHomeLibrary()) << "only the list calls learn";

    hub.fail("skill.assign", HubError::failing("Hub trouble"));
    auto assign = runToEnd(source.assignSkill("s1", "claude", true));
    ASSERT_FALSE(assign);
    EXPECT_EQ(assign.error(), hubFailure(HubError::failing("Hub trouble")));

    hub.reply("skill.get", R"({"body":3})");
    auto body = runToEnd(source.skillBody("s1"));
    ASSERT_FALSE(body);
    ASSERT_TRUE(std::holds_alternative<HubFailure>(body.error()));
    EXPECT_TRUE(std::holds_alternative<json::DecodeError>(std::get<HubFailure>(body.error())));
    EXPECT_TRUE(contract.hubHasHomeLibrary());
}

TEST_F(HomeLibrarySourceTest, WithoutTheHomeLibraryNothingIsSent) {
    contract.learn(false);
    const std::pair<const char*, std::function<HomeLibraryFailure()>> refused[] = {
        {"Editing a skill", [&] { return runToEnd(source.skillBody("s1")).error(); }},
        {"Saving a skill", [&] { return runToEnd(source.saveSkill(std::nullopt, "pdf", "", "", {})).error(); }},
        {"Going back to an earlier version", [&] { return runToEnd(source.revertSkill("s1", 1)).error(); }},
        {"Importing a skill",
         [&] { return runToEnd(source.importSkill(SkillImportSource::github, "me/skills")).error(); }},
        {"Deleting a skill", [&] { return runToEnd(source.deleteSkill("s1")).error(); }},
        {"Choosing who gets a skill", [&] { return runToEnd(source.setSkillReach("s1", Reach{})).error(); }},
        {"Adding a skill to the bot's own app",
         [&] { return runToEnd(source.setAlsoInApp("s1", "claude", true)).error(); }},
    };
    for (const auto& [words, run] : refused) EXPECT_EQ(run(), HomeLibraryFailure(HomeLibraryError::notYet(words)));
    EXPECT_TRUE(hub.calls.empty());
}

TEST_F(HomeLibrarySourceTest, OlderGiveAndTakeOfASkill) {
    contract.learn(false);
    hub.reply("skill.give", R"([{"computer":"studio","state":"done","detail":"Added."}])");
    hub.reply("skill.take", "[]");

    auto given = runToEnd(source.assignSkill("pdf", "claude", true));
    ASSERT_TRUE(given);
    EXPECT_EQ(*given, (Said{"Added.", false}));
    auto taken = runToEnd(source.assignSkill("pdf", "claude", false));
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, (Said{"", false})) << "no answers are an empty text here, not none";
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_EQ(hub.calls[0].name, "skill.give");
    EXPECT_EQ(wire(hub.calls[0]), R"({"name":"pdf","bot":"claude","clientId":"ID"})");
    EXPECT_EQ(hub.calls[1].name, "skill.take");

    hub.fail("skill.take", HubError::unreachable());
    auto failed = runToEnd(source.assignSkill("pdf", "claude", false));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), hubFailure(HubError::unreachable()));
    EXPECT_FALSE(contract.hubHasHomeLibrary());
}

}  // namespace
}  // namespace velto::kit
