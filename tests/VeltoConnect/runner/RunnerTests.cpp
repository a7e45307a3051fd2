// The child-process runner on real programs: /bin/sh snippets, real signals, real process groups.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoConnect/runner/Runner.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using platform::Duration;
using platform::Environment;

const Environment usualPath{{"PATH", "/usr/bin:/bin"}};

// The two roads a child starts by: posix_spawn, or a fork set up by hand for one that ends with the thread
// that starts it. Each must set the child up as the other does.
enum class Road { spawn, endsWithStartingThread };

void PrintTo(Road road, std::ostream* out) { *out << (road == Road::spawn ? "spawned" : "ending with its thread"); }

platform::LaunchOptions launchBy(Road road, std::string program, std::vector<std::string> args, Environment env) {
    platform::LaunchOptions launch{std::move(program), std::move(args), std::move(env)};
    launch.endsWithStartingThread = road == Road::endsWithStartingThread;
    return launch;
}

struct Outcome {
    RunResult result;
    Duration took{};
};

// A run on a loop of its own, waited for on that loop.
Outcome runNow(Road road, const std::string& program, const std::vector<std::string>& args, Environment env = usualPath,
               bool errors = false, Duration limit = 20s, std::shared_ptr<RunControl> control = nullptr,
               RunData onData = nullptr) {
    platform::MainLoop loop;
    std::optional<RunResult> got;
    const auto start = std::chrono::steady_clock::now();
    platform::LaunchOptions launch = launchBy(road, program, args, env);
    launch.errors = errors;
    launch.limit = limit;
    startRun(loop.context(), nullptr, launch, std::move(control), std::move(onData),
             [&got](RunResult r) { got = std::move(r); });
    EXPECT_TRUE(loop.runUntil([&] { return got.has_value(); }, 30s)) << program;
    return {got.value_or(RunResult{}), std::chrono::steady_clock::now() - start};
}

// A run kept on a loop with a manual clock, for the tests that move its times by hand.
struct ClockedRun {
    explicit ClockedRun(Road road) : road(road) {}
    Road road;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1000}};
    std::optional<RunResult> got;
    std::string printed;
    std::shared_ptr<RunControl> control = std::make_shared<RunControl>();

    void start(const std::string& script, Duration limit) {
        platform::LaunchOptions launch = launchBy(road, "/bin/sh", {"-c", script}, usualPath);
        launch.limit = limit;
        startRun(loop.context(), &clock, launch, control, [this](std::string_view chunk) { printed.append(chunk); },
                 [this](RunResult r) { got = std::move(r); });
    }
    // Waits on the loop for real events (output, an exit).
    bool until(const std::function<bool()>& done) { return loop.runUntil(done, 10s); }
    void advance(Duration by) {
        clock.advance(by);
        loop.runUntilIdle();
    }
};

Outcome sh(Road road, const std::string& script, bool errors = false, Duration limit = 20s) {
    return runNow(road, "/bin/sh", {"-c", script}, usualPath, errors, limit);
}

// Starts `script` on `loop` with `control`; the answer lands in `got`.
void startOn(Road road, platform::MainLoop& loop, const std::string& script, std::shared_ptr<RunControl> control,
             std::optional<RunResult>& got, RunData onData = nullptr) {
    platform::LaunchOptions launch = launchBy(road, "/bin/sh", {"-c", script}, usualPath);
    launch.limit = 20s;
    startRun(loop.context(), nullptr, launch, std::move(control), std::move(onData),
             [&got](RunResult r) { got = std::move(r); });
}

// The runner's table, run over both roads: the helpers here start by the test's road.
class RunnerRoad : public ::testing::TestWithParam<Road> {
protected:
    Road road() const { return GetParam(); }
    Outcome runNow(const std::string& program, const std::vector<std::string>& args, Environment env = usualPath,
                   bool errors = false, Duration limit = 20s, std::shared_ptr<RunControl> control = nullptr,
                   RunData onData = nullptr) const {
        return connect::runNow(road(), program, args, std::move(env), errors, limit, std::move(control), std::move(onData));
    }
    Outcome sh(const std::string& script, bool errors = false, Duration limit = 20s) const {
        return connect::sh(road(), script, errors, limit);
    }
    void startOn(platform::MainLoop& loop, const std::string& script, std::shared_ptr<RunControl> control,
                 std::optional<RunResult>& got, RunData onData = nullptr) const {
        connect::startOn(road(), loop, script, std::move(control), got, std::move(onData));
    }
};

