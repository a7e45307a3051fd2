// Heal plans from problems, heal runs over fake job tools, copy notices, and the agents' repair asks
// and answers.

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "Platform/dispatch/MainLoop.h"
#include "VeltoConnect/agents/HealPlan.h"
#include "tests/support/RunOnLoop.h"

namespace velto::connect {
namespace {

using Kind = JobProblem::Kind;
constexpr ConnectAgent helper = ConnectAgent::helper;
constexpr ConnectAgent runner = ConnectAgent::runner;

// Both agents are labelled here, so a heal run with this map reads both jobs even when its plan
// repairs one.
const AgentLabels labels{{helper, "com.kestrelby.velto.connect.helper"}, {runner, "com.kestrelby.velto.connect.runner"}};
const ConnectIdentity me{"com.kestrelby.velto.connect", "7", "/Applications/Velto Connect.app", "K7VELTO3CN"};
const JobProblem missing = JobProblem::of(Kind::notLoaded);
const JobProblem penalty = JobProblem::of(Kind::penaltyBox);
// This problem and the next share their wording; they differ in kind, and the next also carries
// the other bundle's path, which the copy notice shows.
const JobProblem earlier = JobProblem::earlierCopy("it starts /home/ana/.Trash/Velto Connect.app/x, not a program inside "
                                                   "/Applications/Velto Connect.app");
const JobProblem other = JobProblem::otherBundle("it starts /home/ana/Apps/Velto Connect.app/x, not a program inside "
                                                 "/Applications/Velto Connect.app",
                                                 "/home/ana/Apps/Velto Connect.app");

// Each row feeds one set of inputs to the HealPlan constructor and checks its resulting fields, so
// a row states the whole decision and not just the agents chosen.
TEST(HealPlan, WhatIsRepairedAndWhy) {
    struct Case {
        const char* what;
        AgentProblems problems;
        // In the order of the constructor's arguments: agents switched on, agents someone asked to
        // have repaired, and agents whose foreign job was handed to this copy.
        AgentSet enabled, asked, thisCopy;
        std::vector<ConnectAgent> agents;
        std::vector<std::string> details;
        // Empty when there is nothing to repair; otherwise the words that follow "Velto Connect's
        // background jobs" in the note.
        std::optional<std::string> cause;
        bool onlyMissing, routine;
        // Agents left alone because another copy set them up. Being asked for, or handed to this
        // copy, moves an agent from here to the repaired ones.
        std::vector<ConnectAgent> foreign;
    };
    // Enabling decides first: a missing helper gives no repair when only the runner is enabled.
    // With several problems one cause speaks for all: the helper's penalty box and the runner's
    // earlier copy give "had stopped starting", while the details still list both. Two problems of
    // one agent share a detail line, joined by "; ". A foreign job handed to this copy reads as a
    // restart that went unanswered, but the same job when asked for names the other copy.
    const Case cases[] = {
        {"missing while not enabled: nothing", {{helper, {missing}}, {runner, {}}}, {runner}, {}, {}, {}, {}, std::nullopt,
         false, false, {}},
        {"missing while enabled", {{helper, {missing}}, {runner, {}}}, {helper, runner}, {}, {}, {helper},
         {"com.kestrelby.velto.connect.helper: not loaded in systemd"}, "weren't running", true, true, {}},
        {"asked with no problems", {{helper, {}}, {runner, {}}}, {helper, runner}, {helper}, {}, {helper},
         {"com.kestrelby.velto.connect.helper: reset when asked"}, "didn't answer a restart", false, true, {}},
        {"another copy, not asked", {{helper, {other}}, {runner, {}}}, {helper, runner}, {}, {}, {}, {}, std::nullopt,
         false, false, {helper}},
        {"another copy handed to this one", {{helper, {other}}, {runner, {}}}, {helper, runner}, {}, {helper}, {helper},
         {"com.kestrelby.velto.connect.helper: " + other.words()}, "didn't answer a restart", true, true, {}},
        {"another copy, asked", {{helper, {other}}, {runner, {}}}, {helper, runner}, {helper}, {}, {helper},
         {"com.kestrelby.velto.connect.helper: " + other.words()}, "were set up by another copy of the app", false, false,
         {}},
        {"penalty box and an earlier copy", {{helper, {penalty}}, {runner, {earlier}}}, {helper, runner}, {}, {},
         {helper, runner},
         {"com.kestrelby.velto.connect.helper: in the penalty box", "com.kestrelby.velto.connect.runner: " + earlier.words()},
         "had stopped starting", false, false, {}},
        {"an earlier copy alone", {{runner, {earlier, missing}}}, {runner}, {}, {}, {runner},
         {"com.kestrelby.velto.connect.runner: " + earlier.words() + "; not loaded in systemd"},
         "ran from the version before this update", false, true, {}},
        {"an asked label that names neither agent", {{helper, {}}, {runner, {}}}, {}, {}, {}, {}, {}, std::nullopt, false,
         false, {}},
    };
    for (const Case& c : cases) {
        // The plan is a pure result of these arguments, so no job tools or loop are needed here.
        const HealPlan plan(c.problems, labels, c.enabled, c.asked, c.thisCopy);
        EXPECT_EQ(plan.agents, c.agents) << c.what;
        EXPECT_EQ(plan.details, c.details) << c.what;
        EXPECT_EQ(plan.cause, c.cause) << c.what;
        EXPECT_EQ(plan.onlyMissing, c.onlyMissing) << c.what;
        EXPECT_EQ(plan.routine, c.routine) << c.what;
        EXPECT_EQ(plan.foreign, c.foreign) << c.what;
    }
}

TEST(CopyNotice, NamesTheOtherCopyWithTheHomeFolderShort) {
    // Neither agent is asked for or handed over, so both stay foreign and the plan has something
    // to give notice about.
    const HealPlan plan({{helper, {other}}, {runner, {other}}}, labels, {helper, runner}, {}, {});
    EXPECT_EQ(plan.foreignApp, "/home/ana/Apps/Velto Connect.app");
    // The home folder has a trailing slash here and none in the checks below; both forms have to
    // shorten the same way, without losing the slash after "~".
    EXPECT_EQ(CopyNotice::of(plan, "/home/ana/"),
              (CopyNotice{"Another copy of Velto Connect at ~/Apps/Velto Connect.app set up the background jobs. Use this "
                          "copy instead?",
                          {helper, runner},
                          "com.kestrelby.velto.connect.helper: " + other.words() + "\ncom.kestrelby.velto.connect.runner: " +
                              other.words()}));
    // Without a known bundle path the sentence drops its "at ..." part. No agent is enabled here,
    // which shows that a foreign job is reported regardless of that.
    const HealPlan unknown({{helper, {JobProblem::otherBundle("it belongs to x, not y", std::nullopt)}}}, labels, {}, {}, {});
    EXPECT_EQ(CopyNotice::of(unknown, "/home/ana")->sentence,
              "Another copy of Velto Connect set up the background jobs. Use this copy instead?");
    // A plan without foreign agents gives no notice at all, not one with an empty sentence.
    EXPECT_EQ(CopyNotice::of(HealPlan(), "/home/ana"), std::nullopt);
    EXPECT_EQ(homeShortened("/home/ana", "/home/ana"), "~");
    // The home folder must match as whole path components: /home/ana is a text prefix of
    // /home/anabel/x but not its parent.
    EXPECT_EQ(homeShortened("/home/anabel/x", "/home/ana"), "/home/anabel/x");
}

// Job tools that record what the heal run does; each read answers from a queue per label (the last
// answer repeating).
struct FakeTools {
    // One log for all the tools, so a test can check the order between different kinds of step and
    // not only their number.
    std::vector<std::string> done;
    // Keyed by the label asked for. The label inside a queued job plays no part in the lookup, so
    // tests may put a short one such as "h" there.
    std::map<std::string, std::deque<LaunchJob>> jobs;
    // What registerAgain reports for each agent; setting one to false plays a failed registration.
    std::map<ConnectAgent, bool> registers{{helper, true}, {runner, true}};

