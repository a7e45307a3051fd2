// The check-and-repair pass on the manual clock against a fake systemctl: its pauses, its systemctl calls
// in order, and what it hands the panel.

#include <gtest/gtest.h>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/log/LogCapture.h"
#include "VeltoConnect/agents/AgentJobs.h"
#include "VeltoConnect/agents/RepairPass.h"
#include "tests/VeltoConnect/agents/AgentsFixture.h"

namespace velto::connect {
namespace {

using namespace fixture;
using namespace std::chrono_literals;
using Reply = velto::test::FakeSystemctl::Reply;
// Runs repairJobs from start to end with scripted systemctl replies and a manual clock, then
// compares the pauses, the commands and the outcome. The fixture first makes both jobs look
// healthy; a test then overrides the helper's replies or the place its process runs from, and
// calls pass(), which moves the clock on whenever the pass waits. Replies have to be scripted
// before pass(), because it returns only when the repair has ended or stalled. The last two tests
// leave the pass out and question AgentJobs directly.
constexpr ConnectAgent helperAgent = ConnectAgent::helper;
// The pids must differ: the process lookup in pass() tells the helper from the runner by them.
constexpr pid_t helperPid = 4242;
constexpr pid_t runnerPid = 4343;

// The text that "systemctl show" would print for a running unit. It gives two separate clues to
// where a job comes from: ExecStart names the program the unit starts, and MainPID leads through
// the process lookup to the program really running.
std::string healthy(const std::string& program, pid_t pid) {
    return "LoadState=loaded\nActiveState=active\nSubState=running\nResult=success\nExecMainStatus=0\nExecMainCode=0\n"
           "NRestarts=0\nFragmentPath=/x\nExecStart={ path=" + program + " ; argv[]=" + program + " helper ; ignore_errors=no }\n"
           "MainPID=" + std::to_string(pid) + "\n";
}
// systemd doesn't know the unit and no process runs. The tests pair this with an is-enabled reply
// that still says "enabled", which makes the job count as missing rather than switched off.
const std::string notFound = "LoadState=not-found\nActiveState=inactive\nSubState=dead\nResult=success\nExecMainStatus=0\n"
                             "ExecMainCode=0\nNRestarts=0\nFragmentPath=\nExecStart=\nMainPID=0\n";

// The result is stored as the last step, so a filled optional is the sign that the pass has ended.
// The sets and tools are moved into the coroutine, but agents and out are plain pointers that must
// outlive it.
asio::awaitable<void> passInto(AgentRegistration* agents, AgentSet asked, AgentSet thisCopy, JobTools tools,
                               std::optional<RepairOutcome>* out) {
    *out = co_await repairJobs(*agents, std::move(asked), std::move(thisCopy), std::move(tools));
}

class RepairPass : public ::testing::Test, protected AgentsHere {
protected:
    RepairPass() {
        for (const char* unit : {helperUnit, runnerUnit}) {
            writeUnit(unit);
            systemctl.answer(isEnabled(unit), Reply{0, "enabled\n"});
        }
        systemctl.answer(show(helperUnit), Reply{0, healthy(launcher(), helperPid)});
        systemctl.answer(show(runnerUnit), Reply{0, healthy(launcher(), runnerPid)});
        // Commands without a scripted reply, such as disable, daemon-reload and enable, exit with
        // 0 and print nothing, so a repair's steps succeed unless a test says otherwise.
        systemctl.otherwise(Reply{0, ""});
    }

    std::string launcher() const { return (bundle() / "Contents/MacOS/Velto Connect Helper").string(); }

