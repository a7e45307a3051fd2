/*
 * Checks what a computer's controls show and allow: the switch for a launchd job, the power
 * buttons and the opening of apps. In each area a lookup reads a control view and gives nothing
 * for a machine it can't serve; other tests build the value by hand to reach states the fixture
 * doesn't hold. Reachability, the open or latest action and its state decide much of the outcome.
 * Ages are measured from the fixtures' fixed now, not from the clock, so the edge of a window can
 * be tested exactly.
 */
#include "VeltoKit/computers/JobSwitch.h"

#include <gtest/gtest.h>

#include "VeltoKit/computers/AppOpener.h"
#include "VeltoKit/computers/MachinePower.h"
#include "tests/VeltoKit/computers/DeviceFixtures.h"

namespace velto::kit {
namespace {

using devtest::fixtureNow;
using platform::Date;
using platform::Duration;
using status::Check;
using status::HubState;
using status::Presence;

const std::string needsIt = "Velto needs this to reach the Mac, so it can't be turned off from here.";
const std::string notHeard = "Not heard back yet on how the last change went.";
const std::string cantReach = "Can't reach Studio right now, so this can't be switched.";

// Leaves both times unset, so a result or problem that depends on age stays empty until a test
// sets finishedAt or at.
ControlAction actionOf(std::string action, ControlState state) {
    ControlAction a;
    a.id = "a";
    a.machine = "studio";
    a.action = std::move(action);
    a.target = "com.example.job";
    a.state = state;
    return a;
}

Check plainCheck(HubState state = HubState::ok) {
    Check c;
    c.name = "Job";
    c.kind = "job";
    c.machine = "studio";
    c.state = state;
    c.found = true;
    c.launchdLabel = "com.example.job";
    return c;
}

TEST(JobSwitch, EveryFlagAndWordOverKeepStateReachLatestAndAsking) {
    struct Case {
        bool keep;
        const char* state;
        bool reachable;
        std::optional<ControlAction> latest;
        // A change being asked for. It is passed only to shownOn and stateWords, so the tap,
        // light, tile line and reason ignore it: with stop asked on a running job the switch shows
        // off while the light stays on.
        std::optional<JobAction> asking;
        // isOn, working, locked, canRestart, canSwitch, shownOn
        std::array<bool, 6> flags;
        const char* words;
        std::optional<std::string> why;
        ItemTap tap;
        ItemLight light;
        const char* line;
    };
    // Waiting and running are open states: they make the switch working and bar both switching and
    // restarting. Done is closed, so rows that use it behave as if there were no latest action.
    const auto openStart = actionOf("start", ControlState::waiting);
    const auto openStop = actionOf("stop", ControlState::running);
    const auto openRestart = actionOf("restart", ControlState::running);
    const auto closed = actionOf("start", ControlState::done);
    // A job is on in every state here except off, even loading, which has no words of its own and
    // reads On. Restarting needs a running job, a reachable machine and no open action; an idle
    // job can be switched but not restarted. Keep locks a job only while it is on, and its reason
    // wins over being out of reach.
    std::vector<Case> cases{
        {true, "running", true, std::nullopt, std::nullopt, {1, 0, 1, 1, 0, 1}, "On", needsIt, ItemTap::restart, ItemLight::on, "On"},
        {true, "off", true, std::nullopt, std::nullopt, {0, 0, 0, 0, 1, 0}, "Off", std::nullopt, ItemTap::turnOn, ItemLight::off, "Off"},
        {true, "running", false, std::nullopt, std::nullopt, {1, 0, 1, 0, 0, 1}, "On", needsIt, ItemTap::details, ItemLight::on, "On"},
        {false, "idle", true, openRestart, std::nullopt, {1, 1, 0, 0, 0, 1}, "Restarting\u2026", notHeard, ItemTap::details, ItemLight::on, "On"},
        {false, "running", true, std::nullopt, JobAction::stop, {1, 0, 0, 1, 1, 0}, "Turning off\u2026", std::nullopt, ItemTap::turnOff, ItemLight::on, "On"},
        {false, "failed", false, closed, std::nullopt, {1, 0, 0, 0, 0, 1}, "On, but its last run failed", cantReach, ItemTap::details, ItemLight::on, "On"},
        {false, "off", true, openStart, std::nullopt, {0, 1, 0, 0, 0, 1}, "Turning on\u2026", notHeard, ItemTap::details, ItemLight::off, "Off"},
        {false, "idle", true, openStop, std::nullopt, {1, 1, 0, 0, 0, 0}, "Turning off\u2026", notHeard, ItemTap::details, ItemLight::on, "On"},
        {false, "idle", true, openStop, JobAction::start, {1, 1, 0, 0, 0, 1}, "Turning on\u2026", notHeard, ItemTap::details, ItemLight::on, "On"},
        {false, "idle", true, closed, std::nullopt, {1, 0, 0, 0, 1, 1}, "On, waiting for its next run", std::nullopt, ItemTap::turnOff, ItemLight::on, "On"},
        {false, "off", true, closed, JobAction::restart, {0, 0, 0, 0, 1, 0}, "Restarting\u2026", std::nullopt, ItemTap::turnOn, ItemLight::off, "Off"},
        {false, "loading", true, std::nullopt, std::nullopt, {1, 0, 0, 0, 1, 1}, "On", std::nullopt, ItemTap::turnOff, ItemLight::on, "On"},
    };
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        ControlJob job;
        job.label = "com.example.job";
        job.state = c.state;
        job.keep = c.keep;
        JobSwitch s{"studio", job, c.reachable, 0, c.latest};
        // shownOn follows the asked change first, then the open one, then isOn: an open stop with
        // start asked shows on, as does an off job with an open start. A restart leaves the
        // position alone, so the off job stays off while its words say Restarting.
        const std::array<bool, 6> flags{s.isOn(),      s.working(),   s.locked(),
                                        s.canRestart(), s.canSwitch(), s.shownOn(c.asking)};
        EXPECT_EQ(flags, c.flags) << "row " << row;
        EXPECT_EQ(s.stateWords(c.asking), c.words) << "row " << row;
        EXPECT_EQ(s.why("Studio"), c.why) << "row " << row;
        EXPECT_EQ(tap(plainCheck(), s), c.tap) << "row " << row;
        EXPECT_EQ(light(plainCheck(), s), c.light) << "row " << row;
        EXPECT_EQ(tileLine(plainCheck(), s), c.line) << "row " << row;
    }
}

TEST(JobSwitch, ATileWithoutASwitchOrWithABrokenThing) {
    // The inner braces fill label, state, keep, drops and warn in that order; the outer ones go on
    // with reachable, busy and latest.
    JobSwitch kept{"studio", ControlJob{"com.example.job", "running", true, false, std::nullopt}, true, 0, std::nullopt};
    JobSwitch offPlain{"studio", ControlJob{"com.example.job", "off", false, false, std::nullopt}, true, 0, std::nullopt};
    Check broken = plainCheck(HubState::down);
    broken.found = false;
    // Differs from broken in presence alone, which turns the light from broken to off and the line
    // to Gone.
    Check gone = plainCheck(HubState::down);
    gone.found = false;
    gone.presence = Presence::gone;
    Check labelled = plainCheck(HubState::ok);
    labelled.stateLabel = "Loaded";
    struct Case {
        const char* what;
        Check check;
        std::optional<JobSwitch> job;
        ItemLight light;
        ItemTap tap;
        const char* line;
    };
    // The check's own trouble outranks the switch for light and line: an off check with a running
    // job shows Off, and a broken one stays broken whatever its job does. The tap follows the
    // switch instead, so a broken thing can still be restarted or turned on. Without a switch,
    // details are the one tap left. A state label replaces the line's words but not the light.
    std::vector<Case> cases{
        {"resting, no switch", plainCheck(HubState::resting), std::nullopt, ItemLight::off, ItemTap::details, "Idle"},
        {"ok, no switch", plainCheck(HubState::ok), std::nullopt, ItemLight::on, ItemTap::details, "Online"},
        {"off, no switch", plainCheck(HubState::off), std::nullopt, ItemLight::off, ItemTap::details, "Off"},
        {"unknown, no switch", plainCheck(HubState::unknown), std::nullopt, ItemLight::off, ItemTap::details, "Not checked"},
        {"off with a running switch", plainCheck(HubState::off), kept, ItemLight::off, ItemTap::restart, "Off"},
        {"broken, kept and running", broken, kept, ItemLight::broken, ItemTap::restart, "Couldn't check"},
        {"broken, its job off", broken, offPlain, ItemLight::broken, ItemTap::turnOn, "Couldn't check"},
        {"broken, no switch", broken, std::nullopt, ItemLight::broken, ItemTap::details, "Couldn't check"},
        {"gone", gone, std::nullopt, ItemLight::off, ItemTap::details, "Gone"},
        {"a state label", labelled, kept, ItemLight::on, ItemTap::restart, "Loaded"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(light(c.check, c.job), c.light) << c.what;
        EXPECT_EQ(tap(c.check, c.job), c.tap) << c.what;
        EXPECT_EQ(tileLine(c.check, c.job), c.line) << c.what;
    }
    EXPECT_EQ(title(ItemTap::turnOn), "Turn On");
    EXPECT_EQ(title(ItemTap::details), "Show Details");
}

TEST(JobSwitch, LookupsFindTheJobOnItsOwnMachineOnly) {
    const auto snapshot = devtest::fixtureStatus();
    const auto view = devtest::fixtureControl();
    auto agent = jobSwitch(view, devtest::checkOf(snapshot, "Velto agent"));
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->machine, "studio");
    EXPECT_TRUE(agent->job.keep);
    EXPECT_TRUE(agent->reachable);
    EXPECT_EQ(agent->busy, 2);
    EXPECT_FALSE(agent->latest);
    auto sync = jobSwitch(view, devtest::checkOf(snapshot, "Sync agent"));
    ASSERT_TRUE(sync && sync->latest);
    // r1 is still open; the power test below meets it again as the action that holds the machine's
    // buttons.
    EXPECT_EQ(sync->latest->id, "r1");

    // Each copy spoils one field of a check that does have a switch, so each condition is shown to
    // matter by itself. A gone thing gets none even though its label is still listed.
    Check gone = devtest::checkOf(snapshot, "Velto agent");
    gone.presence = Presence::gone;
    Check unlabelled = devtest::checkOf(snapshot, "Velto agent");
    unlabelled.launchdLabel.reset();
    Check unlisted = devtest::checkOf(snapshot, "Velto agent");
    unlisted.machine = "nowhere";
    Check elsewhere = devtest::checkOf(snapshot, "Velto agent");
    elsewhere.launchdLabel = "com.example.backup";  // listed on the laptop only
    for (const Check* c : {&gone, &unlabelled, &unlisted, &elsewhere}) EXPECT_FALSE(jobSwitch(view, *c));
    EXPECT_FALSE(jobSwitch(ControlView::none(), devtest::checkOf(snapshot, "Velto agent")));
}

TEST(JobSwitch, AResultShowsWhileTheLastChangeIsRecent) {
    const Date now = fixtureNow();
    struct Case {
        const char* what;
        std::optional<double> finishedAgo;
        std::optional<double> atAgo;
        ControlState state;
        std::optional<ControlOutcome> result;
    };
    const ControlOutcome done{StatusWord::online, "Done"};
    // Age is counted from finishedAt, or from at when that is unset, and must be under the window:
    // 30 s shows, 60 s doesn't. Finished 90 s ago and taken on 30 s ago shows nothing, since the
    // finish time is the one used. A time ahead of now gives a negative age and still shows. An
    // open action has no result however recent it is.
    std::vector<Case> cases{
        {"30 s", 30, std::nullopt, ControlState::done, done},
        {"60 s", 60, std::nullopt, ControlState::done, std::nullopt},
        {"ahead of now", -10, std::nullopt, ControlState::done, done},
        {"taken on 30 s ago", std::nullopt, 30, ControlState::failed, ControlOutcome{StatusWord::failed, "Failed"}},
        {"finished wins over taken on", 90, 30, ControlState::done, std::nullopt},
        {"no times", std::nullopt, std::nullopt, ControlState::done, std::nullopt},
        {"still open", 5, 5, ControlState::running, std::nullopt},
    };
    for (const auto& c : cases) {
        ControlAction a = actionOf("start", c.state);
        if (c.finishedAgo) a.finishedAt = now - Duration(*c.finishedAgo);
        if (c.atAgo) a.at = now - Duration(*c.atAgo);
        JobSwitch s{"studio", ControlJob{"com.example.job", "running", true, false, std::nullopt}, true, 0, a};
        EXPECT_EQ(s.result(60, now), c.result) << c.what;
    }
    JobSwitch none{"studio", ControlJob{"com.example.job", "running", true, false, std::nullopt}, true, 0, std::nullopt};
    EXPECT_EQ(none.result(60, now), std::nullopt);
}

TEST(JobSwitch, WarningsBeforeAChange) {
    struct Case {
        const char* what;
        const char* state;
        std::optional<std::string> warn;
        bool drops;
        std::int64_t busy;
        JobAction action;
        std::vector<std::string> stops;
        std::vector<std::string> lines;
    };
    // A start gives one line, chosen by whether the job is off, and leaves out warn, replies and
    // stops. For a restart warn takes the place of the usual sentence, whereas for a stop it is
    // added after it. Replies are mentioned only if the job drops them, so 3 busy replies without
    // drops add nothing. The things that go down with it come last, worded as a pause for a
    // restart.
    std::vector<Case> cases{
        {"start an off job", "off", "careful", true, 2, JobAction::start, {"A"}, {"Velto turns it back on."}},
        {"start a running job", "running", std::nullopt, false, 0, JobAction::start, {}, {"It runs now."}},
        {"stop, bare", "running", std::nullopt, false, 0, JobAction::stop, {}, {"It stays off until you turn it on."}},
        {"restart with everything", "running", "Replies stop.", true, 2, JobAction::restart, {"A", "B"},
         {"Replies stop.", "2 replies are running on it and will drop.", "Also drops for a moment: A, B."}},
        {"restart, one reply", "running", std::nullopt, true, 1, JobAction::restart, {},
         {"It stops and starts again.", "1 reply is running on it and will drop."}},
        {"stop, busy but no drops", "running", std::nullopt, false, 3, JobAction::stop, {"A"},
         {"It stays off until you turn it on.", "Also stops: A."}},
        {"stop with a warn keeps its own line", "running", "Replies stop.", true, 1, JobAction::stop, {"A"},
         {"It stays off until you turn it on.", "Replies stop.", "1 reply is running on it and will drop.",
          "Also stops: A."}},
    };
    for (const auto& c : cases) {
        JobSwitch s{"studio", ControlJob{"com.example.job", c.state, false, c.drops, c.warn}, true, c.busy, std::nullopt};
        EXPECT_EQ(s.warning(c.action, c.stops), c.lines) << c.what;
    }
}

class Power : public ::testing::Test {
protected:
    const Date now = fixtureNow();
    const ControlView view = devtest::fixtureControl();
    // Reachable, with nothing open and no latest action, so a test sees only the notes caused by
    // what it adds.
    MachinePower bare(std::vector<PowerAction> unknown = {}) const {
        MachinePower p;
        p.machine = "studio";
        p.actions = {PowerAction::sleep};
        p.unknown = std::move(unknown);
        p.reachable = true;
        return p;
    }
};

TEST_F(Power, TheFixturesComputers) {
    auto studio = power(view, "studio");
    ASSERT_TRUE(studio);
    EXPECT_EQ(studio->actions, (std::vector<PowerAction>{PowerAction::sleep, PowerAction::shutDown}));
    EXPECT_EQ(studio->unknown, std::vector<PowerAction>{PowerAction::restartMac});
    ASSERT_TRUE(studio->open && studio->latest);
    // The open action needn't be a power one: a job action makes the machine working and blocks
    // the buttons, while latest is a different action.
    EXPECT_EQ(studio->open->id, "r1");  // a job action
    EXPECT_EQ(studio->latest->id, "r2");
    EXPECT_TRUE(studio->working());
    EXPECT_FALSE(studio->canPress());
    const std::string heard = "Not heard back yet on how the last action went.";
    EXPECT_EQ(studio->stateWords(std::nullopt), heard);
    EXPECT_EQ(studio->why("Studio"), heard);
    const std::string unknownLine =
        "Not sure whether Studio can restart from here. Its last check didn't finish.";
    // stateWords and why give the same sentence here, yet the notes hold it once, ahead of the
    // line on what the last check left undecided.
    EXPECT_EQ(studio->notes(std::nullopt, "Studio", now),
              (std::vector<PowerNote>{{heard, StatusWord::working}, {unknownLine, std::nullopt}}));
    EXPECT_EQ(studio->stateWords(PowerAction::shutDown), "Shutting down\u2026");
    EXPECT_EQ(studio->warning(PowerAction::sleep),
              (std::vector<std::string>{std::string(warning(PowerAction::sleep)),
                                        "2 replies are running on it and will drop."}));
    // Online but with no power lists; both lists empty; unlisted.
    EXPECT_FALSE(power(view, "gateway"));
    EXPECT_FALSE(power(view, "air"));
    EXPECT_FALSE(power(view, "nowhere"));
}

TEST_F(Power, OnlyInAllowedOrderEachOnce) {
    // sleep is listed twice and after shut-down, and shut-down is in both lists. Each action comes
    // out once in the fixed order, and one known to be allowed drops out of the unknown, so lists
    // of 3 and 2 become 2 and 1. Nothing says the machine is online, so it counts as out of reach.
    auto view2 = test::mustRead<ControlView>(R"({"machines":[{"id":"m","system":["shut-down","sleep","sleep"],
        "systemUnknown":["shut-down","restart-mac"]}]})");
    auto p = power(view2, "m");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->actions, (std::vector<PowerAction>{PowerAction::sleep, PowerAction::shutDown}));
    EXPECT_EQ(p->unknown, std::vector<PowerAction>{PowerAction::restartMac});
    EXPECT_FALSE(p->reachable);
    EXPECT_EQ(p->why("Studio"), "Can't reach Studio right now, so its buttons are off.");
}