INSTANTIATE_TEST_SUITE_P(BothRoads, RunnerRoad, ::testing::Values(Road::spawn, Road::endsWithStartingThread),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return info.param == Road::spawn ? std::string("Spawned") : std::string("EndingWithItsThread");
                         });

// Running, as opposed to missing or left as a zombie.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool isZombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool reaped(pid_t pid) { return ::kill(pid, 0) < 0 && errno == ESRCH; }

bool reapedWithin(pid_t pid, Duration limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!reaped(pid) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return reaped(pid);
}

// Processes end a moment after their signal; wait for that, within a safety limit.
bool endsWithin(pid_t pid, Duration limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (!alive(pid)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return !alive(pid);
}

TEST_P(RunnerRoad, StatusOfExitsAndSignals) {
    struct Case {
        const char* script;
        int32_t status;
        const char* output;
    };
    const Case cases[] = {
        {"echo hello", 0, "hello\n"},
        {"echo partial; exit 3", 3, "partial\n"},
        {"exit 255", 255, ""},
        {"kill -KILL $$", 137, ""},
        {"kill -TERM $$", 143, ""},
        {"printf 'a\\377b'", 0, "a\xEF\xBF\xBD" "b"},
    };
    for (const Case& c : cases) {
        auto [r, took] = sh(c.script);
        EXPECT_EQ(r, (RunResult{c.status, c.output, false})) << c.script;
    }
}

// What each launch option makes of the child: where it runs and where its output goes, its session, and
// the signals it starts with, whatever this thread blocks and this process ignores.
TEST_P(RunnerRoad, EachLaunchOptionSetsTheChildUp) {
    using Output = platform::LaunchOptions::Output;
    test::TempDir dir;
    std::filesystem::create_directories(dir / "work");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
    struct Case {
        const char* what;
        std::string script;
        std::function<void(platform::LaunchOptions&)> set;
        RunResult result;
        std::function<void()> check = nullptr;
    };
    const Case cases[] = {
        {"its working folder", "pwd", [&](auto& l) { l.workingFolder = dir / "work"; }, {0, (dir / "work").string() + "\n", false}},
        {"a working folder that isn't there", "pwd", [&](auto& l) { l.workingFolder = dir / "none"; }, {127, "", false}},
        {"output to a file", "echo one; echo two >&2",
         [&](auto& l) {
             l.output = Output::toFile;
             l.outputFile = dir / "out.txt";
             l.errors = true;
         },
         {0, "", false}, [&] { EXPECT_EQ(test::readWholeFile(dir / "out.txt"), "one\ntwo\n"); }},
        {"output to a file through a link", "echo one",
         [&](auto& l) {
             l.output = Output::toFile;
             l.outputFile = dir / "link";
         },
         {0, "", false}, [&] { EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere")) << "written through the link"; }},
        {"output thrown away", "echo one", [](auto& l) { l.output = Output::discard; }, {0, "", false}},
        {"a session of its own", "[ \"$(ps -o sid= -p $$)\" -eq $$ ] && echo session", [](auto& l) { l.ownSession = true; },
         {0, "session\n", false}},
        {"a signal this thread blocks", "kill -USR1 $$; echo blocked", [](auto&) {}, {128 + SIGUSR1, "", false}},
        {"a signal this process ignores", "kill -USR2 $$; echo ignored", [](auto&) {}, {128 + SIGUSR2, "", false}},
    };
    sigset_t usr1, was;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &was), 0);
    auto* ignored = ::signal(SIGUSR2, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MainLoop loop;
        std::optional<RunResult> got;
        platform::LaunchOptions launch = launchBy(road(), "/bin/sh", {"-c", c.script}, usualPath);
        launch.limit = 20s;
        c.set(launch);
        startRun(loop.context(), nullptr, launch, nullptr, nullptr, [&got](RunResult r) { got = std::move(r); });
        ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 20s));
        EXPECT_EQ(got->status, c.result.status);
        EXPECT_EQ(got->output, c.result.output);
        EXPECT_EQ(got->timedOut, c.result.timedOut);
        if (c.check) c.check();
    }
    ::signal(SIGUSR2, ignored);
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
}

