/*
 * Drives a HomeLibrarySource against a recording hub and checks what it sends, how it reads the
 * replies and when it turns to the older libraries. Hub, contract and source are joined for the
 * length of a test: a list call can teach the contract that the hub lacks the home library, and
 * later calls then use an older action or are refused without sending anything. Replies must be
 * set before the call they are for, because an action without one is refused with the words of an
 * older hub. Each call goes through runToEnd, which hands back its finished result.
 */
#include "VeltoKit/library/HomeLibrarySource.h"

#include <functional>

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/library/OlderLibraries.h"
#include "VeltoKit/library/SkillsLibrary.h"
#include "VeltoKit/library/ToolsLibrary.h"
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
    // Works on a copy, so the recorded call keeps its real id for tests that compare ids. An input
    // without a client id is left as it is, so the expected texts also show which actions carry
    // one: skill.get and connector.calls, which only read, don't.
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

// Wraps the error in both layers, first as a HubFailure and then as a HomeLibraryFailure, so that
// it can be compared directly with what a call returns.
HomeLibraryFailure hubFailure(HubError error) { return HubFailure(std::move(error)); }

// The source works with the same hub and contract that the test holds, so replies set or lessons
// learned after it is built still reach it. They are declared before it because it is built from
// them. The contract is the fixture's own and not the shared one, so nothing learned in one test
// carries over to the next.
struct HomeLibrarySourceTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    HomeLibraryContract contract{[this] { return clock.now(); }};
    ::velto::test::RecordingHub hub;
    HomeLibrarySource source{hub, contract};
};

using SourceCall = std::function<void(HomeLibrarySource&)>;
// Drops the result on purpose: the wire tests answer every action with "{}", which some calls,
// such as the list of recent calls, can't read. What was sent is recorded either way.
template <class T>
void ignore(const platform::Result<T, HomeLibraryFailure>&) {}

// A call and the one hub action it must send, with its input to the byte.
struct WireCase {
    const char* action;
    SourceCall run;
    const char* input;
};

void expectOnTheWire(::velto::test::RecordingHub& hub, HomeLibrarySource& source, const std::vector<WireCase>& cases) {
    for (const auto& c : cases) {
        // Cleared for each case so that the count below proves one call sends exactly one action.
        // The count is an ASSERT because the checks after it index into the list.
        hub.calls.clear();
        hub.reply(c.action, "{}");
        c.run(source);
        ASSERT_EQ(hub.calls.size(), 1u) << c.input;
        EXPECT_EQ(hub.calls[0].name, c.action);
        EXPECT_EQ(wire(hub.calls[0]), c.input);
        EXPECT_FALSE(hub.calls[0].timeout) << c.action << " keeps the hub client's own limit";
    }
}