    // Runs one pass to its end, moving the clock on by each pause as the pass takes it.
    RepairOutcome pass(AgentSet asked = {}, AgentSet thisCopy = {}, AgentsSetup s = {}) {
        // An empty bundle means the test gave no setup of its own. Either way processPath is
        // replaced below, so where the helper runs from is set through runningFrom and not through
        // the setup.
        if (s.bundle.empty()) s = setup();
        s.processPath = [this](pid_t pid) -> std::optional<std::string> {
            // The runner's process can't be looked at; the helper's is where the test says.
            if (pid == helperPid) return runningFrom;
            return std::nullopt;
        };
        // Registration and jobs are built anew for each pass. Two passes in one test share the
        // unit files, the scripted replies, the clock and the waits recorded so far.
        AgentRegistration agents(std::move(s));
        AgentJobs jobs(agents, clock, pool);
        JobTools tools = jobs.tools();
        // The capture copies the real wait before the assignment replaces it; calling tools.wait
        // from inside would call this wrapper again. The pause is recorded before the wait begins,
        // so waits.back() is the one pending when the loop below moves the clock.
        tools.wait = [this, wait = tools.wait](double seconds) {
            waits.push_back(seconds);
            return wait(seconds);
        };
        std::optional<RepairOutcome> out;
        auto task = platform::spawn(loop, passInto(&agents, std::move(asked), std::move(thisCopy), std::move(tools), &out));
        // Each round runs the loop until the pass has ended or sleeps on a timer, then advances by
        // exactly the pause just recorded. With pauses of 10 and 20 s it goes round twice and ends
        // in the third. If neither happens within the limit, the loop stops and the check below
        // reports it.
        while (!out) {
            const bool moved = loop.runUntil([&] { return out.has_value() || clock.pendingTimers() > 0; }, 20s);
            if (out || !moved) break;
            clock.advance(platform::Duration(waits.back()));
        }
        EXPECT_TRUE(out) << "the pass didn't end";
        return out.value_or(RepairOutcome{});
    }

    // One look at the jobs, in its fixed order: both is-enabled questions first, then both shows.
    // A second look repeats all four calls.
    std::vector<std::string> showsAndChecks() const {
        return {isEnabled(helperUnit), isEnabled(runnerUnit), show(helperUnit), show(runnerUnit)};
    }

    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1714558830)};
    platform::BackgroundPool pool{loop};
    platform::LogCapture log;
    std::vector<double> waits;
    // Unset, the helper's process can't be looked at either. The pass doesn't hold that against
    // the job: tests that leave it unset still end with an empty outcome.
    std::optional<std::string> runningFrom;
};