    // Has no program, process or parent facts, so there is nothing in it to measure against this
    // copy.
    static LaunchJob healthy(const std::string& label) {
        LaunchJob j;
        j.label = label;
        j.loaded = true;
        j.state = "running";
        return j;
    }
    // Sets only the label and leaves the other fields at their defaults, which the heal run takes
    // for a job that isn't there yet.
    static LaunchJob gone(const std::string& label) {
        LaunchJob j;
        j.label = label;
        return j;
    }

    // The functions are listed in the member order of JobTools. Each captures this object, so it
    // has to outlive the run that uses them.
    JobTools tools() {
        return JobTools{
            [this](std::string label) -> asio::awaitable<LaunchJob> {
                done.push_back("read " + label);
                auto& q = jobs[label];
                // A label without a queue reads as healthy, so a test scripts only the jobs that
                // should misbehave.
                LaunchJob j = q.empty() ? healthy(label) : q.front();
                // The last answer is never removed: {gone, healthy} reads gone once and healthy
                // from then on, while {gone} stays gone for the whole run.
                if (q.size() > 1) q.pop_front();
                co_return j;
            },
            [this](std::string label) -> asio::awaitable<void> {
                done.push_back("bootOut " + label);
                co_return;
            },
            [this](ConnectAgent a) -> asio::awaitable<void> {
                done.push_back("switchOff " + std::string(agentName(a)));
                co_return;
            },
            [this](ConnectAgent a) -> asio::awaitable<bool> {
                done.push_back("registerAgain " + std::string(agentName(a)));
                co_return registers[a];
            },
            [this](double seconds) -> asio::awaitable<void> {
                // Fractions are cut off in the log, so a pause of one second reads "wait 1".
                done.push_back("wait " + std::to_string(static_cast<int>(seconds)));
                co_return;
            },
        };
    }
};

// Each test gets a fresh loop and fresh tools, so the log starts empty.
class HealRun : public ::testing::Test {
protected:
    std::optional<HealNote> heal(const HealPlan& plan) {
        // The namespace is spelled out because this method's own name hides the free function. The
        // last argument is the number of pauses allowed before the run gives up. The tools'
        // temporary object lasts until runOnLoop returns, which the coroutines need.
        return velto::test::runOnLoop(loop, connect::heal(plan, me, labels, fake.tools(), 10));
    }
    platform::MainLoop loop;
    FakeTools fake;
};

TEST_F(HealRun, AMissingHelperIsRegisteredAgainAndComesBack) {
    const HealPlan plan({{helper, {missing}}, {runner, {}}}, labels, {helper, runner}, {}, {});
    // Two answers make the first check fail and the second succeed, so the run has to pause
    // exactly once.
    fake.jobs["com.kestrelby.velto.connect.helper"] = {FakeTools::gone("h"), FakeTools::healthy("h")};
    EXPECT_EQ(heal(plan), (HealNote{"Velto Connect's background jobs weren't running, so they were switched off and "
                                    "registered again, and they are running.",
                                    "com.kestrelby.velto.connect.helper: not loaded in systemd", true, true}));
    // The job is booted out before its agent is switched off and registered again. Then both
    // labelled jobs are read, although only the helper was repaired; the helper is gone in the
    // first round, so one pause and a second full round follow.
    EXPECT_EQ(fake.done, (std::vector<std::string>{
                             "bootOut com.kestrelby.velto.connect.helper", "switchOff helper", "registerAgain helper",
                             "read com.kestrelby.velto.connect.helper", "read com.kestrelby.velto.connect.runner", "wait 1",
                             "read com.kestrelby.velto.connect.helper", "read com.kestrelby.velto.connect.runner"}));
}

TEST_F(HealRun, AFailedRegistrationStillHandlesTheOthersAndDoesNotPoll) {
    const HealPlan plan({{helper, {penalty}}, {runner, {penalty}}}, labels, {helper, runner}, {}, {});
    // The first agent fails, which shows that the loop carries on to the runner instead of
    // stopping there.
    fake.registers[helper] = false;
    const auto note = heal(plan);
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->ok);
    EXPECT_EQ(note->sentence, "Velto Connect's background jobs had stopped starting, and registering them again didn't bring "
                              "them back: check their services with systemctl --user status.");
    // One line for each repaired agent, in plan order, including the runner whose registration
    // succeeded.
    EXPECT_EQ(note->details, "com.kestrelby.velto.connect.helper: in the penalty box\n"
                             "com.kestrelby.velto.connect.runner: in the penalty box");
    // There are no reads or waits after the two registrations: once one has failed, the outcome is
    // settled and polling could not change it.
    EXPECT_EQ(fake.done, (std::vector<std::string>{"bootOut com.kestrelby.velto.connect.helper", "switchOff helper",
                                                   "registerAgain helper", "bootOut com.kestrelby.velto.connect.runner",
                                                   "switchOff runner", "registerAgain runner"}));
}

TEST_F(HealRun, JobsStillFailingAfterTenPausesFail) {
    const HealPlan plan({{helper, {missing}}}, labels, {helper}, {}, {});
    // A single queued answer repeats, so the helper never comes back however often it is read.
    fake.jobs["com.kestrelby.velto.connect.helper"] = {FakeTools::gone("h")};
    const auto note = heal(plan);
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->ok);
    EXPECT_EQ(std::count(fake.done.begin(), fake.done.end(), "wait 1"), 10);
    // One read before the first pause and one after each of the ten gives eleven. The runner is
    // read as well but isn't counted here.
    EXPECT_EQ(std::count(fake.done.begin(), fake.done.end(), "read com.kestrelby.velto.connect.helper"), 11);
}