// Arguments that aren't given get no key: a version, a bot or a file's third field shows up only
// when it has a value, while empty texts and an empty file list are still sent. A reach to
// everyone is sent as the word "all" for both bots and projects, and botsOff is added only when it
// has entries.
TEST_F(HomeLibrarySourceTest, SkillActionsOnTheWire) {
    const Reach everyone = reachOf(true, {}, {}, true, {});
    const std::vector<WireCase> cases = {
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
    expectOnTheWire(hub, source, cases);
}

// The client id is made inside each call, so two equal deletes are two requests. The raw inputs
// are compared here because wire() would turn both ids into "ID".
TEST_F(HomeLibrarySourceTest, EveryChangeIsANewRequest) {
    hub.reply("skill.delete", "{}");
    ignore(runToEnd(source.deleteSkill("s1")));
    ignore(runToEnd(source.deleteSkill("s1")));
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_NE(hub.calls[0].input["clientId"], hub.calls[1].input["clientId"]);
}

// Reading doesn't fail for any of these replies: a shape or type that can't be used just leaves
// the text out and the failure flag unset. An object is a single answer, and a list holds one
// answer for each computer.
TEST(HomeLibrarySaid, ReadsWhateverTheHubSays) {
    struct Case {
        const char* reply;
        Said said;
    };
    // Both "failed" and "unknown" count as failure, in exactly this spelling, so "FAILED" doesn't.
    // A list with one answer gives its detail alone, as in "Disk full". With two, each detail gets
    // its computer's name in front and they are joined by a space: "studio: ok mini: ok".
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

// A change that the hub reports as failed is still a successful result: the failure is in the
// Said, and the result's error is kept for calls that got no usable answer. Callers have to check
// both. Adding a connector and signing in aren't in the table because they return a sign-in start
// instead.
TEST_F(HomeLibrarySourceTest, EveryChangeGivesWhatTheHubSaid) {
    const std::string failed = R"({"state":"failed","detail":"Studio is off"})";
    // Each call is wrapped in a function so that it runs only after the loop has set the reply for
    // its action.
    const std::pair<const char*, std::function<platform::Result<Said, HomeLibraryFailure>()>> changes[] = {
        {"skill.save", [&] { return runToEnd(source.saveSkill(std::nullopt, "pdf", "", "", {})); }},
        {"skill.revert", [&] { return runToEnd(source.revertSkill("s1", 1)); }},
        {"skill.import", [&] { return runToEnd(source.importSkill(SkillImportSource::zip, "/tmp/pdf.zip")); }},
        {"skill.delete", [&] { return runToEnd(source.deleteSkill("s1")); }},
        {"skill.assign", [&] { return runToEnd(source.assignSkill("s1", "claude", true)); }},
        {"skill.reach", [&] { return runToEnd(source.setSkillReach("s1", Reach{})); }},
        {"skill.native", [&] { return runToEnd(source.setAlsoInApp("s1", "claude", true)); }},
        {"connector.assign", [&] { return runToEnd(source.assignConnector("c1", "claude", false)); }},
        {"connector.reach", [&] { return runToEnd(source.setConnectorReach("c1", Reach{})); }},
        {"connector.tool", [&] { return runToEnd(source.setToolLevel("c1", "docs/search", BotToolLevel::off())); }},
        {"connector.delete", [&] { return runToEnd(source.deleteConnector("c1")); }},
    };
    for (const auto& [action, run] : changes) {
        hub.reply(action, failed);
        auto said = run();
        ASSERT_TRUE(said) << action;
        EXPECT_EQ(*said, (Said{"Studio is off", true})) << action;
    }
}

TEST_F(HomeLibrarySourceTest, FailuresPassOnAndTeachNothing) {
    // No reply is set for skill.save, so the hub refuses it as an older one would. The contract
    // still holds its starting "yes", so the call is sent and its error comes back unchanged.
    auto save = runToEnd(source.saveSkill(std::nullopt, "pdf", "", "", {}));
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error(), hubFailure(HubError::server("skill.save is not on the list.")))
        << "before any list call an older hub's own refusal comes back, not notYet";
    EXPECT_TRUE(contract.hubHasHomeLibrary()) << "only the list calls learn";

    hub.fail("skill.assign", HubError::failing("Hub trouble"));
    auto assign = runToEnd(source.assignSkill("s1", "claude", true));
    ASSERT_FALSE(assign);
    EXPECT_EQ(assign.error(), hubFailure(HubError::failing("Hub trouble")));

    // The reply arrives but its body has the wrong type. Such a decoding error travels inside
    // HubFailure, next to the hub's own errors, which is why two variants are opened below.
    hub.reply("skill.get", R"({"body":3})");
    auto body = runToEnd(source.skillBody("s1"));
    ASSERT_FALSE(body);
    ASSERT_TRUE(std::holds_alternative<HubFailure>(body.error()));
    EXPECT_TRUE(std::holds_alternative<json::DecodeError>(std::get<HubFailure>(body.error())));
    EXPECT_TRUE(contract.hubHasHomeLibrary());
}

TEST_F(HomeLibrarySourceTest, WithoutTheHomeLibraryNothingIsSent) {
    contract.learn(false);
    // Each call is refused with its own words before it reaches the hub. Assigning a skill,
    // assigning a connector and setting a tool's level are not in this table: they have older
    // actions to use instead, which the tests on older hubs cover.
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
        {"Adding a connector",
         [&] { return runToEnd(source.addConnector(NewConnector(ConnectorKind::local, "Files"))).error(); }},
        {"Signing in", [&] { return runToEnd(source.signIn("c1")).error(); }},
        {"Choosing who gets a connector", [&] { return runToEnd(source.setConnectorReach("c1", Reach{})).error(); }},
        {"The list of recent calls", [&] { return runToEnd(source.calls(std::nullopt, 20)).error(); }},
        {"Removing a connector", [&] { return runToEnd(source.deleteConnector("c1")).error(); }},
    };
    for (const auto& [words, run] : refused) EXPECT_EQ(run(), HomeLibraryFailure(HomeLibraryError::notYet(words)));
    EXPECT_TRUE(hub.calls.empty());
}