TEST_P(RunnerRoad, StandardErrorJoinsOnlyWhenAsked) {
    const std::string script = "echo one; echo two >&2; echo three";
    EXPECT_EQ(sh(script, false).result.output, "one\nthree\n");
    EXPECT_EQ(sh(script, true).result.output, "one\ntwo\nthree\n");
}

TEST_P(RunnerRoad, AProgramThatCantStartAnswersAtOnceWith127) {
    test::TempDir dir;
    const auto notExecutable = dir.write("script.sh", "#!/bin/sh\necho hi\n");
    auto control = std::make_shared<RunControl>();
    for (const std::string& program : std::vector<std::string>{"/nonexistent/velto-tool", notExecutable.string(), "sh"}) {
        auto [r, took] = runNow(program, {}, usualPath, true, 20s, control);
        EXPECT_EQ(r, (RunResult{127, "", false})) << program << " (no search along PATH)";
        EXPECT_LT(took, 2s);
    }
    EXPECT_EQ(control->pid(), 0);
    EXPECT_FALSE(control->send("anything"));
    stopProcessGroup(*control);
    EXPECT_TRUE(control->stopRequested());
}

TEST_P(RunnerRoad, TheEnvironmentIsExactlyTheOneGiven) {
    EXPECT_EQ(runNow("/usr/bin/env", {}, {}).result, (RunResult{0, "", false}));
    EXPECT_EQ(runNow("/usr/bin/env", {}, {{"B", "2"}, {"A", "x=y"}}).result.output, "A=x=y\nB=2\n");
}

TEST_P(RunnerRoad, ArgumentsArePassedAsTheyAreWithTheProgramFirst) {
    auto r = runNow("/bin/sh", {"-c", R"(printf '%s|' "$0" "$@")", "zero", "a b", "$HOME", "*", ""}).result;
    EXPECT_EQ(r.output, "zero|a b|$HOME|*||");
}

TEST_P(RunnerRoad, WithoutAControlTheProgramReadsEndOfInputAtOnce) {
    auto [r, took] = sh("cat; echo done");
    EXPECT_EQ(r.output, "done\n");
    EXPECT_LT(took, 5s);
}

TEST_P(RunnerRoad, TheProgramLeadsAGroupOfItsOwn) {
    auto r = sh("ps -o pgid= -p $$; echo $$").result;
    std::istringstream lines(r.output);
    long pgid = 0, pid = -1;
    lines >> pgid >> pid;
    EXPECT_EQ(pgid, pid) << r.output;
    EXPECT_NE(pgid, ::getpgrp());
}