TEST_F(RepairPass, ARefusalTouchesNothing) {
    AgentsSetup s = setup();
    s.environment["VELTO_CONNECT_DIR"] = "/tmp/x";
    // The middle member carries the reason for refusing; there is neither a note nor a notice. The
    // refusal comes before the first pause, hence no waits and no systemctl calls.
    EXPECT_EQ(pass({}, {}, s), (RepairOutcome{std::nullopt, "VELTO_CONNECT_DIR is set, so this is a test or development run",
                                              std::nullopt}));
    EXPECT_TRUE(systemctl.calls().empty());
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(RepairPass, AHealthyRoutineCheckPausesOnceAndShowsEachUnitOnce) {
    runningFrom = launcher();
    EXPECT_EQ(pass(), RepairOutcome{});
    EXPECT_EQ(waits, std::vector<double>{10});
    EXPECT_EQ(systemctl.calls(), showsAndChecks());
    EXPECT_TRUE(log.messages("login").empty());
}

TEST_F(RepairPass, AJobMissingWhileEnabledIsLookedAtAgainAfterTwentySeconds) {
    // The first look, after 10 s, finds the helper gone although it is enabled, so the pass waits
    // 20 s and looks again. The second reply is healthy, and nothing is switched off or
    // registered.
    systemctl.answer(show(helperUnit), std::vector<Reply>{{0, notFound}, {0, healthy(launcher(), helperPid)}});
    EXPECT_EQ(pass(), RepairOutcome{}) << "it came back meanwhile";
    EXPECT_EQ(waits, (std::vector<double>{10, 20}));
    auto twice = showsAndChecks();
    for (const auto& call : showsAndChecks()) twice.push_back(call);
    EXPECT_EQ(systemctl.calls(), twice);
}

TEST_F(RepairPass, AJobStillMissingIsRegisteredAgain) {
    // The replies are used up one per look: missing after 10 s, missing after 20 s more, missing
    // right after registering again, then healthy 1 s later. That last short pause is the 1 in
    // waits.
    systemctl.answer(show(helperUnit), std::vector<Reply>{{0, notFound}, {0, notFound}, {0, notFound},
                                                          {0, healthy(launcher(), helperPid)}});
    const RepairOutcome outcome = pass();
    ASSERT_TRUE(outcome.note);
    EXPECT_EQ(*outcome.note, (HealNote{"Velto Connect's background jobs weren't running, so they were switched off and "
                                       "registered again, and they are running.",
                                       std::string(helperLabel) + ": not loaded in systemd", true, true}));
    EXPECT_EQ(waits, (std::vector<double>{10, 20, 1}));
    EXPECT_EQ(log.messages("login"), (std::vector<std::string>{outcome.note->sentence + " " + outcome.note->details}));
}

TEST_F(RepairPass, AnAskHasNoFirstPauseAndResetsTheAgent) {
    // The helper's replies are healthy here, so being asked for is enough to reset it. The runner
    // is shown along with it, but no command changes it.
    const RepairOutcome outcome = pass({helperAgent});
    ASSERT_TRUE(outcome.note);
    EXPECT_EQ(outcome.note->sentence, "Velto Connect's background jobs didn't answer a restart, so they were switched off and "
                                      "registered again, and they are running.");
    EXPECT_EQ(outcome.note->details, std::string(helperLabel) + ": reset when asked");
    EXPECT_TRUE(waits.empty());
    // The command comes up twice in the list below, once to stop the job and once as part of
    // switching it off. The "--" ends the options, so the unit name can't be read as one.
    const std::string disable = std::string("disable --now -- ") + helperUnit;
    EXPECT_EQ(systemctl.calls(),
              (std::vector<std::string>{isEnabled(helperUnit), isEnabled(runnerUnit), show(helperUnit), show(runnerUnit),
                                        // boot-out
                                        disable, std::string("reset-failed -- ") + helperUnit,
                                        // switched off
                                        disable, "daemon-reload",
                                        // registered again
                                        "daemon-reload", std::string("enable --now -- ") + helperUnit, isEnabled(helperUnit),
                                        // healthy again
                                        show(helperUnit), show(runnerUnit)}));
    EXPECT_TRUE(std::filesystem::exists(unitPath(helperUnit))) << "written again";
}

TEST_F(RepairPass, AJobOfAnotherCopyIsLeftAloneUntilHandedOver) {
    const std::string otherLauncher = "/opt/Other/Velto Connect.app/Contents/MacOS/Velto Connect Helper";
    // Both clues point to the other copy: the unit starts its launcher and the process runs from
    // there. The details therefore name two problems for one job, joined by a semicolon.
    systemctl.answer(show(helperUnit), Reply{0, healthy(otherLauncher, helperPid)});
    runningFrom = otherLauncher;
    const RepairOutcome asked = pass();
    EXPECT_EQ(asked.note, std::nullopt);
    ASSERT_TRUE(asked.notice);
    EXPECT_EQ(asked.notice->sentence, "Another copy of Velto Connect at /opt/Other/Velto Connect.app set up the background "
                                      "jobs. Use this copy instead?");
    EXPECT_EQ(asked.notice->agents, AgentSet{helperAgent});
    EXPECT_EQ(asked.notice->details, std::string(helperLabel) + ": it starts " + otherLauncher + ", not a program inside " +
                                         bundle().string() + "; it is running " + otherLauncher + ", not a program inside " +
                                         bundle().string());
    // Without the user's consent the pass must not take the job over, so no enable may appear
    // among the calls.
    for (const auto& call : systemctl.calls()) EXPECT_FALSE(call.starts_with("enable")) << call;

    // Yes to "Use this copy instead?": no first pause, but with the other copy's problems set aside nothing
    // but a missing job is left, so the pass looks once more after 20 s; then the job is registered from this
    // copy and comes back from here.
    systemctl.forgetCalls();
    // pass() appends to waits, so the 10 s of the first pass would otherwise still stand before
    // the 20 expected below.
    waits.clear();
    systemctl.answer(show(helperUnit), std::vector<Reply>{{0, healthy(otherLauncher, helperPid)},
                                                          {0, healthy(otherLauncher, helperPid)},
                                                          {0, healthy(launcher(), helperPid)}});
    // The process lookup gives one fixed answer for the whole pass, so it says "this copy" from
    // the start. The first two shows still carry the other launcher, and the third is the look
    // after registering.
    runningFrom = launcher();
    const RepairOutcome handed = pass({}, {helperAgent});
    EXPECT_EQ(handed.notice, std::nullopt);
    ASSERT_TRUE(handed.note);
    EXPECT_EQ(handed.note->sentence, "Velto Connect's background jobs didn't answer a restart, so they were switched off "
                                     "and registered again, and they are running.");
    EXPECT_EQ(waits, std::vector<double>{20});
    const auto calls = systemctl.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("enable --now -- ") + helperUnit), 1);
}