// With the home library known to be missing, one call maps to two older actions: `on` true sends
// skill.give and false sends skill.take. The choice is in the action's name, so the input has no
// "on", and what the call takes as the skill's id is sent as "name".
TEST_F(HomeLibrarySourceTest, OlderGiveAndTakeOfASkill) {
    contract.learn(false);
    hub.reply("skill.give", R"([{"computer":"studio","state":"done","detail":"Added."}])");
    hub.reply("skill.take", "[]");

    auto given = runToEnd(source.assignSkill("pdf", "claude", true));
    ASSERT_TRUE(given);
    EXPECT_EQ(*given, (Said{"Added.", false}));
    auto taken = runToEnd(source.assignSkill("pdf", "claude", false));
    ASSERT_TRUE(taken);
    // An empty list gives no text when a Said is read from JSON, but an empty text on this older
    // road, so a caller can't take a present text to mean that there is something to show.
    EXPECT_EQ(*taken, (Said{"", false})) << "no answers are an empty text here, not none";
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_EQ(hub.calls[0].name, "skill.give");
    EXPECT_EQ(wire(hub.calls[0]), R"({"name":"pdf","bot":"claude","clientId":"ID"})");
    EXPECT_EQ(hub.calls[1].name, "skill.take");

    // A failure on the older road comes back as it is, and the contract keeps its "no".
    hub.fail("skill.take", HubError::unreachable());
    auto failed = runToEnd(source.assignSkill("pdf", "claude", false));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), hubFailure(HubError::unreachable()));
    EXPECT_FALSE(contract.hubHasHomeLibrary());
}

// A connector's reach to every project is sent as an empty list, where a skill's is sent as "all";
// reading a connector treats no projects as every project, so the two agree. A tool's level goes
// out as its own text, even the unknown "Allow", and a bot is named only when the level is for
// that bot alone.
TEST_F(HomeLibrarySourceTest, ConnectorActionsOnTheWire) {
    const std::vector<WireCase> cases = {
        {"connector.signin", [](auto& s) { ignore(runToEnd(s.signIn("c1"))); }, R"({"id":"c1","clientId":"ID"})"},
        {"connector.assign", [](auto& s) { ignore(runToEnd(s.assignConnector("c1", "claude", true))); },
         R"({"connector":"c1","bot":"claude","on":true,"clientId":"ID"})"},
        {"connector.reach", [](auto& s) { ignore(runToEnd(s.setConnectorReach("c1", reachOf(true, {}, {}, true, {})))); },
         R"({"connector":"c1","bots":"all","projects":[],"clientId":"ID"})"},
        {"connector.reach",
         [](auto& s) { ignore(runToEnd(s.setConnectorReach("c1", reachOf(true, {}, {"b2"}, true, {})))); },
         R"({"connector":"c1","bots":"all","projects":[],"botsOff":["b2"],"clientId":"ID"})"},
        {"connector.reach",
         [](auto& s) { ignore(runToEnd(s.setConnectorReach("c1", reachOf(false, {"b1"}, {}, false, {"p1"})))); },
         R"({"connector":"c1","bots":["b1"],"projects":["p1"],"clientId":"ID"})"},
        {"connector.tool",
         [](auto& s) { ignore(runToEnd(s.setToolLevel("c1", "docs/search", BotToolLevel::unknown("Allow")))); },
         R"({"connector":"c1","tool":"docs/search","level":"Allow","clientId":"ID"})"},
        {"connector.tool",
         [](auto& s) { ignore(runToEnd(s.setToolLevel("c1", "docs/search", BotToolLevel::off(), "claude"))); },
         R"({"connector":"c1","tool":"docs/search","level":"off","bot":"claude","clientId":"ID"})"},
        {"connector.calls", [](auto& s) { ignore(runToEnd(s.calls(std::nullopt, 20))); }, R"({"limit":20})"},
        {"connector.calls", [](auto& s) { ignore(runToEnd(s.calls("c1", 5))); }, R"({"connector":"c1","limit":5})"},
        {"connector.delete", [](auto& s) { ignore(runToEnd(s.deleteConnector("c1"))); }, R"({"id":"c1","clientId":"ID"})"},
    };
    expectOnTheWire(hub, source, cases);
}

