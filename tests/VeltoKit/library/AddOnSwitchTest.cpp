/*
 * Checks the path from showing a switch to sending it: offer() decides what an app can do with an
 * add-on, switchRequest() and switchQuestion() give the request and its wording, previewSwitch()
 * asks the hub for a plan, and switchAddOn() sends the request with that plan's hash. Other tests
 * cover the servers an app lacks or holds, and the reading of hub answers, where many fields of
 * the wrong type fall back to a default. RecordingHub gives prepared replies by call name and
 * keeps each call's input.
 */
#include "VeltoKit/library/AddOnSwitch.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/library/InstructionFile.h"
#include "tests/VeltoKit/library/AddOnLists.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using velto::test::addOn;
using velto::test::addOnNames;

TEST(AddOnSwitch, EveryRoadOfTheOffer) {
    const AddOnApp codex = AddOnApp::codex(), hermes = AddOnApp::hermes();
    struct Case {
        const char* what;
        std::string addOn;
        AddOnApp app;
        SwitchOffer offer;
    };
    // Plugins and apps that aren't built in are answered first, even when named. Next, a name
    // under the app gives a toggle carrying that name, with the app's flag as its position.
    // Without a name, an app whose flag is on has it built in. What is left for a tool is a copy,
    // from the app that has it or else the first built-in app that names it; a name under zed
    // doesn't count. A skill is not copied.
    const Case cases[] = {
        {"a plugin", R"({"name":"p","kind":"plugin","codex":true,"names":{"codex":"p"}})", codex,
         SwitchOffer::nothing("Switched in Codex itself")},
        {"an app not built in", R"({"name":"s","kind":"skill","by":{"zed":{"m":"on"}},"names":{"zed":"s"}})",
         AddOnApp::make("zed"), SwitchOffer::nothing("Switched in Zed itself")},
        {"named and on", R"({"name":"s","kind":"skill","codex":true,"names":{"codex":"s-codex"}})", codex,
         SwitchOffer::toggle(true, "s-codex")},
        {"named and off", R"({"name":"s","kind":"mcp","names":{"codex":"s"}})", codex, SwitchOffer::toggle(false, "s")},
        {"a tool copied from the app that has it",
         R"({"name":"t","kind":"mcp","codex":true,"names":{"claude":"t-claude","codex":"t-codex"}})", hermes,
         SwitchOffer::copy(codex, "t-codex")},
        {"a tool on nowhere copies from the first that names it",
         R"({"name":"t","kind":"mcp","names":{"claude":"t-claude","codex":"t-codex"}})", hermes,
         SwitchOffer::copy(AddOnApp::claude(), "t-claude")},
        {"a tool named nowhere else", R"({"name":"t","kind":"mcp","names":{"zed":"x"}})", codex,
         SwitchOffer::nothing("Not in Codex")},
        {"a tool without a name but on", R"({"name":"t","kind":"mcp","codex":true})", codex,
         SwitchOffer::nothing("Built into Codex")},
        {"a built-in skill", R"({"name":"s","kind":"skill","codex":true,"names":{"claude":"s"}})", codex,
         SwitchOffer::nothing("Built into Codex")},
        {"a skill the app lacks", R"({"name":"s","kind":"skill","names":{"claude":"s"}})", codex,
         SwitchOffer::nothing("Codex doesn't have this skill")},
    };
    for (const auto& c : cases) {
        const SwitchOffer o = offer(addOn(c.addOn), c.app);
        EXPECT_EQ(o, c.offer) << c.what;
        // Toggle and copy both count as switchable, so this must agree with the kind in each case.
        EXPECT_EQ(o.canSwitch(), c.offer.kind != SwitchOffer::Kind::none) << c.what;
    }
    EXPECT_TRUE(SwitchOffer::toggle(true, "x").isOn());
    EXPECT_EQ(SwitchOffer::nothing("why").why(), "why");
    EXPECT_EQ(SwitchOffer::copy(codex, "x").why(), std::nullopt);
}