TEST_F(RepairPass, ACopyInTheTrashOfTheSameTeamIsAnEarlierCopy) {
    const auto trash = home() / ".local/share/Trash/files/Velto Connect.app";
    // The Info.plist in the trashed bundle tells whose copy it is: here the same bundle ID and the
    // same team as this app. The path is made relative because dir.write takes it from the
    // temporary folder.
    dir.write(std::filesystem::relative(trash / "Contents/Info.plist", dir.path()).string(),
              infoOf(AgentRegistration::defaultBundleID, "0", team));
    const std::string trashed = (trash / "Contents/MacOS/Velto Connect Helper").string();
    // Just one look comes before the repair. If the pass looked again first, as it does for a
    // missing job, it would use up the healthy reply and end without a note.
    systemctl.answer(show(helperUnit), std::vector<Reply>{{0, healthy(trashed, helperPid)}, {0, healthy(launcher(), helperPid)}});
    const RepairOutcome outcome = pass();
    ASSERT_TRUE(outcome.note);
    EXPECT_EQ(outcome.note->sentence, "Velto Connect's background jobs ran from the version before this update, so they were "
                                      "switched off and registered again, and they are running.");
    EXPECT_TRUE(outcome.note->routine);
    EXPECT_EQ(outcome.notice, std::nullopt);

    // Signed by another team, the same copy is someone else's.
    dir.write(std::filesystem::relative(trash / "Contents/Info.plist", dir.path()).string(),
              infoOf(AgentRegistration::defaultBundleID, "0", "OTHERTEAM1"));
    systemctl.answer(show(helperUnit), Reply{0, healthy(trashed, helperPid)});
    const RepairOutcome foreign = pass();
    EXPECT_EQ(foreign.note, std::nullopt);
    ASSERT_TRUE(foreign.notice);
    EXPECT_EQ(foreign.notice->sentence, "Another copy of Velto Connect at ~/.local/share/Trash/files/Velto Connect.app set up "
                                        "the background jobs. Use this copy instead?");
}