TEST_F(HomeLibrarySourceTest, AddingAConnector) {
    // One request is sent for every case below. Unlike the other changes it brings its own client
    // id, so sending it again repeats the same id.
    const NewConnector docs(ConnectorKind::remote, "Docs", std::nullopt, std::nullopt, "https://docs.example/mcp",
                            "key-123");
    struct Case {
        const char* reply;
        std::optional<SignInStart> signIn;
    };
    // The sign-in part is optional and lenient: missing, null, malformed or in a reply that isn't
    // an object, it gives no sign-in while the adding still counts as done. Only a reply that
    // isn't JSON at all fails, as the end of the test shows.
    const Case cases[] = {
        {"{}", std::nullopt},
        {R"({"signIn":null})", std::nullopt},
        {R"({"signIn":{"url":3}})", std::nullopt},
        {R"("added")", std::nullopt},
        {R"({"signIn":{"url":"https://docs.example/login","detail":"Sign in as you"}})",
         SignInStart{"https://docs.example/login", "Sign in as you"}},
    };
    for (const auto& c : cases) {
        hub.calls.clear();
        hub.reply("connector.add", c.reply);
        auto added = runToEnd(source.addConnector(docs));
        ASSERT_TRUE(added) << c.reply;
        EXPECT_EQ(*added, c.signIn) << c.reply;
        ASSERT_EQ(hub.calls.size(), 1u);
        EXPECT_EQ(json::text(hub.calls[0].input), json::text(docs.toJson())) << "sent as it is, with its own id";
    }
    hub.reply("connector.add", "<html>Oops</html>");
    auto broken = runToEnd(source.addConnector(docs));
    ASSERT_FALSE(broken);
    // get_if gives a null pointer when the variant holds something else, so each step is asserted
    // before the next one uses it.
    const auto* failure = std::get_if<HubFailure>(&broken.error());
    ASSERT_TRUE(failure);
    const auto* decoding = std::get_if<json::DecodeError>(failure);
    ASSERT_TRUE(decoding);
    // The request carried the access key, so the message is searched for it: an error about the
    // reply must not repeat what was sent.
    EXPECT_EQ(decoding->message().find("key-123"), std::string::npos);
}

TEST_F(HomeLibrarySourceTest, RecentCallsAndSignIn) {
    hub.reply("connector.calls", R"({"calls":[{"id":"k1","asker":"bot:quill","ms":12},{"id":"k2"}]})");
    auto calls = runToEnd(source.calls("c1", 20));
    ASSERT_TRUE(calls);
    ASSERT_EQ(calls->size(), 2u);
    EXPECT_EQ((*calls)[0].who(), "quill");
    EXPECT_EQ((*calls)[1].id, "k2");

    // This list is strict. A missing or null list fails, and one call with a fractional duration
    // fails the whole reply, whereas the last calls inside a connector lose only the bad row.
    for (const char* bad : {"{}", R"({"calls":null})", R"({"calls":[{"id":"k1","ms":1.5}]})", "[]"}) {
        hub.reply("connector.calls", bad);
        auto failed = runToEnd(source.calls(std::nullopt, 20));
        ASSERT_FALSE(failed) << bad;
        EXPECT_TRUE(std::holds_alternative<json::DecodeError>(std::get<HubFailure>(failed.error()))) << bad;
    }

    hub.reply("connector.signin", R"({"url":"https://docs.example/login"})");
    auto started = runToEnd(source.signIn("c1"));
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, (SignInStart{"https://docs.example/login", std::nullopt}));
    // Here a url of the wrong type fails the call, since the sign-in start is the whole reply;
    // within the reply to adding a connector the same value just gives no sign-in.
    hub.reply("connector.signin", R"({"url":7})");
    EXPECT_FALSE(runToEnd(source.signIn("c1")));
}