TEST(AddOnSwitch, RequestsAndQuestions) {
    const auto toggled = addOn(R"({"name":"Search","kind":"skill","codex":true,"names":{"codex":"search-codex"}})");
    const auto tool = addOn(R"({"name":"Linear","kind":"mcp","codex":true,"names":{"codex":"linear-mcp"}})");
    const AddOnApp codex = AddOnApp::codex(), hermes = AddOnApp::hermes();
    struct Case {
        const char* what;
        // A reference member: the last case binds it to a temporary, which brace initialisation
        // keeps alive as long as the array.
        const status::AddOn& addOn;
        AddOnApp app;
        bool on;
        std::optional<std::string> request;
        std::string question;
    };
    // A request exists where something would change. It carries the app's own name for the add-on,
    // search-codex, while the question says Search. A copy takes the name used in its source app
    // and can't turn anything off. The question is worded even when there is no request.
    const Case cases[] = {
        {"already on", toggled, codex, true, std::nullopt, "Turn on Search for Codex?"},
        {"switch off", toggled, codex, false, R"({"bot":"codex","kind":"skill","name":"search-codex","on":false})",
         "Turn off Search for Codex?"},
        {"copy in", tool, hermes, true,
         R"({"bot":"hermes","kind":"mcp","name":"linear-mcp","on":true,"from":{"bot":"codex","name":"linear-mcp"}})",
         "Copy Linear from Codex to Hermes?"},
        {"a copy can't switch off", tool, hermes, false, std::nullopt, "Turn off Linear for Hermes?"},
        {"nothing to switch", addOn(R"({"name":"P","kind":"plugin"})"), codex, true, std::nullopt, "Turn on P for Codex?"},
    };
    for (const auto& c : cases) {
        auto r = switchRequest(c.addOn, c.app, c.on);
        EXPECT_EQ(r ? std::optional(json::text(r->toJson())) : std::nullopt, c.request) << c.what;
        EXPECT_EQ(switchQuestion(c.addOn, c.app, c.on), c.question) << c.what;
    }
}

TEST(AddOnSwitch, MissingServersAndHeld) {
    const std::vector<status::AddOn> list = {
        addOn(R"({"name":"zeta","kind":"mcp","hermes":true,"names":{"hermes":"z"}})"),
        addOn(R"({"name":"Alpha","kind":"mcp","codex":true,"names":{"codex":"a"},"gone":["hermes"]})"),
        addOn(R"({"name":"skill","kind":"skill","codex":true,"names":{"codex":"s"}})"),
        addOn(R"({"name":"Beta","kind":"mcp","claude":true,"names":{"claude":"b"}})"),
    };
    std::vector<std::string> ids;
    // Apps are walked in the order claude, codex, hermes, and within each the servers go by name,
    // ignoring case. Alpha is on in codex, so claude can copy it from there; it is marked gone for
    // hermes, so it isn't offered there. Skills are left out.
    for (const auto& m : missingServers(list)) ids.push_back(m.id() + "<" + m.source.rawValue);
    EXPECT_EQ(ids, (std::vector<std::string>{"mcp:Alpha claude<codex", "mcp:zeta claude<hermes", "mcp:Beta codex<claude",
                                             "mcp:zeta codex<hermes", "mcp:Beta hermes<claude"}));

    const std::vector<status::AddOn> tools = {
        addOn(R"({"name":"off-but-named","kind":"mcp","names":{"codex":"o"}})"),
        addOn(R"({"name":"Zulu","kind":"mcp","codex":true})"),
        addOn(R"({"name":"alpha","kind":"mcp","codex":true})"),
        addOn(R"({"name":"elsewhere","kind":"mcp","claude":true})"),
        addOn(R"({"name":"a skill","kind":"skill","codex":true})"),
    };
    // Tools that are on in the app come first, by name ignoring case, then those it names but has
    // off; by name alone off-but-named would come before Zulu.
    EXPECT_EQ(addOnNames(held(AddOnApp::codex(), "mcp", tools)), (std::vector<std::string>{"alpha", "Zulu", "off-but-named"}));
}

TEST(AddOnSwitch, AnswersRead) {
    struct Case {
        const char* text;
        SwitchState state;
        std::string detail;
        std::optional<size_t> hunks;  // none: no plan
    };
    // An unrecognised state word reads as unknown, and a detail that isn't text as empty. A plan
    // needs its hash: the third case has a file and hunks but gets no plan. A hunk whose line
    // isn't a number is skipped, so three give two.
    const Case cases[] = {
        {R"({})", SwitchState::unknown, "", std::nullopt},
        {R"({"state":"partly","detail":5})", SwitchState::unknown, "", std::nullopt},
        {R"({"state":"done","detail":"ok","plan":{"file":"f","hunks":[]}})", SwitchState::done, "ok", std::nullopt},
        {R"({"state":"failed","plan":{"hash":"h","hunks":[{"line":1,"removed":[],"added":["x"]},{"line":"two"},
            {"line":3,"removed":["y"],"added":[]}],"notes":"n","then":7}})",
         SwitchState::failed, "", 2u},
    };
    for (const auto& c : cases) {
        auto a = json::decode<SwitchAnswer>(c.text);
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->state, c.state) << c.text;
        EXPECT_EQ(a->detail, c.detail) << c.text;
        EXPECT_EQ(a->plan ? std::optional(a->plan->hunks.size()) : std::nullopt, c.hunks) << c.text;
    }
    auto withPlan = json::decode<SwitchAnswer>(cases[3].text);
    EXPECT_EQ(withPlan->plan->hunks[1].line, 3);
    EXPECT_TRUE(withPlan->plan->notes.empty());
    EXPECT_EQ(withPlan->plan->then, std::nullopt);
    EXPECT_FALSE(json::decode<SwitchAnswer>("[]")) << "a list is not an answer";
}