TEST_F(Power, TheUnknownLineJoinsItsWords) {
    struct Case {
        std::vector<PowerAction> unknown;
        std::optional<std::string> line;
    };
    // Commas part all but the last two words, which are joined by or with no comma before it. The
    // action restart-mac reads as restart.
    std::vector<Case> cases{
        {{PowerAction::sleep, PowerAction::restartMac, PowerAction::shutDown},
         "Not sure whether Studio can sleep, restart or shut down from here. Its last check didn't finish."},
        {{PowerAction::sleep, PowerAction::shutDown},
         "Not sure whether Studio can sleep or shut down from here. Its last check didn't finish."},
        {{PowerAction::restartMac}, "Not sure whether Studio can restart from here. Its last check didn't finish."},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(bare(c.unknown).unknownLine("Studio"), c.line);
}

TEST_F(Power, RecentResultsAndTheNotesUnderTheButtons) {
    auto finished = [&](std::string action, ControlState state, double ago, std::string detail = "") {
        ControlAction a = actionOf(std::move(action), state);
        a.finishedAt = now - Duration(ago);
        a.detail = std::move(detail);
        return a;
    };
    struct Case {
        const char* what;
        ControlAction latest;
        std::vector<PowerNote> notes;
    };
    // Notes keep a result for 600 s, the edge excluded: 599 shows, 600 is gone. A detail replaces
    // Done but is appended to Failed. Of these results only the troubled ones carry a status word:
    // failed for a failure, unknown for an action that didn't reach the machine.
    std::vector<Case> cases{
        {"restart done 599 s ago", finished("restart-mac", ControlState::done, 599), {{"Restart: Done", std::nullopt}}},
        {"restart done 600 s ago", finished("restart-mac", ControlState::done, 600), {}},
        {"done with a detail", finished("restart-mac", ControlState::done, 10, "back in 40 s"),
         {{"Restart: back in 40 s", std::nullopt}}},
        {"sleep failed", finished("sleep", ControlState::failed, 10, "no power"),
         {{"Sleep: Failed: no power", StatusWord::failed}}},
        {"missed", finished("shut-down", ControlState::missed, 10), {{"Shut down: Didn't reach", StatusWord::unknown}}},
    };
    for (const auto& c : cases) {
        MachinePower p = bare();
        p.latest = c.latest;
        EXPECT_EQ(p.notes(std::nullopt, "Studio", now), c.notes) << c.what;
    }

    // A sleep running as the newest action is both open and latest: its words, no result.
    MachinePower sleeping = bare({PowerAction::shutDown});
    sleeping.open = sleeping.latest = actionOf("sleep", ControlState::running);
    EXPECT_EQ(sleeping.result(600, now), std::nullopt);
    EXPECT_EQ(sleeping.notes(std::nullopt, "Studio", now),
              (std::vector<PowerNote>{
                  {"Going to sleep\u2026", StatusWord::working},
                  {"Not sure whether Studio can shut down from here. Its last check didn't finish.", std::nullopt}}));

    // Out of reach with nothing open: the sentence, then the unknown line.
    MachinePower away = bare({PowerAction::restartMac});
    away.reachable = false;
    away.latest = finished("sleep", ControlState::done, 30);
    // The finished sleep is 30 s old and keeps its note at the top, since being out of reach
    // doesn't remove a result.
    EXPECT_EQ(away.notes(std::nullopt, "Studio", now),
              (std::vector<PowerNote>{
                  {"Sleep: Done", std::nullopt},
                  {"Can't reach Studio right now, so its buttons are off.", std::nullopt},
                  {"Not sure whether Studio can restart from here. Its last check didn't finish.", std::nullopt}}));
    // Asking shows its own words over everything but the unknown line.
    EXPECT_EQ(away.notes(PowerAction::restartMac, "Studio", now).front(),
              (PowerNote{"Restarting\u2026", StatusWord::working}));
    // With no replies running, the action's own sentence is the whole warning.
    EXPECT_EQ(bare().warning(PowerAction::shutDown), std::vector<std::string>{std::string(warning(PowerAction::shutDown))});
}

TEST(AppOpener, WorkingLatestAndProblems) {
    const Date now = fixtureNow();
    const auto view = devtest::fixtureControl();
    auto studio = appOpener(view, "studio");
    ASSERT_TRUE(studio);
    EXPECT_EQ(studio->opens.size(), 2u);
    // Notes has two openings: o1 is still under way while o2, the latest, has failed. The problem
    // is told from the latest even though the other is still working.
    ASSERT_TRUE(studio->working("Notes") && studio->latest("Notes"));
    EXPECT_EQ(studio->working("Notes")->id, "o1");
    EXPECT_EQ(studio->latest("Notes")->id, "o2");
    EXPECT_EQ(studio->problem("Notes", 60, now), "Couldn't open it: no such app.");
    // The same failure is inside a 60 s window and outside a 10 s one. App names match by exact
    // case, so notes in lower case finds nothing.
    EXPECT_EQ(studio->problem("Notes", 10, now), std::nullopt);
    EXPECT_EQ(studio->problem("notes", 60, now), std::nullopt);
    EXPECT_EQ(studio->why(), std::nullopt);
    EXPECT_FALSE(appOpener(view, "air"));  // apps false, though it has openings
    EXPECT_FALSE(appOpener(view, "nowhere"));

    struct Case {
        const char* what;
        ControlState state;
        std::string detail;
        bool timed;
        std::optional<std::string> problem;
    };
    // A detail gets its own full stop, except for missed, which ignores it. A failure without one
    // has a general sentence; unknown keeps its first sentence and puts the detail in place of the
    // second. Without a time the age can't be told, so even a failure shows nothing.
    std::vector<Case> cases{
        {"failed bare", ControlState::failed, "", true, "It couldn't open that app."},
        {"missed", ControlState::missed, "ignored", true, "Didn't reach this computer, so nothing opened. It may be asleep."},
        {"unknown bare", ControlState::unknown, "", true, "Not sure whether it opened. Its answer didn't arrive."},
        {"unknown with words", ControlState::unknown, "timed out", true, "Not sure whether it opened. timed out."},
        {"done", ControlState::done, "", true, std::nullopt},
        {"no times", ControlState::failed, "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        ControlAction a = actionOf("open", c.state);
        a.target = "Mail";
        a.detail = c.detail;
        // Only the time it was taken on is set, which is enough to date the problem.
        if (c.timed) a.at = now - Duration(5);
        // Out of reach, which doesn't hide the problem of an earlier opening; why gives its own
        // sentence beside it.
        AppOpener away{"studio", false, {a}};
        EXPECT_EQ(away.problem("Mail", 60, now), c.problem) << c.what;
        EXPECT_EQ(away.why(), "Can't reach this computer right now, so it can't open apps. It may be asleep.");
    }
}

}  // namespace
}  // namespace velto::kit