TEST_P(RunnerRoad, OnlyTheStandardDescriptorsReachTheChild) {
    test::TempDir dir;
    const auto file = dir.write("open.txt", "x");
    int leaked = ::open(file.c_str(), O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(leaked, 3);
    // Builtins only: a pipeline would show the shell's own pipes while it starts the next command.
    auto r = sh("for fd in 0 1 2 " + std::to_string(leaked) + "; do [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd; done")
                 .result;
    ::close(leaked);
    EXPECT_EQ(r.output, "0 1 2 ");
}

TEST_P(RunnerRoad, OutputPastTheCapKeepsASuffixAndEveryChunkReachesTheCallerOnTheLoop) {
    std::string whole;
    for (int i = 1; i <= 30000; ++i) whole += std::to_string(i) + "\n";
    std::string streamed;
    std::thread::id caller = std::this_thread::get_id();
    bool onLoop = true;
    auto [r, took] = runNow("/usr/bin/seq", {"1", "30000"}, {}, false, 20s, nullptr, [&](std::string_view chunk) {
        streamed.append(chunk);
        onLoop = onLoop && std::this_thread::get_id() == caller;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_GE(r.output.size(), 32000u);
    EXPECT_LE(r.output.size(), 64000u);
    EXPECT_TRUE(whole.ends_with(r.output)) << "kept bytes are not the stream's end";
    EXPECT_EQ(streamed, whole);
    EXPECT_TRUE(onLoop);
}

std::size_t threadsOfThisProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Runs are kept by the loop they were started on: none brings a thread of its own.
TEST_P(RunnerRoad, RunsOnALoopStartNoThreads) {
    platform::MainLoop loop;
    platform::ManualClock clock(loop, platform::Date{1000});
    const std::size_t before = threadsOfThisProcess();
    int answered = 0;
    std::string printed;
    for (int i = 0; i < 3; ++i) {
        platform::LaunchOptions launch = launchBy(road(), "/bin/sh", {"-c", "echo up; read line"}, usualPath);
        launch.limit = Duration(60);
        startRun(loop.context(), &clock, launch, std::make_shared<RunControl>(),
                 [&](std::string_view chunk) { printed.append(chunk); }, [&](RunResult) { ++answered; });
    }
    ASSERT_TRUE(loop.runUntil([&] { return printed == "up\nup\nup\n"; }, 10s)) << printed;
    EXPECT_EQ(threadsOfThisProcess(), before);
    clock.advance(Duration(60));
    ASSERT_TRUE(loop.runUntil([&] { return answered == 3; }, 10s));
    EXPECT_EQ(threadsOfThisProcess(), before);
}

TEST_P(RunnerRoad, ChildrenHoldingTheOutputOpenDelayTheAnswerByAtMostASecond) {
    ClockedRun run(road());
    run.start("sleep 30 & echo $!", Duration(20));
    // The limit's timer, then the wait for the last output once the shell has ended.
    ASSERT_TRUE(run.until([&] { return run.clock.pendingTimers() == 2; }));
    run.advance(Duration(0.9));
    EXPECT_FALSE(run.got) << "answered before the output's second was up";
    run.advance(Duration(0.1));
    ASSERT_TRUE(run.got);
    EXPECT_EQ(run.got->status, 0);
    EXPECT_FALSE(run.got->timedOut);
    EXPECT_EQ(run.clock.pendingTimers(), 0u);
    const pid_t grandchild = static_cast<pid_t>(std::stol(run.got->output));
    ::kill(grandchild, SIGKILL);
}

TEST_P(RunnerRoad, LimitsOutsideTheUsualRange) {
    EXPECT_EQ(sh("echo fast", false, Duration(1e300)).result, (RunResult{0, "fast\n", false}));
    auto [r, took] = sh("sleep 30", false, Duration(-1));
    EXPECT_EQ(r, (RunResult{124, "", true}));
    EXPECT_LT(took, 2s);
}

TEST_P(RunnerRoad, TheTimeLimitEndsTheProgramAndItsChildren) {
    ClockedRun run(road());
    run.start("sleep 30 & echo $!; wait", Duration(0.3));
    ASSERT_TRUE(run.until([&] { return run.printed.ends_with("\n"); }));
    run.advance(Duration(0.29));
    EXPECT_FALSE(run.got) << "ended before its limit";
    run.advance(Duration(0.01));
    ASSERT_TRUE(run.got);
    EXPECT_EQ(run.got->status, 124);
    EXPECT_TRUE(run.got->timedOut);
    const pid_t grandchild = static_cast<pid_t>(std::stol(run.got->output));
    EXPECT_TRUE(endsWithin(grandchild, 5s)) << "the grandchild survived the time limit";
}

TEST_P(RunnerRoad, ProgramsThatIgnoreTermAreKilledTwoSecondsLaterWhileTheGroupIdIsStillHeld) {
    // The shell and its child both ignore TERM, so only the KILL 2 s later ends them.
    ClockedRun run(road());
    run.start("trap '' TERM; sleep 30 & echo $! $$; wait", Duration(0.3));
    ASSERT_TRUE(run.until([&] { return run.printed.ends_with("\n"); }));
    run.advance(Duration(0.3));
    ASSERT_TRUE(run.got);
    EXPECT_EQ(run.got->status, 124);
    std::istringstream ids(run.got->output);
    pid_t grandchild = 0, child = 0;
    ids >> grandchild >> child;
    ASSERT_GT(child, 0) << run.got->output;
    run.advance(Duration(1.9));
    EXPECT_TRUE(alive(grandchild)) << "TERM alone should not have ended it";
    EXPECT_TRUE(alive(child));
    run.advance(Duration(0.1));
    EXPECT_TRUE(endsWithin(grandchild, 5s)) << "no KILL reached the group";
    EXPECT_TRUE(endsWithin(child, 5s));
    EXPECT_TRUE(run.until([&] { return reaped(child); })) << "the leader was left a zombie";
}

TEST_P(RunnerRoad, ALeaderThatDiesOnTermStaysUnreapedUntilTheGroupHasHadItsKill) {
    // The leader ends on TERM at once; its child ignores TERM. Until the KILL the leader's id, which is
    // the group's id, must stay taken so the KILL can't reach a group that reused it.
    ClockedRun run(road());
    // The subshell says "set" once it ignores TERM, so the TERM can't reach it before its trap.
    run.start("(trap '' TERM; echo set; sleep 30) & echo $! $$; wait", Duration(0.3));
    ASSERT_TRUE(run.until([&] { return std::ranges::count(run.printed, '\n') == 2; }));
    run.advance(Duration(0.3));
    ASSERT_TRUE(run.got);
    EXPECT_EQ(run.got->status, 124);
    std::string printed = run.got->output;
    const auto set = printed.find("set\n");
    ASSERT_NE(set, std::string::npos) << printed;
    printed.erase(set, 4);
    std::istringstream ids(printed);
    pid_t subshell = 0, leader = 0;
    ids >> subshell >> leader;
    ASSERT_GT(leader, 0) << run.got->output;
    ASSERT_TRUE(run.until([&] { return isZombie(leader); })) << "the leader didn't end on TERM";
    run.advance(Duration(1.9));
    EXPECT_TRUE(isZombie(leader)) << "the leader was reaped before the group's KILL";
    EXPECT_TRUE(alive(subshell));
    run.advance(Duration(0.1));
    EXPECT_TRUE(endsWithin(subshell, 5s));
    EXPECT_TRUE(run.until([&] { return reaped(leader); }));
}

TEST_P(RunnerRoad, AControlTypesIntoTheProgramAndFailsOnceItHasEnded) {
    platform::MainLoop loop;
    auto control = std::make_shared<RunControl>();
    std::optional<RunResult> got;
    startOn(loop, "read line; echo \"got $line\"", control, got);
    EXPECT_GT(control->pid(), 0);
    EXPECT_TRUE(control->send("hello\n"));
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 20s));
    EXPECT_EQ(*got, (RunResult{0, "got hello\n", false}));
    EXPECT_FALSE(control->send("late\n"));
}

TEST_P(RunnerRoad, WritingToAProgramThatClosedItsInputFailsWithoutSigpipe) {
    platform::MainLoop loop;
    auto control = std::make_shared<RunControl>();
    std::optional<RunResult> got;
    startOn(loop, "exec 0<&-; sleep 1", control, got);
    bool failed = false;
    for (int i = 0; i < 100 && !failed; ++i) {
        failed = !control->send(std::string(4096, 'x'));
        if (!failed) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(failed);
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 20s));
    EXPECT_EQ(got->status, 0);
}