TEST(AddOnSwitch, HubCalls) {
    velto::test::RecordingHub hub;
    hub.reply("addon.preview", R"({"state":"done","plan":{"hash":"abc","file":"~/.codex/config.toml"}})");
    hub.reply("addon.switch", R"({"state":"done","detail":"Switched."})");
    // The pair names the app to copy from and what the tool is called there, lin, apart from
    // linear, the name sent for the app being switched.
    const auto request = AddOnSwitchRequest::make(AddOnApp::hermes(), "mcp", "linear", true, std::pair(AddOnApp::codex(), "lin"));
    auto preview = velto::test::runToEnd(previewSwitch(hub, request));
    ASSERT_TRUE(preview);
    // The hash comes out of the preview, so the preview has to run first. The switch repeats the
    // request's fields and adds hash and clientId after them.
    auto done = velto::test::runToEnd(switchAddOn(hub, request, preview->plan->hash, "C1"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->detail, "Switched.");
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_EQ(json::text(hub.calls[0].input),
              R"({"bot":"hermes","kind":"mcp","name":"linear","on":true,"from":{"bot":"codex","name":"lin"}})");
    EXPECT_EQ(json::text(hub.calls[1].input),
              R"({"bot":"hermes","kind":"mcp","name":"linear","on":true,"from":{"bot":"codex","name":"lin"},"hash":"abc","clientId":"C1"})");
    EXPECT_FALSE(hub.calls[0].timeout);
    EXPECT_FALSE(hub.calls[1].timeout);

    // An answer wrapped in a list fails the call, even though the object inside would read.
    hub.reply("addon.preview", R"([{"state":"done"}])");
    EXPECT_FALSE(velto::test::runToEnd(previewSwitch(hub, request)));
    hub.fail("addon.switch", HubError::server("No such app."));
    auto refused = velto::test::runToEnd(switchAddOn(hub, request, "abc", "C1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HubFailure(HubError::server("No such app.")));
}

TEST(InstructionFiles, ReadAndAsked) {
    // The entry without a path is dropped, leaving three of four. A scope that is absent or not
    // text means every chat; folder narrows it.
    auto answer = json::decode<InstructionsAnswer>(R"({"state":"done","files":[
        {"name":"CLAUDE.md","path":"/a/CLAUDE.md","text":"Be brief.","truncated":true,"bytes":9,"changedAt":"2026-03-01T10:00:00Z"},
        {"name":"no path"},
        {"path":"/a/b/AGENTS.md","scope":"folder","bytes":"12","changedAt":"yesterday"},
        {"path":"/c","scope":7}]})");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->files.size(), 3u);
    const auto& first = answer->files[0];
    EXPECT_TRUE(first.everywhere);
    EXPECT_EQ(first.scopeWords(), "Every chat");
    EXPECT_TRUE(first.changedAt);
    EXPECT_EQ(first.bytes, 9);
    const auto& folder = answer->files[1];
    EXPECT_FALSE(folder.everywhere);
    EXPECT_EQ(folder.scopeWords(), "Chats in the bot's folder");
    // A size given as text and a time that can't be read fall back to 0 and none, and the file is
    // still kept.
    EXPECT_EQ(folder.bytes, 0) << "bytes as text";
    EXPECT_FALSE(folder.changedAt);
    EXPECT_EQ(folder.name, "");
    EXPECT_TRUE(answer->files[2].everywhere) << "a scope that isn't text";

    // An empty object is a valid answer with its fields at their defaults, unlike the bare text
    // tried at the end.
    auto empty = json::decode<InstructionsAnswer>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, InstructionsAnswer{});

    velto::test::RecordingHub hub;
    hub.reply("bot.instructions", R"({"state":"done"})");
    // A bot that isn't a known one is sent by its identifier unchanged, capital letter included.
    for (const BotID& bot : {BotID::hermes(), BotID::unknown("Scout-7")}) ASSERT_TRUE(velto::test::runToEnd(instructions(hub, bot)));
    EXPECT_EQ(json::text(hub.calls[0].input), R"({"bot":"hermes"})");
    EXPECT_EQ(json::text(hub.calls[1].input), R"({"bot":"Scout-7"})");
    hub.reply("bot.instructions", R"("done")");
    EXPECT_FALSE(velto::test::runToEnd(instructions(hub, BotID::codex())));
}

}  // namespace
}  // namespace velto::kit