TEST_F(HealRun, AnEmptyPlanDoesNothing) {
    // The helper is missing but not enabled, so the plan names no agents. The run then gives no
    // note, which callers can tell apart from a note of success.
    EXPECT_EQ(heal(HealPlan({{helper, {missing}}, {runner, {}}}, labels, {}, {}, {})), std::nullopt);
    EXPECT_TRUE(fake.done.empty());
}

TEST(HealAsk, ParsesTheStampAndTheAgents) {
    // One character over the accepted stamp length; the next string is exactly at it.
    const std::string fortyOne(41, '1');
    const std::string forty(40, '1');
    const auto at = platform::Date::fromUnix(1714558830);  // 2024-05-01T10:20:30Z
    struct Case {
        std::string text;
        // Empty when the text is refused as a whole. An accepted ask may still have no date or
        // name no agent.
        std::optional<HealAsk> ask;
    };
    // The stamp keeps its own spelling next to the instant it stands for: 11:20:30 at +01:00
    // equals 10:20:30Z. A string that isn't a date is still accepted, without an instant. A label
    // that is a number or null counts as left out and means both agents, but an unknown string
    // means none. Length is counted in visible characters: forty times "e" with a combining accent
    // on the last is 41 code points and 42 bytes, yet passes, while 41 digits are refused.
    const Case cases[] = {
        {R"({"at":"2024-05-01T10:20:30Z"})", HealAsk{"2024-05-01T10:20:30Z", at, {helper, runner}}},
        {R"({"at":"2024-05-01T10:20:30Z","label":"com.kestrelby.velto.connect.runner","x":1})",
         HealAsk{"2024-05-01T10:20:30Z", at, {runner}}},
        {R"({"at":"2024-05-01T11:20:30.000+01:00"})", HealAsk{"2024-05-01T11:20:30.000+01:00", at, {helper, runner}}},
        {R"({"at":"s","label":"com.example.nobody"})", HealAsk{"s", std::nullopt, {}}},
        {R"({"at":"s","label":7})", HealAsk{"s", std::nullopt, {helper, runner}}},
        {R"({"at":"s","label":null})", HealAsk{"s", std::nullopt, {helper, runner}}},
        {R"({"at":")" + forty + R"("})", HealAsk{forty, std::nullopt, {helper, runner}}},
        {"{\"at\":\"" + std::string(40, 'e') + "\xCC\x81\"}",
         HealAsk{std::string(40, 'e') + "\xCC\x81", std::nullopt, {helper, runner}}},
        {R"({"at":")" + fortyOne + R"("})", std::nullopt},
        {R"({"at":""})", std::nullopt},
        {R"({"at":1714558830})", std::nullopt},
        {R"({"label":"com.kestrelby.velto.connect.helper"})", std::nullopt},
        {R"(["at"])", std::nullopt},
        {"not json", std::nullopt},
        {"{\"at\":\"\xFF\"}", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHealAsk(c.text, labels), c.ask) << c.text;
}

// Compares whole strings because key order and escaping are part of the result: keys come in
// alphabetical order and each "/" is written as "\/".
TEST(HealResult, ExactBytes) {
    const HealNote note{"Velto Connect's background jobs weren't running, so they were switched off and registered again, "
                        "and they are running.",
                        "com.kestrelby.velto.connect.helper: it starts /opt/x.app/y, not a program inside /A.app", true,
                        false};
    // No note means nothing had to be repaired, which counts as success; the details key is then
    // left out, not written empty.
    EXPECT_EQ(HealNote::resultJSON("2024-05-01T10:20:30Z", std::nullopt, std::nullopt),
              R"({"at":"2024-05-01T10:20:30Z","ok":true,"sentence":"Velto Connect's background jobs are fine."})");
    EXPECT_EQ(HealNote::resultJSON("s", note, std::nullopt),
              R"({"at":"s","details":"com.kestrelby.velto.connect.helper: it starts \/opt\/x.app\/y, not a program inside )"
              R"(\/A.app","ok":true,"sentence":"Velto Connect's background jobs weren't running, so they were switched off )"
              R"(and registered again, and they are running."})");
    // A reason for not registering from here outranks the note: the note is a success, yet the
    // answer says false, carries the refusal's sentence and drops the details.
    EXPECT_EQ(HealNote::resultJSON("s", note, "it runs from /tmp/V.app, not from Applications"),
              R"({"at":"s","ok":false,"sentence":"Velto Connect won't register its background jobs from here: it runs from )"
              R"(\/tmp\/V.app, not from Applications."})");
}

}  // namespace
}  // namespace velto::connect