TEST_P(RunnerRoad, StopEndsTheGroupEvenWhenAskedBeforeTheStart) {
    auto early = std::make_shared<RunControl>();
    stopProcessGroup(*early);
    auto [r, took] = runNow("/bin/sh", {"-c", "sleep 30"}, usualPath, false, 20s, early);
    EXPECT_EQ(r.status, 143);
    EXPECT_FALSE(r.timedOut);
    EXPECT_LT(took, 5s);

    platform::MainLoop loop;
    auto control = std::make_shared<RunControl>();
    std::optional<RunResult> got;
    startOn(loop, "echo up; sleep 30", control, got, [&](std::string_view) { stopProcessGroup(*control); });
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 20s));
    EXPECT_EQ(*got, (RunResult{143, "up\n", false}));
}

// A program nobody waits for on a loop, stopped the moment it is handed over: the stop's wake-up can
// reach the shared reaper together with the hand-over's, and must still end it.
TEST_P(RunnerRoad, ADetachedProgramStoppedAtOnceEnds) {
    struct End {
        platform::Mutex lock;
        std::condition_variable changed;
        std::optional<int32_t> status GUARDED_BY(lock);
    };
    // The first round starts the reaper; the second finds it parked with nothing to watch.
    for (int round = 0; round < 2; ++round) {
        auto control = std::make_shared<RunControl>();
        // Shared with the reaper, which may still tell the end after a failed check has left.
        auto end = std::make_shared<End>();
        ASSERT_TRUE(platform::launchDetached(launchBy(road(), "/bin/sh", {"-c", "exec sleep 30"}, usualPath),
                                             [end](int32_t s) {
                                                 platform::MutexLock guard(end->lock);
                                                 end->status = s;
                                                 end->changed.notify_all();
                                             },
                                             control));
        stopProcessGroup(*control);
        platform::MutexLock hold(end->lock);
        // The KILL that follows a TERM comes 2 s later; the reaper reaps after it.
        ASSERT_TRUE(hold.waitFor(end->changed, 10s, [&]() REQUIRES(end->lock) { return end->status.has_value(); })) << "round " << round;
        EXPECT_EQ(*end->status, 143);
    }
}