// The older actions name the connector "server", and tool.set leaves it out altogether, knowing
// the tool by its full name alone. As with skills, a failed answer from a computer is a successful
// result that carries the failure.
TEST_F(HomeLibrarySourceTest, OlderGiveTakeAndLevelOfAConnector) {
    contract.learn(false);
    hub.reply("tool.give", R"([{"computer":"studio","state":"failed","detail":"No such server"}])");
    hub.reply("tool.take", "[]");
    hub.reply("tool.set", R"({"name":"files/read","title":"Read","description":"","risk":"safe","level":"off",
                              "canAllow":true,"bots":[]})");

    auto given = runToEnd(source.assignConnector("files", "claude", true));
    ASSERT_TRUE(given);
    EXPECT_EQ(*given, (Said{"No such server", true}));
    auto taken = runToEnd(source.assignConnector("files", "claude", false));
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, (Said{"", false}));
    auto level = runToEnd(source.setToolLevel("files", "files/read", BotToolLevel::off()));
    ASSERT_TRUE(level);
    // tool.set answers with the tool itself and not with a state or detail, so there is nothing to
    // pass on and the Said is empty.
    EXPECT_EQ(*level, Said{});

    ASSERT_EQ(hub.calls.size(), 3u);
    EXPECT_EQ(hub.calls[0].name, "tool.give");
    EXPECT_EQ(hub.calls[1].name, "tool.take");
    EXPECT_EQ(wire(hub.calls[1]), R"({"server":"files","bot":"claude","clientId":"ID"})");
    EXPECT_EQ(hub.calls[2].name, "tool.set");
    EXPECT_EQ(wire(hub.calls[2]), R"({"tool":"files/read","level":"off","clientId":"ID"})") << "no connector, no bot";

    hub.fail("tool.set", HubError::server("No tool files/read."));
    auto refused = runToEnd(source.setToolLevel("files", "files/read", BotToolLevel::ask(), "claude"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), hubFailure(HubError::server("No tool files/read.")));
}

// Replies in the older shapes, with skills and servers known by name and no id. The tests decode
// the same text and convert it with homeSkills or homeConnectors to get the expected value, so
// they check that the source takes this road and not the details of the conversion.
const char* const olderSkills = R"({"skills":[{"name":"pdf","description":"Reads PDFs","inLibrary":true,
    "hash":"abc","wanted":["claude"],"on":{"claude":{"studio":"library"}},"cannot":[]}],
    "bots":[{"id":"claude","name":"Claude","count":1}]})";
const char* const olderTools = R"({"servers":[{"name":"files","description":"Local files","inLibrary":true,
    "computers":["studio"],"wanted":["claude"],"on":{},"tools":[]}],"bots":[{"id":"claude","name":"Claude","count":1}]})";

// Reduces the record to action names, so one comparison shows which libraries were asked, in what
// order, and that nothing else was sent.
std::vector<std::string> names(const std::vector<::velto::test::RecordingHub::Call>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
}

// One story in three steps, each resting on what the one before taught and on the clock. First,
// library.skills has no reply set, so the hub refuses it as unknown; the source then reads
// skills.library within the same call and the contract learns "no".
TEST_F(HomeLibrarySourceTest, AnOlderHubGivesItsOlderLibraries) {
    hub.reply("skills.library", olderSkills);
    auto skills = runToEnd(source.skills());
    ASSERT_TRUE(skills);
    EXPECT_EQ(*skills, homeSkills(*json::decode<SkillsLibrary>(olderSkills)));
    EXPECT_EQ(skills->skills.at(0).id, "pdf");
    EXPECT_EQ(names(hub.calls), (std::vector<std::string>{"library.skills", "skills.library"}));
    EXPECT_EQ(wire(hub.calls[0]), "{}");
    EXPECT_FALSE(contract.hubHasHomeLibrary());

    // The same call with the same missing reply was sent in an earlier test. Now the list call has
    // taught the contract "no", so it is refused at once with notYet.
    auto save = runToEnd(source.saveSkill(std::nullopt, "pdf", "", "", {}));
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error(), HomeLibraryFailure(HomeLibraryError::notYet("Saving a skill")));
    EXPECT_EQ(hub.calls.size(), 2u) << "nothing sent";

    // Within the minute only the older libraries are read.
    hub.calls.clear();
    hub.reply("tools.library", olderTools);
    // The home library's actions would answer from here on, so only the remembered "no" keeps the
    // source away from them.
    hub.reply("library.skills", R"({"skills":[],"bots":[]})");
    hub.reply("library.connectors", R"({"connectors":[{"name":"Docs"}],"bots":[]})");
    clock.advance(60s);
    // What the skills list taught holds for connectors too, because both lists use one contract.
    // At exactly 60 seconds it still applies.
    auto connectors = runToEnd(source.connectors());
    ASSERT_TRUE(connectors);
    EXPECT_EQ(*connectors, homeConnectors(*json::decode<ToolsLibrary>(olderTools)));
    ASSERT_TRUE(runToEnd(source.skills()));
    EXPECT_EQ(names(hub.calls), (std::vector<std::string>{"tools.library", "skills.library"}));

    // After it, the home library is asked again, and an answer teaches that it is there.
    hub.calls.clear();
    // This makes 61 seconds, past the minute. The source tries library.connectors first, gets an
    // answer, and so never reads tools.library, although its reply is still set.
    clock.advance(1s);
    connectors = runToEnd(source.connectors());
    ASSERT_TRUE(connectors);
    ASSERT_EQ(connectors->connectors.size(), 1u);
    EXPECT_EQ(connectors->connectors[0].name, "Docs");
    EXPECT_EQ(names(hub.calls), (std::vector<std::string>{"library.connectors"}));
    EXPECT_TRUE(contract.hubHasHomeLibrary());
}