// The service manager doesn't tell who registered a unit: the unit itself says, so a unit that another
// copy (or an earlier version of this one) wrote for a program at this very path is still told.
TEST_F(RepairPass, TheUnitSaysWhichApplicationRegisteredIt) {
    AgentsSetup s = setup();
    // Every pid runs from this copy's launcher, so a problem found below can't come from the
    // process and must come from the unit file or the shown state.
    s.processPath = [this](pid_t) -> std::optional<std::string> { return launcher(); };
    AgentRegistration agents(std::move(s));
    AgentJobs jobs(agents, clock, pool);
    const ConnectIdentity identity = agents.identity();
    ASSERT_EQ(identity.version, "1");
    const std::string stopped = "LoadState=loaded\nActiveState=inactive\nSubState=dead\nResult=success\nExecMainStatus=0\n"
                                "ExecMainCode=1\nNRestarts=0\nExecStart={ path=" + launcher() + " ; argv[]=" + launcher() +
                                " helper ; ignore_errors=no }\nMainPID=0\n";
    const std::string unitFile = unitPath(helperUnit).string();
    struct Case {
        const char* name;
        std::string unit;
        std::string shown;
        std::vector<JobProblem> problems;
    };
    // The version equals this app's, so the identifier alone makes the unit foreign. The older
    // unit is the reverse: its identifier matches and its version is 0 against 1.
    const std::string other = "[Unit]\nX-Velto-Parent-Bundle-Identifier=\"com.other.velto\"\nX-Velto-Parent-Bundle-Version=\"1\"\n";
    const std::string older = std::string("[Unit]\nX-Velto-Parent-Bundle-Identifier=\"") + AgentRegistration::defaultBundleID +
                              "\"\nX-Velto-Parent-Bundle-Version=\"0\"\n";
    // An older unit counts as an earlier copy when its job is stopped, but not when the process
    // already runs from here. A foreign identifier counts even then, and a unit naming no
    // application raises nothing.
    const std::vector<Case> cases = {
        {"another copy's", other, healthy(launcher(), helperPid),
         {JobProblem::otherBundle(std::string("it belongs to com.other.velto, not ") + AgentRegistration::defaultBundleID,
                                  std::nullopt)}},
        {"an earlier version's, stopped", older, stopped,
         {JobProblem::earlierCopy("its parent bundle version is 0, this app's is 1")}},
        {"an earlier version's, running from here", older, healthy(launcher(), helperPid), {}},
        {"one naming no application", "[Unit]\n", healthy(launcher(), helperPid), {}},
    };
    for (const auto& c : cases) {
        dir.write(std::filesystem::relative(unitFile, dir.path()).string(), c.unit);
        std::string shown = c.shown;
        // "FragmentPath=/x" and its newline are 16 characters. Taking them out where present
        // leaves one FragmentPath line, the one added next, which leads to the unit file just
        // written. The stopped text has no such line, hence the check.
        if (auto at = shown.find("FragmentPath=/x\n"); at != std::string::npos) shown.erase(at, 16);
        shown += "FragmentPath=" + unitFile + "\n";
        systemctl.answer(show(helperUnit), Reply{0, shown});
        std::optional<LaunchJob> job;
        // The lambda captures nothing on purpose: it is a temporary that is gone after this
        // statement, while its coroutine runs on. Parameters are copied into the coroutine, so the
        // two pointers stay usable.
        auto task = platform::spawn(loop, [](AgentJobs* j, std::optional<LaunchJob>* out) -> asio::awaitable<void> {
            *out = co_await j->launchJob(helperLabel);
        }(&jobs, &job));
        loop.runUntil([&] { return job.has_value(); });
        ASSERT_TRUE(job) << c.name;
        EXPECT_EQ(job->problems(identity), c.problems) << c.name;
    }
}

TEST_F(RepairPass, AJobsCopiesAreEachBundleOnce) {
    AgentRegistration agents(setup());
    AgentJobs jobs(agents, clock, pool);
    std::optional<std::map<std::string, CopyFacts>> copies;
    auto task = platform::spawn(loop, [](AgentJobs* j, std::optional<std::map<std::string, CopyFacts>>* out) -> asio::awaitable<void> {
        // Two paths lie in the same bundle, one is absent and one is in no bundle, so the four
        // give a single entry, keyed by /x/A.app.
        std::vector<std::optional<std::string>> paths{"/x/A.app/Contents/MacOS/a", std::nullopt, "/x/A.app/Contents/Resources/b",
                                                      "/usr/bin/c"};
        *out = co_await j->copyFacts(std::move(paths));
    }(&jobs, &copies));
    loop.runUntil([&] { return copies.has_value(); });
    ASSERT_TRUE(copies);
    EXPECT_EQ(*copies, (std::map<std::string, CopyFacts>{{"/x/A.app", CopyFacts{"/x/A.app", std::nullopt, std::nullopt}}}));
}

}  // namespace
}  // namespace velto::connect