// The fork road's purpose: its child goes when the thread that started it ends, though that thread's loop
// handed it to the shared reaper; a spawned child stays.
TEST_P(RunnerRoad, OnlyAChildEndingWithItsThreadGoesWithTheThreadThatStartedIt) {
    pid_t pid = 0;
    std::thread starter([&] {
        platform::MainLoop loop;
        auto control = std::make_shared<RunControl>();
        std::optional<RunResult> got;
        startOn(loop, "exec sleep 30", control, got);
        loop.runUntil([&] { return control->pid() > 0; }, 10s);
        pid = control->pid();
    });
    starter.join();
    ASSERT_GT(pid, 0);
    if (road() == Road::endsWithStartingThread) {
        EXPECT_TRUE(endsWithin(pid, 10s)) << "outlived the thread that started it";
    } else {
        EXPECT_TRUE(alive(pid)) << "a spawned child ended with its thread";
        ::kill(-pid, SIGKILL);
    }
    EXPECT_TRUE(reapedWithin(pid, 10s)) << "left unreaped";
}

[[noreturn]] void runWithChildrenReapedElsewhere() {
    ::signal(SIGCHLD, SIG_IGN);
    auto r = sh(Road::spawn, "exit 0").result;
    std::_Exit(r.status == RunResult::unknownStatus ? 7 : 1);
}

TEST(Runner, AWaiterThatCantLearnTheStatusNeverReportsSuccess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With SIGCHLD ignored the system reaps children itself and their status is lost.
    EXPECT_EXIT(runWithChildrenReapedElsewhere(), testing::ExitedWithCode(7), "");
}

asio::awaitable<void> runOnLoop(platform::MainLoop& loop, std::optional<RunResult>& got, bool& onLoop) {
    std::vector<std::string> args;  // gcc 12 can't hold a braced list across a co_await
    args.push_back("-c");
    args.push_back("echo from task");
    got = co_await run("/bin/sh", std::move(args), usualPath, false, Duration(20));
    onLoop = loop.isCurrentThread();
}

asio::awaitable<void> readALine(std::shared_ptr<RunControl> control, std::optional<RunResult>& got) {
    std::vector<std::string> args;
    args.push_back("-c");
    args.push_back("read line");
    got = co_await run("/bin/sh", std::move(args), usualPath, false, Duration(20), std::move(control));
}

// Quitting while a program runs: its loop goes first, and the answer that comes later is dropped.
TEST(Runner, AnAnswerForALoopThatHasGoneIsDropped) {
    auto control = std::make_shared<RunControl>();
    std::optional<RunResult> got;
    {
        auto loop = std::make_unique<platform::MainLoop>();
        platform::spawn(*loop, readALine(control, got)).detach();
        loop->runUntilIdle();
        ASSERT_GT(control->pid(), 0);
    }
    const pid_t pid = control->pid();
    EXPECT_TRUE(control->send("\n"));
    // The answer is given before the program is reaped.
    EXPECT_TRUE(reapedWithin(pid, 10s));
    EXPECT_FALSE(got);
}

// A child the shared reaper keeps gets no call once exit has begun: the statics that its callers' handlers
// use are being destroyed by then. An exit step that takes its time (made before the run, so it comes after
// the runner's own) leaves room for the end to arrive.
platform::LaunchOptions sleepBriefly() { return {"/bin/sh", {"-c", "sleep 0.2"}, usualPath}; }

