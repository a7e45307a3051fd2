/*
 * Checks how a JSON description of machines, jobs and recent actions is read into a ControlView,
 * and what its actions then say about themselves. Reading is forgiving: a bad field takes its
 * default and a row without its key is dropped, while a top level that is not an object fails. The
 * later tests build actions directly or from short JSON and look at outcome, openness and power
 * words.
 */
#include "VeltoKit/devices/ControlView.h"

#include <gtest/gtest.h>

#include "VeltoKit/devices/JobAction.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;

TEST(ControlView, AnEmptyObjectIsNothingToControlAndOnlyANonObjectFails) {
    EXPECT_EQ(mustRead<ControlView>("{}"), ControlView::none());
    // Lists of the wrong type (null, a string, a number) count as absent, so the result still
    // equals the empty view.
    EXPECT_EQ(mustRead<ControlView>(R"({"machines":null,"recent":"x","opens":7})"), ControlView::none());
    EXPECT_FALSE(test::read<ControlView>("[]"));
    EXPECT_FALSE(test::read<ControlView>(""));
}

TEST(ControlView, ActionsFallBackFieldByFieldAndOnlyAnIdIsRequired) {
    // The first row has no id and is dropped, so five rows give four actions and the indexes below
    // are one less than in the JSON: recent[0] is "a1".
    auto view = mustRead<ControlView>(R"({"recent":[
        {"machine":"m1"},
        {"id":"a1"},
        {"id":"a2","at":"2026-03-01T10:00:00Z","machine":"m1","action":"restart","target":"com.x.job",
         "state":"failed","detail":"disk full","finishedAt":"not a time"},
        {"id":"a3","state":"exploded"},
        {"id":"a4","state":3,"machine":5}
    ]})");
    ASSERT_EQ(view.recent.size(), 4u);
    const auto& bare = view.recent[0];
    EXPECT_EQ(bare.id, "a1");
    EXPECT_EQ(bare.machine, "");
    EXPECT_EQ(bare.action, "");
    EXPECT_EQ(bare.target, "");
    EXPECT_EQ(bare.detail, "");
    EXPECT_EQ(bare.state, ControlState::unknown);
    EXPECT_FALSE(bare.at);
    EXPECT_FALSE(bare.finishedAt);
    EXPECT_EQ(bare.outcome(), (ControlOutcome{StatusWord::unknown, "Not sure"}));

    const auto& full = view.recent[1];
    EXPECT_EQ(full.at, platform::Date::fromUnix(1772359200));
    // A time that cannot be parsed is left empty without costing the row its other fields.
    EXPECT_FALSE(full.finishedAt);
    EXPECT_EQ(full.outcome(), (ControlOutcome{StatusWord::failed, "Failed: disk full"}));
    // An unfamiliar word and a number both end as unknown, so a state added by a newer hub does
    // not lose the action.
    EXPECT_EQ(view.recent[2].state, ControlState::unknown);
    EXPECT_EQ(view.recent[3].state, ControlState::unknown);
    EXPECT_EQ(view.recent[3].machine, "");
}

TEST(ControlView, JobsAndMachinesTakeTheirDefaults) {
    // Row m1 mixes wrong types with good ones: busy "2" and online "yes" fall back to 0 and false.
    // The job without a label goes, and so does the machine without an id.
    auto view = mustRead<ControlView>(R"({"machines":[
        {"id":"m1","busy":"2","online":"yes","jobs":[{"label":"com.x.a"},{"state":"off"},
                                                    {"label":"com.x.b","state":"off","keep":false,"drops":true,"warn":"Careful"}],
         "system":["sleep","restart","shut-down"],"systemUnknown":["restart-mac",4]},
        {"id":"m2","busy":2.5,"online":true,"apps":true},
        {"online":true}
    ]})");
    ASSERT_EQ(view.machines.size(), 2u);
    const auto& m1 = view.machines[0];
    EXPECT_EQ(m1.busy, 0);
    EXPECT_FALSE(m1.online);
    EXPECT_FALSE(m1.apps);
    // "restart" is a job word and not a power word, so it drops out of the list and the other two
    // keep their order. The number 4 goes the same way from the second list.
    EXPECT_EQ(m1.system, (std::vector<PowerAction>{PowerAction::sleep, PowerAction::shutDown}));
    EXPECT_EQ(m1.systemUnknown, std::vector<PowerAction>{PowerAction::restartMac});
    ASSERT_EQ(m1.jobs.size(), 2u);
    // A job with just a label is taken as running, kept, not dropping anything and without a
    // warning.
    EXPECT_EQ(m1.jobs[0], (ControlJob{"com.x.a", "running", true, false, std::nullopt}));
    EXPECT_EQ(m1.jobs[1], (ControlJob{"com.x.b", "off", false, true, "Careful"}));
    // 2.5 is not a whole number, so it falls back to 0 and is not rounded.
    EXPECT_EQ(view.machines[1].busy, 0);
    EXPECT_TRUE(view.machines[1].online);
    EXPECT_TRUE(view.machines[1].apps);
}

