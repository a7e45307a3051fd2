// The panel's health and bot lines, and a provider's status, from the agents' state.

#include <gtest/gtest.h>

#include "Platform/foundation/Date.h"
#include "VeltoConnect/connect/IsoDate.h"
#include "VeltoConnect/panel/Panel.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

const Date botsNow = Date::fromUnix(1741082400);  // 2025-03-04T10:00:00Z

// Writes a stamp as the agents' state would carry it, with milliseconds; a negative offset lies in
// the past.
std::string botStamp(double secondsFromNow) { return platform::iso8601::writeMillis(botsNow + Duration(secondsFromNow)); }

// The default age of 5 s lies well within the 30 s for which a stamp counts as fresh, so the
// connection word decides the health. A test that wants stopped agents passes an age above 30.
ConnectState stateWith(std::string connection, std::vector<ConnectState::Bot> bots, double age = 5) {
    ConnectState s;
    s.at = isoDate(botStamp(-age));
    s.connection = std::move(connection);
    s.bots = std::move(bots);
    return s;
}

// All three proofs are yes, so a test spoils just the one it is about. Neither own nor home is
// set; a test that needs the bot to count as used must add one of them.
ConnectState::Bot readyBot(std::string id) {
    ConnectState::Bot b;
    b.id = id;
    b.name = id == "claude" ? "Claude" : id;
    b.proof = Proof::yes;
    b.installed = Proof::yes;
    b.signedIn = Proof::yes;
    return b;
}

// The stamp is judged before the word. Up to 30 s old still counts, 31 s in either direction reads
// as stopped, and so does a stamp that can't be read, even with "connected" beside it. The word is
// matched by case: "Connected" isn't known and gives notChecked.
TEST(PanelHealth, StampAndConnectionWord) {
    struct Case {
        std::string at;
        std::string connection;
        Health health;
    };
    const Case cases[] = {
        {botStamp(-30), "connected", Health::online},      {botStamp(-31), "connected", Health::notRunning},
        {botStamp(31), "connected", Health::notRunning},    {"soon", "connected", Health::notRunning},
        {botStamp(0), "connecting", Health::connecting},   {botStamp(0), "pairing", Health::waiting},
        {botStamp(0), "refused", Health::removed},         {botStamp(0), "Connected", Health::notChecked},
    };
    for (const Case& c : cases) {
        ConnectState s;
        s.at = isoDate(c.at);
        s.connection = c.connection;
        EXPECT_EQ(healthOf(s, botsNow), c.health) << c.at << " " << c.connection;
    }
    // Without a state there is no stamp to judge, so the kind of reading alone decides: a missing
    // file means not set up, an unreadable one not checked.
    EXPECT_EQ(Panel::make(Reading::noFile(), PanelFacts{{}, botsNow, {}}).health, Health::notSetUp);
    EXPECT_EQ(Panel::make(Reading::unreadable(), PanelFacts{{}, botsNow, {}}).health, Health::notChecked);
}

TEST(PanelBots, StoppedAgentsShowNoBots) {
    // At 40 s the state is stale, so even a bot that is ready in every respect is left out.
    auto s = stateWith("connected", {readyBot("claude")}, 40);
    auto panel = Panel::make(Reading::state(s), PanelFacts{{}, botsNow, {}});
    EXPECT_EQ(panel.health, Health::notRunning);
    EXPECT_TRUE(panel.bots.empty());
}

// One bot is changed step by step and keeps its earlier changes, so the order of the lines is part
// of the test: each new fact must win over those already set, or give way to them.
TEST(BotStatusOf, FirstRuleThatFitsWins) {
    auto b = readyBot("codex");
    EXPECT_EQ(botStatus(b), BotStatus::ready);
    b.installed = Proof::no;
    b.signedIn = Proof::no;
    // Both proofs are no here, and the missing install wins: signing in makes no sense before
    // there is something to sign in to.
    EXPECT_EQ(botStatus(b), BotStatus::notInstalled);
    b.installed = Proof::yes;
    EXPECT_EQ(botStatus(b), BotStatus::needsSignIn);
    EXPECT_EQ(botStatus(b, true, false), BotStatus::checking) << "a fresh ask awaits its answer";
    EXPECT_EQ(botStatus(b, true, true), BotStatus::needsSignIn);
    b.checking = true;
    EXPECT_EQ(botStatus(b), BotStatus::checking);
    // The bot still says it is checking, but with both flags true that no longer counts as a wait:
    // the status becomes notSure instead of checking.
    EXPECT_EQ(botStatus(b, true, true), BotStatus::notSure);
    b.problem = "ENOENT";
    // The problem outranks the check still under way. Once it is marked as from the agent, below,
    // it stops counting as unreadable and the check shows again.
    EXPECT_EQ(botStatus(b), BotStatus::unreadable);
    b.from = "agent";
    EXPECT_EQ(botStatus(b), BotStatus::checking);
    auto unproven = readyBot("x");
    // Installed and signed in are both yes here, yet without the overall proof the bot isn't
    // called ready.
    unproven.proof = Proof::unknown;
    EXPECT_EQ(botStatus(unproven), BotStatus::notSure);
}

