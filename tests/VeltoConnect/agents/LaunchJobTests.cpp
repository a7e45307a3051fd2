// Jobs as `systemctl --user show` prints them, read into LaunchJob and judged against this copy.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Platform/dispatch/MainLoop.h"
#include "VeltoConnect/agents/LaunchJob.h"
#include "tests/support/RunOnLoop.h"

namespace velto::connect {
namespace {

using Kind = JobProblem::Kind;

// The copy that jobs are judged against. Its version "7" matters only where a job carries a parent
// version.
const ConnectIdentity thisApp{"com.kestrelby.velto.connect", "7", "/Applications/Velto Connect.app", "K7VELTO3CN"};
// Inside thisApp's bundle, so an answer built with the default program has no problem.
const std::string helperIn = "/Applications/Velto Connect.app/Contents/MacOS/Velto Connect Helper";
const std::string otherCopy = "/opt/Other/Velto Connect.app";
const std::string trashCopy = "/home/ana/.local/share/Trash/files/Velto Connect.app";

// A show answer: the properties asked for, as systemd prints them, with some replaced.
std::string shown(std::map<std::string, std::string> replaced, const std::string& program = helperIn) {
    // The base answer is a healthy running helper; a test names only the properties that should
    // differ from it.
    std::map<std::string, std::string> p{
        {"LoadState", "loaded"},    {"ActiveState", "active"}, {"SubState", "running"}, {"Result", "success"},
        {"ExecMainStatus", "0"},    {"ExecMainCode", "0"},     {"NRestarts", "0"},
        {"FragmentPath", "/home/ana/.config/systemd/user/com.kestrelby.velto.connect.helper.service"},
        {"ExecStart", "{ path=" + program + " ; argv[]=" + program +
                          " helper ; ignore_errors=no ; start_time=[n/a] ; stop_time=[n/a] ; pid=0 ; code=(null) ; "
                          "status=0/0 }"},
        {"MainPID", "4242"}};
    // A replaced key that isn't in the list below is never printed, so a new property has to be
    // added in both places.
    for (auto& [k, v] : replaced) p[k] = v;
    std::string out;
    // Lists the keys by hand because the map would give them in alphabetical order.
    for (const char* key : {"LoadState", "ActiveState", "SubState", "Result", "ExecMainStatus", "ExecMainCode", "NRestarts",
                            "FragmentPath", "ExecStart", "MainPID"})
        out += std::string(key) + "=" + p[key] + "\n";
    return out;
}

// A helper that has stopped and has no main process. ExecMainCode "1" means it exited with the
// given status and "2" that a signal killed it; the default sub-state is systemd waiting to start
// it again.
std::string stopped(std::string result, std::string code, std::string status, std::string sub = "auto-restart") {
    return shown({{"ActiveState", "activating"}, {"SubState", sub}, {"Result", result}, {"ExecMainCode", code},
                  {"ExecMainStatus", status}, {"MainPID", "0"}});
}

TEST(LaunchJob, ShownAnswersBecomeProblems) {
    struct Case {
        const char* what;
        std::string output;
        // The exit status of the systemctl command itself, not of the agent.
        int32_t status;
        // What is known about other bundles, keyed by bundle path. The show text has none of it,
        // so the test adds it after parsing.
        std::map<std::string, CopyFacts> copies;
        std::vector<JobProblem> problems;
    };
    // The expected words name the full program path, while the problem's bundle field holds only
    // the .app folder.
    const std::string startsOther = "it starts " + otherCopy + "/Contents/MacOS/Velto Connect Helper, not a program inside " +
                                    thisApp.bundlePath;
    const std::string startsTrash = "it starts " + trashCopy + "/Contents/MacOS/Velto Connect Helper, not a program inside " +
                                    thisApp.bundlePath;
    // A failed systemctl call outweighs its text: a complete healthy answer with status 124 still
    // counts as not loaded. Status 203 is a failed spawn only for a process that exited, so the
    // same number with code "2" gives no problem. Exit 78 counts only without a main process,
    // since a new process has replaced the one that failed. A copy in the Trash is an earlier copy
    // only when its team is known and equal to ours; otherwise it is another bundle.
    const Case cases[] = {
        {"healthy", shown({}), 0, {}, {}},
        {"not found", shown({{"LoadState", "not-found"}, {"ActiveState", "inactive"}, {"SubState", "dead"},
                             {"MainPID", "0"}, {"ExecStart", ""}, {"FragmentPath", ""}}),
         0, {}, {JobProblem::of(Kind::notLoaded)}},
        {"a complete answer after the time limit", shown({}), 124, {}, {JobProblem::of(Kind::notLoaded)}},
        {"systemctl couldn't start", "", -1, {}, {JobProblem::of(Kind::notLoaded)}},
        {"no unit lines at all", "Failed to connect to bus: No medium found\n", 0, {}, {JobProblem::of(Kind::notLoaded)}},
        {"start limit hit", stopped("start-limit-hit", "1", "1", "failed"), 0, {}, {JobProblem::of(Kind::penaltyBox)}},
        {"203/EXEC", stopped("exit-code", "1", "203"), 0, {}, {JobProblem::of(Kind::spawnFailed)}},
        {"out of resources", stopped("resources", "0", "0", "failed"), 0, {}, {JobProblem::of(Kind::spawnFailed)}},
        {"243 is still systemd's", stopped("exit-code", "1", "243"), 0, {}, {JobProblem::of(Kind::spawnFailed)}},
        {"killed by signal 203 isn't a spawn", stopped("signal", "2", "203"), 0, {}, {}},
        {"exit 78 while not running", stopped("exit-code", "1", "78"), 0, {}, {JobProblem::of(Kind::configError)}},
        {"exit 78 with a new main process", shown({{"ExecMainCode", "1"}, {"ExecMainStatus", "78"}}), 0, {}, {}},
        {"ExecStart in another copy", shown({}, otherCopy + "/Contents/MacOS/Velto Connect Helper"), 0, {},
         {JobProblem::otherBundle(startsOther, otherCopy)}},
        {"ExecStart in a Trash copy of the same team", shown({}, trashCopy + "/Contents/MacOS/Velto Connect Helper"), 0,
         {{trashCopy, CopyFacts{trashCopy, thisApp.bundleID, thisApp.team}}},
         {JobProblem::earlierCopy(startsTrash)}},
        {"ExecStart in a Trash copy of another team", shown({}, trashCopy + "/Contents/MacOS/Velto Connect Helper"), 0,
         {{trashCopy, CopyFacts{trashCopy, thisApp.bundleID, "OTHERTEAM1"}}},
         {JobProblem::otherBundle(startsTrash, trashCopy)}},
        {"ExecStart in a Trash copy of unknown team", shown({}, trashCopy + "/Contents/MacOS/Velto Connect Helper"), 0,
         {{trashCopy, CopyFacts{trashCopy, thisApp.bundleID, std::nullopt}}},
         {JobProblem::otherBundle(startsTrash, trashCopy)}},
        {"ExecStart outside any bundle", shown({}, "/usr/local/bin/agent"), 0, {},
         {JobProblem::otherBundle("it starts /usr/local/bin/agent, not a program inside " + thisApp.bundlePath, std::nullopt)}},
        {"a program inside a sibling whose name starts like ours",
         shown({}, "/Applications/Velto Connect.app2/x"), 0, {},
         {JobProblem::otherBundle("it starts /Applications/Velto Connect.app2/x, not a program inside " + thisApp.bundlePath,
                                  std::nullopt)}},
    };
    for (const Case& c : cases) {
        LaunchJob job = LaunchJob::fromShow("com.kestrelby.velto.connect.helper", c.output, c.status);
        // Has to happen before problems(), which uses these facts to tell an earlier copy from
        // another bundle.
        job.copies = c.copies;
        EXPECT_EQ(job.problems(thisApp), c.problems) << c.what;
    }
}

TEST(LaunchJob, TheFieldsOfAShownJob) {
    // While no process runs, the state is systemd's sub-state and the last exit is the status of
    // the process that ended.
    const LaunchJob restarting = LaunchJob::fromShow("l", stopped("exit-code", "1", "78"), 0);
    EXPECT_TRUE(restarting.loaded);
    EXPECT_EQ(restarting.state, "auto-restart");
    EXPECT_EQ(restarting.pid, std::nullopt) << "MainPID 0 is no process";
    EXPECT_EQ(restarting.lastExit, 78);
    EXPECT_EQ(restarting.program, helperIn);
    EXPECT_FALSE(restarting.penalty);
    // A show answer carries no parent facts, so these stay empty unless something else fills them.
    EXPECT_EQ(restarting.parentIdentifier, std::nullopt);

    const LaunchJob running = LaunchJob::fromShow("l", shown({}), 0);
    EXPECT_EQ(running.pid, 4242);
    EXPECT_EQ(running.state, "running");
    // ExecMainStatus is "0" here too, so the code has to be looked at first; otherwise a running
    // job would seem to have exited with 0.
    EXPECT_EQ(running.lastExit, std::nullopt) << "ExecMainCode 0: it hasn't exited";

    const LaunchJob spawn = LaunchJob::fromShow("l", stopped("exit-code", "1", "203"), 0);
    // The sub-state was auto-restart, but a status that means the program couldn't be started
    // takes its place in the state.
    EXPECT_EQ(spawn.state, "spawn failed");
    EXPECT_EQ(spawn.lastExit, 203);

    // The first value of a key counts; an ExecStart without an absolute path gives no program.
    const LaunchJob odd = LaunchJob::fromShow("l", "LoadState=loaded\nLoadState=not-found\nExecStart={ path=relative ; }\n"
                                                   "SubState=\n",
                                              0);
    EXPECT_TRUE(odd.loaded);
    EXPECT_EQ(odd.program, std::nullopt);
    // A key with nothing after "=" gives no value, not an empty string.
    EXPECT_EQ(odd.state, std::nullopt);
}

TEST(LaunchJob, ARunningProcessIsMeasuredToo) {
    LaunchJob job = LaunchJob::fromShow("l", shown({}), 0);
    // ExecStart still points into this copy, so the one problem found comes from the running
    // process alone and says "is running" instead of "starts".
    job.runningFrom = otherCopy + "/Contents/MacOS/Velto Connect Helper";
    EXPECT_EQ(job.problems(thisApp), (std::vector{JobProblem::otherBundle("it is running " + *job.runningFrom +
                                                                         ", not a program inside " + thisApp.bundlePath,
                                                                     otherCopy)}));
    // With both the unit's program and the process inside this copy, nothing is left to report.
    job.runningFrom = helperIn;
    EXPECT_TRUE(job.problems(thisApp).empty());

    // The version rule of the platform's parent facts, kept for a job that carries them.
    job.parentIdentifier = "com.example.other";
    // Differs from this app's "7", yet it is not reported while the process is known to run from
    // inside this copy; only the foreign identifier is.
    job.parentVersion = "6";
    EXPECT_EQ(job.problems(thisApp), (std::vector{JobProblem::otherBundle(
                                    "it belongs to com.example.other, not com.kestrelby.velto.connect", std::nullopt)}))
        << "a different version while running from inside this copy is no earlier copy";
    // Takes away the evidence of a process running from this copy, and now the older version does
    // count. It comes second in the list, after the problem that was already there.
    job.runningFrom.reset();
    job.pid.reset();
    job.state = "dead";
    EXPECT_EQ(job.problems(thisApp)[1], JobProblem::earlierCopy("its parent bundle version is 6, this app's is 7"));
}

// The number must be followed by the end, a space or a colon: "78: EX_CONFIG" gives 78 and "-5 x"
// gives -5, but "1-2" gives nothing rather than 1. A lone "-" is no number either.
TEST(LaunchJob, LeadingIntegers) {
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"78: EX_CONFIG", 78}, {"(never exited)", std::nullopt}, {"-", std::nullopt}, {"1-2", std::nullopt},
        {"-5 x", -5},          {"", std::nullopt},               {"0", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(leadingInteger(text), value) << text;
}

TEST(CopyPlaces, BundlesAndEarlierCopies) {
    EXPECT_EQ(appBundle("/Applications/Velto Connect.app/Contents/MacOS/x"), "/Applications/Velto Connect.app");
    // The result is put together again from the path's parts with a slash in front, so a relative
    // path comes back absolute, and doubled or trailing slashes disappear as in the next check.
    EXPECT_EQ(appBundle("Velto.app/Contents"), "/Velto.app");
    EXPECT_EQ(appBundle("//a//b.app/"), "/a/b.app");
    EXPECT_EQ(appBundle("/usr/bin/x"), std::nullopt);

    // Two kinds of place count. One is a trash folder: .Trash, .local/share/Trash, or .Trash-
    // followed by a number, so .Trash-x and a plain Trash folder in the home don't. The other is a
    // bundle named "previous-..." exactly one folder below an updates folder; without that folder
    // in between, or without the prefix, it is an ordinary copy.
    const std::pair<const char*, bool> places[] = {
        {"/Users/ana/.Trash/Velto Connect.app", true},
        {"/home/ana/.local/share/Trash/files/Velto Connect.app", true},
        {"/media/usb/.Trash-1000/files/Velto Connect.app", true},
        {"/media/usb/.Trash-x/Velto Connect.app", false},
        {"/home/ana/Trash/Velto Connect.app", false},
        {"/home/ana/.local/share/Velto Updates/com.kestrelby.velto.connect/previous-Velto Connect.app", true},
        {"/home/ana/.local/share/Velto Updates/previous-Velto Connect.app", false},
        {"/x/Updates/com.kestrelby.velto.connect/previous-Velto Connect.app", true},
        {"/x/updates.noindex/id/previous-Velto Connect.app", true},
        {"/x/Velto Updates/id/Velto Connect.app", false},
        {"/Applications/Velto Connect.app", false},
    };
    for (const auto& [path, earlier] : places) EXPECT_EQ(isEarlierCopyPlace(path), earlier) << path;
    EXPECT_EQ(withoutTrailingSlashes("/a/b//"), "/a/b");
    // A path made only of slashes keeps one, so the root never becomes an empty path.
    EXPECT_EQ(withoutTrailingSlashes("///"), "/");
}

TEST(LaunchJob, ProblemsOfEachLabelledAgentReadOneAfterTheOther) {
    platform::MainLoop loop;
    std::vector<std::string> read;
    // A coroutine lambda's captures live in the lambda object, so the reader is a named variable
    // that outlasts both runs below.
    JobReader reader = [&read](std::string label) -> asio::awaitable<LaunchJob> {
        read.push_back(label);
        // An empty answer stands for a job systemd doesn't have; the other label gets the healthy
        // one.
        co_return LaunchJob::fromShow(label, label == "h" ? "" : shown({}), 0);
    };
    auto problems = velto::test::runOnLoop(loop, jobProblems(thisApp, {{ConnectAgent::helper, "h"}, {ConnectAgent::runner, "r"}}, reader));
    // A healthy agent keeps an entry with an empty list, so "looked at and fine" differs from "not
    // looked at".
    EXPECT_EQ(problems, (AgentProblems{{ConnectAgent::helper, {JobProblem::of(Kind::notLoaded)}}, {ConnectAgent::runner, {}}}));
    // The order of the reads follows the label map, helper before runner.
    EXPECT_EQ(read, (std::vector<std::string>{"h", "r"}));
    // An agent without a label is neither read nor given an entry.
    auto onlyRunner = velto::test::runOnLoop(loop, jobProblems(thisApp, {{ConnectAgent::runner, "r"}}, reader));
    EXPECT_EQ(onlyRunner.size(), 1u);
}

}  // namespace
}  // namespace velto::connect