TEST(ControlView, OutcomeOfEachState) {
    struct Case {
        ControlState state;
        std::string detail;
        ControlOutcome outcome;
        bool open;
    };
    // Detail is used by the failed state and ignored by done. It is tested for being empty, not
    // blank: two spaces are added after "Failed: " unchanged, which gives three spaces in a row.
    // Waiting and running are the open states.
    std::vector<Case> cases{
        {ControlState::waiting, "", {StatusWord::working, "Asking"}, true},
        {ControlState::running, "", {StatusWord::working, "Working"}, true},
        {ControlState::done, "ignored", {StatusWord::online, "Done"}, false},
        {ControlState::failed, "", {StatusWord::failed, "Failed"}, false},
        {ControlState::failed, "  ", {StatusWord::failed, "Failed:   "}, false},
        {ControlState::missed, "", {StatusWord::unknown, "Didn't reach"}, false},
        {ControlState::unknown, "", {StatusWord::unknown, "Not sure"}, false},
    };
    for (const auto& c : cases) {
        ControlAction a;
        a.id = "x";
        a.state = c.state;
        a.detail = c.detail;
        EXPECT_EQ(a.outcome(), c.outcome) << rawValue(c.state);
        EXPECT_EQ(a.isOpen(), c.open) << rawValue(c.state);
    }
}

TEST(ControlView, HasOpenActionLooksAtBothLists) {
    // The one open action sits in the second list, so looking at the recent list alone would miss
    // it.
    auto open = mustRead<ControlView>(R"({"recent":[{"id":"a","state":"done"}],"opens":[{"id":"b","state":"waiting"}]})");
    EXPECT_TRUE(open.hasOpenAction());
    auto closed = mustRead<ControlView>(R"({"recent":[{"id":"a","state":"missed"}],"opens":[{"id":"b","state":"failed"}]})");
    EXPECT_FALSE(closed.hasOpenAction());
    EXPECT_FALSE(ControlView::none().hasOpenAction());
}

TEST(PowerAction, WordsIdsAndTheQuestion) {
    // Jobs and power share one action field, and the distinct words "restart" and "restart-mac"
    // keep restarting a job apart from restarting the whole Mac. Raw words must match in letter
    // case.
    EXPECT_EQ(powerActionFromRaw("restart"), std::nullopt);
    EXPECT_EQ(powerActionFromRaw("restart-mac"), PowerAction::restartMac);
    EXPECT_EQ(jobActionFromRaw("restart"), JobAction::restart);
    EXPECT_EQ(jobActionFromRaw("Restart"), std::nullopt);
    EXPECT_EQ(rawValue(PowerAction::shutDown), "shut-down");
    EXPECT_EQ(title(PowerAction::shutDown), "Shut down");
    EXPECT_EQ(yes(PowerAction::shutDown), "Shut Down");
    EXPECT_EQ(working(PowerAction::sleep), "Going to sleep\u2026");
    EXPECT_EQ(question(PowerAction::shutDown, "Studio"), "Shut down Studio?");
    EXPECT_EQ(controlStateFromRaw("exploded"), std::nullopt);
    ControlAction a;
    a.action = "restart-mac";
    EXPECT_EQ(a.power(), PowerAction::restartMac);
    // A job word gives no power action, so the caller can tell the two kinds apart from the same
    // field.
    a.action = "restart";
    EXPECT_EQ(a.power(), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