// A bot with its own copy is used unless it is switched off. One with only an existing copy must
// be linked, and also online or picked; being asked to be separate overrides the link. Switched
// off reads "Off" for an own copy but "Not used" for an existing one.
TEST(PanelBots, WhenABotIsUsedAndItsWords) {
    // The fields are filled by position: the first is the present mode, the fourth the mode asked
    // for and the last whether it was picked.
    ConnectState::Home separate{"separate", {}, {}, {}, {}, {}};
    ConnectState::Home linked{"linked", {}, {}, {}, {}, {}};
    ConnectState::Home linkedPicked{"linked", {}, {}, {}, {}, true};
    ConnectState::Home askedSeparate{"linked", {}, {}, "separate", {}, {}};
    struct Case {
        const char* what;
        std::optional<ConnectState::Home> home;
        bool own;
        const char* connection;
        std::set<std::string> off;
        const char* word;
        bool isOn;
        Tone tone;
    };
    const Case cases[] = {
        {"own copy, ready", std::nullopt, true, "connected", {}, "Ready", true, Tone::good},
        {"own copy, switched off", std::nullopt, true, "connected", {"claude"}, "Off", false, Tone::faint},
        {"existing only, separate", separate, false, "connected", {}, "Not used", false, Tone::faint},
        {"existing only, linked, online", linked, false, "connected", {}, "Ready", true, Tone::good},
        {"existing only, linked, offline", linked, false, "connecting", {}, "Not used", false, Tone::faint},
        {"existing only, linked and picked, offline", linkedPicked, false, "connecting", {}, "Ready", true, Tone::good},
        {"existing only, linked, online, off", linked, false, "connected", {"claude"}, "Not used", false, Tone::faint},
        {"existing only, asked separate wins", askedSeparate, false, "connected", {}, "Not used", false, Tone::faint},
    };
    for (const Case& c : cases) {
        auto b = readyBot("claude");
        b.home = c.home;
        if (c.own) b.own = ConnectState::Own{};
        // A problem from the agent is only a note: it must appear as the detail in every case
        // without turning a ready bot into an unreadable one.
        b.problem = "Note";
        b.from = "agent";
        auto panel = Panel::make(Reading::state(stateWith(c.connection, {b})), PanelFacts{c.off, botsNow, {}});
        ASSERT_EQ(panel.bots.size(), 1u) << c.what;
        const BotLine& line = panel.bots[0];
        EXPECT_EQ(line.word, c.word) << c.what;
        EXPECT_EQ(line.isOn, c.isOn) << c.what;
        EXPECT_EQ(line.tone, c.tone) << c.what;
        // "Off" isn't the same as unused: an own copy that is switched off keeps unused false.
        EXPECT_EQ(line.unused, std::string(c.word) == "Not used") << c.what;
        EXPECT_EQ(line.switchedOff, c.off.contains("claude")) << c.what;
        EXPECT_EQ(line.detail, "Note") << c.what;
    }
}

TEST(PanelBots, StepPhaseAndSkipOnlyForUsedBotsThatAreNotReady) {
    auto needs = readyBot("claude");
    needs.signedIn = Proof::no;
    // An own copy makes the bot count as used, so its missing sign-in calls for a step.
    needs.own = ConnectState::Own{};
    needs.detail = "detail";
    needs.problem = "problem";
    needs.from = "agent";
    auto ready = readyBot("codex");
    ready.own = ConnectState::Own{};
    StepFacts steps;
    // Both bots get a phase and a skip, so their absence on codex shows that Panel::make dropped
    // them because codex is ready.
    steps.phases = {{"claude", StepPhase::failed(1)}, {"codex", StepPhase::confirming()}};
    steps.skipped = {"claude", "codex"};
    auto panel = Panel::make(Reading::state(stateWith("connected", {needs, ready})), PanelFacts{{}, botsNow, steps});
    ASSERT_EQ(panel.bots.size(), 2u);
    EXPECT_EQ(panel.bots[0].word, "Velto's copy needs sign-in");
    EXPECT_EQ(panel.bots[0].phase, StepPhase::failed(1));
    EXPECT_TRUE(panel.bots[0].skipped);
    ASSERT_TRUE(panel.bots[0].step);
    EXPECT_EQ(panel.bots[0].step->command, "claude auth login");
    // When both are present, the detail is shown rather than the problem.
    EXPECT_EQ(panel.bots[0].detail, "detail");
    EXPECT_FALSE(panel.bots[1].phase);
    EXPECT_FALSE(panel.bots[1].skipped);
    EXPECT_FALSE(panel.bots[1].step);
}

}  // namespace
}  // namespace velto::connect