TEST(RunnerDeathTest, NoCallbackRunsOnceTheProcessIsExiting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> exiting{false};
            std::atexit([] { std::this_thread::sleep_for(600ms); });
            platform::launchDetached(sleepBriefly(), [](int32_t) {
                if (exiting) _exit(4);
            });
            exiting = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// When waiting itself fails a blocking run ends at once: the program's group is killed, the program
// reaped, and the answer says its end is unknown.
TEST_P(RunnerRoad, AWaitThatFailsEndsTheRunAndReapsTheProgram) {
    // The sanitizers' own checks need a descriptor when they first meet a type; meet them all now.
    ASSERT_EQ(sh("echo warm").result.output, "warm\n");
    test::TempDir dir;
    const auto started = dir / "started";
    platform::LaunchOptions launch = launchBy(
        road(), "/bin/sh",
        {"-c", "echo $$ > '" + started.string() + ".new'; mv '" + started.string() + ".new' '" + started.string() +
                   "'; while :; do echo x; sleep 0.01; done"},
        usualPath);
    launch.limit = 20s;
    // Nothing the sanitizers meet for the first time while descriptors are short: a plain slot and a flag.
    RunResult r;
    std::atomic<bool> answered{false};
    std::thread waiter([&] {
        r = platform::runAndWait(launch);
        answered = true;
    });
    while (!std::filesystem::exists(started)) std::this_thread::sleep_for(1ms);
    const pid_t pid = static_cast<pid_t>(std::stol(test::readWholeFile(started)));
    // The waiter watches the program's end through a descriptor it may not have opened yet; with the limit
    // lowered first it would have none to open and would look now and then, which no poll() refuses.
    auto holdsPidfd = [] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            std::error_code readError;
            if (std::filesystem::read_symlink(entry.path(), readError).string() == "anon_inode:[pidfd]") return true;
        }
        return false;
    };
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         !holdsPidfd() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    // poll() refuses more descriptors than the process may have open; the next output wakes the runner.
    rlimit usual{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &usual), 0);
    rlimit low = usual;
    low.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!answered && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    const bool answeredInTime = answered;
    ::setrlimit(RLIMIT_NOFILE, &usual);
    waiter.join();
    ASSERT_TRUE(answeredInTime);
    EXPECT_EQ(r.status, RunResult::unknownStatus);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.output.substr(0, 2), "x\n");
    EXPECT_TRUE(reapedWithin(pid, 5s)) << "left running or a zombie";
}

TEST(Runner, ATaskAwaitsTheAnswerOnTheMainLoop) {
    platform::MainLoop loop;
    std::optional<RunResult> got;
    bool onLoop = false;
    auto task = platform::spawn(loop, runOnLoop(loop, got, onLoop));
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 20s));
    EXPECT_EQ(*got, (RunResult{0, "from task\n", false}));
    EXPECT_TRUE(onLoop);
}

asio::awaitable<void> runOnClock(platform::Clock& clock, std::string script, Duration limit,
                                 std::optional<RunResult>& got) {
    std::vector<std::string> args;
    args.push_back("-c");
    args.push_back(std::move(script));
    got = co_await run(clock, "/bin/sh", std::move(args), usualPath, false, limit);
}

// The limit is the clock's: virtual time alone ends the run, on the runner's own road.
TEST(Runner, AClocksTimerTakesTheTimeLimitRoad) {
    platform::MainLoop loop;
    platform::ManualClock clock(loop, platform::Date{1000});
    test::TempDir dir;
    const auto started = dir / "started";
    std::optional<RunResult> got;
    // The limit must not pass before the script has told its grandchild's id.
    auto task = platform::spawn(
        loop, runOnClock(clock, "sleep 60 & echo $!; : > '" + started.string() + "'; wait", Duration(900), got));
    ASSERT_TRUE(loop.runUntil([&] { return std::filesystem::exists(started); }, 10s));
    loop.runUntilIdle();
    ASSERT_EQ(clock.pendingTimers(), 1u);
    clock.advance(Duration(899.9));
    loop.runUntilIdle();
    EXPECT_EQ(clock.pendingTimers(), 1u) << "the limit passed early";
    EXPECT_FALSE(got) << "ended before its limit";
    clock.advance(Duration(0.1));
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 10s));
    EXPECT_EQ(got->status, 124);
    EXPECT_TRUE(got->timedOut);
    const pid_t grandchild = static_cast<pid_t>(std::stol(got->output));
    EXPECT_TRUE(endsWithin(grandchild, 5s)) << "the group outlived the clock's limit";
}

TEST(Runner, ARunThatEndsFirstLeavesNoTimerOnTheClock) {
    platform::MainLoop loop;
    platform::ManualClock clock(loop, platform::Date{1000});
    std::optional<RunResult> got;
    auto task = platform::spawn(loop, runOnClock(clock, "echo quick", Duration(6), got));
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 10s));
    EXPECT_EQ(*got, (RunResult{0, "quick\n", false}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace velto::connect