TEST_F(HomeLibrarySourceTest, AClockSetBackKeepsTheOlderLibraries) {
    hub.reply("tools.library", olderTools);
    ASSERT_TRUE(runToEnd(source.connectors()));
    EXPECT_FALSE(contract.hubHasHomeLibrary());
    hub.calls.clear();
    // The "no" was learned at a time that now lies an hour ahead. It still counts as recent, so
    // library.connectors isn't tried again.
    clock.setNow(clock.now() - 3600s);
    ASSERT_TRUE(runToEnd(source.connectors()));
    EXPECT_EQ(names(hub.calls), (std::vector<std::string>{"tools.library"}));
}

TEST_F(HomeLibrarySourceTest, OtherListFailuresPassOnAndTeachNothing) {
    struct Case {
        const char* action;
        std::optional<HubFailure> failure;  // else the reply below
        const char* reply;
    };
    // To count as an older hub, a refusal must be a server error and also say that the action is
    // not on the list. The first case has the right kind with other words, the second the right
    // words with another kind. Replies that arrive but can't be read, such as a web page or a bare
    // list, don't count either.
    const Case cases[] = {
        {"library.skills", HubError::server("Bad request"), ""},
        {"library.skills", HubError::failing("library.skills is not on the list."), ""},
        {"library.connectors", HubError::refused(), ""},
        {"library.connectors", std::nullopt, "<html><body>Welcome</body></html>"},
        {"library.connectors", std::nullopt, R"([{"name":"Docs"}])"},
    };
    // The cases share one source and contract, so each relies on the ones before having taught
    // nothing. A reply set later replaces an earlier failure for the same action, which lets the
    // library.connectors cases follow each other.
    for (const auto& c : cases) {
        hub.calls.clear();
        if (c.failure)
            hub.fail(c.action, *c.failure);
        else
            hub.reply(c.action, c.reply);
        const bool skillsCall = std::string(c.action) == "library.skills";
        auto failure = skillsCall ? runToEnd(source.skills()).error() : runToEnd(source.connectors()).error();
        if (c.failure)
            EXPECT_EQ(failure, HomeLibraryFailure(*c.failure)) << c.action;
        else
            EXPECT_TRUE(std::holds_alternative<json::DecodeError>(std::get<HubFailure>(failure))) << c.reply;
        EXPECT_EQ(names(hub.calls), (std::vector<std::string>{c.action})) << "no older library read";
        EXPECT_TRUE(contract.hubHasHomeLibrary());
        EXPECT_TRUE(contract.worthAsking()) << "nothing learned";
    }
}

TEST_F(HomeLibrarySourceTest, TheOlderLibrarysFailuresPassOn) {
    // library.connectors has no reply and is refused, so the source goes on to tools.library,
    // whose reply isn't an object. The caller gets that second error, not the refusal that led
    // there.
    hub.reply("tools.library", R"([])");
    auto bad = runToEnd(source.connectors());
    ASSERT_FALSE(bad);
    EXPECT_TRUE(std::holds_alternative<json::DecodeError>(std::get<HubFailure>(bad.error())));
    hub.fail("skills.library", HubError::unreachable());
    // The first call already taught "no", so this one goes straight to skills.library and its
    // failure is passed on.
    auto away = runToEnd(source.skills());
    ASSERT_FALSE(away);
    EXPECT_EQ(away.error(), hubFailure(HubError::unreachable()));
    EXPECT_FALSE(contract.hubHasHomeLibrary()) << "what the home library's refusal taught stays";
}

}  // namespace
}  // namespace velto::kit
