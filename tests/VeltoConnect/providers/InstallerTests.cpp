// Background installs: the output's clean tail, the limits, and one install per provider at a time.

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/dispatch/BackgroundPool.h"
#include "VeltoConnect/providers/Installer.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;

// The tail drops terminal escape sequences, splits the text into lines, trims each one, throws
// away the blank ones and only then keeps the last few. Ten numbered lines with a limit of 8
// therefore give 3 to 10.
TEST(InstallerTail, CleanLastLines) {
    struct Case {
        std::string text;
        std::size_t lines;
        std::string tail;
    };
    // A lone carriage return ends a line, so each redraw of a progress bar becomes a line of its
    // own. The Unicode line breaks count as well. An escape sequence that is cut off stays as
    // text. The literals are split before "e" and "f" because a hex escape would otherwise swallow
    // those letters as further digits.
    const Case cases[] = {
        {"one\ntwo\nthree\n", 2, "two\nthree"},
        {"\x1b[32mgreen\x1b[0m\n\x1b[?25lhidden cursor\x1b[?25h", 8, "green\nhidden cursor"},
        {"[##   ] 10%\r[#### ] 40%\r[#####] 100%\ndone\n", 8, "[##   ] 10%\n[#### ] 40%\n[#####] 100%\ndone"},
        {"  padded\t\n\t\n   \nlast  ", 8, "padded\nlast"},
        {"a\r\nb\vc\fd\xc2\x85" "e\xe2\x80\xa8" "f\xe2\x80\xa9g", 8, "a\nb\nc\nd\ne\nf\ng"},
        {"\x1b[1;2", 8, "\x1b[1;2"},
        {"", 8, ""},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", 8, "3\n4\n5\n6\n7\n8\n9\n10"},
    };
    for (const Case& c : cases) EXPECT_EQ(installerTail(c.text, c.lines), c.tail) << c.text;
}

TEST(LastCharacters, CountsWhatAPersonSees) {
    EXPECT_EQ(lastCharacters("abc", 5), "abc");
    EXPECT_EQ(lastCharacters("abcdef", 2), "ef");
    EXPECT_EQ(lastCharacters("a\r\nb", 2), "\r\nb") << "CR LF is one character";
    // An "e" followed by a combining accent is three bytes but one visible character, so the cut
    // must not fall between them.
    EXPECT_EQ(lastCharacters("xe\xcc\x81", 1), "e\xcc\x81");
}

// Members are built in the order they are declared and destroyed in reverse. The setup uses the
// folder, loop, clock, pool and environment, so it has to stay below them.
struct Installs : ::testing::Test {
    test::TempDir temp;
    platform::MainLoop loop;
    // This clock moves only when a test advances it, so a time limit is reached exactly when the
    // test says so.
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    platform::BackgroundPool pool{loop, 2};
    platform::Environment env{{"HOME", (temp / "home").string()}, {"PATH", "/usr/bin:/bin"}};
    ProviderSetup setup{loop, clock, pool, env, temp / "connect"};
    int followUps = 0;

    // Runs the installer without going through the setup, so its result is the captured text
    // before it is cut down to a clean tail.
    InstallerResult runNow(const std::string& command) {
        return test::runOnLoop(loop, runInstaller(clock, command, env, ProviderSetup::installLimit));
    }
    // A run may not exist yet, so that is checked before its kind is read. False means the install
    // was still going at the deadline.
    bool endedRun(const std::string& id) {
        return loop.runUntil([&] { return setup.run(id) && setup.run(id)->kind != ProviderRun::Kind::installing; }, 20s);
    }
};

// Both variables are set to 1, the extra program folders go ahead of the given PATH, and error
// output lands in the same text as normal output.
TEST_F(Installs, TheInstallersEnvironmentAndOutput) {
    auto r = runNow("echo \"$NONINTERACTIVE $CI\"; echo \"$PATH\"; echo oops >&2; exit 3");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.text, "1 1\n" + (temp / "home").string() + "/.local/bin:" + (temp / "home").string() + "/.claude/local:" +
                          (temp / "home").string() + "/.bun/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin\noops\n");
}

TEST_F(Installs, ItsOutputKeepsTheLast8000Characters) {
    // 8999 letters "a" and one "b" make 9000 characters. The first 1000 are dropped, which leaves
    // 7999 "a" and the final "b".
    auto r = runNow("head -c 8999 /dev/zero | tr '\\0' a; printf b");
    EXPECT_EQ(r.text, std::string(7999, 'a') + "b");
}

TEST_F(Installs, Status127WithAndWithoutOutput) {
    // Status 127 with no output gets a stock sentence, so the person isn't left with nothing. When
    // the shell has printed its own message, that is kept instead.
    EXPECT_EQ(runNow("exit 127"), (InstallerResult{127, "Couldn't start the installer."}));
    auto r = runNow("no-such-program-here");
    EXPECT_EQ(r.status, 127);
    EXPECT_NE(r.text.find("no-such-program-here"), std::string::npos) << r.text;
}

TEST_F(Installs, AtTheLimitTheInstallerAndItsChildStopAndTheStopLineIsAdded) {
    // "working" is written before the child's file, so it was printed when the time runs out. The file is
    // moved into place whole, so it is never seen empty.
    const std::string child = (temp / "child").string();
    // The sleep is a separate process started by the installer, which lets the test see whether
    // stopping reaches more than the shell itself.
    setup.install("codex",
                  "echo working; sleep 60 & echo $! > \"" + child + ".new\"; mv \"" + child + ".new\" \"" + child +
                      "\"; wait",
                  env, [&] { ++followUps; });
    // Both conditions are needed: the pending timer shows that the limit is armed, and the file
    // shows that the child is running. Advancing the clock before that could miss the limit or
    // leave no child to check.
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() > 0 && std::filesystem::exists(temp / "child"); }, 20s));
    // One second short of the limit the install still runs; the next second reaches it exactly.
    clock.advance(ProviderSetup::installLimit - platform::Duration(1));
    EXPECT_EQ(setup.run("codex")->kind, ProviderRun::Kind::installing);
    clock.advance(platform::Duration(1));
    ASSERT_TRUE(endedRun("codex"));
    EXPECT_EQ(*setup.run("codex"),
              ProviderRun::failed("working\nStopped: it took too long, so it and everything it started were stopped."));
    EXPECT_EQ(followUps, 0);
    const pid_t childId = std::stoi(temp.read("child"));
    // Signal 0 sends nothing and only asks whether the process exists. The test waits for that to
    // fail, since a stopped process can take a moment to disappear.
    EXPECT_TRUE(loop.runUntil([&] { return ::kill(childId, 0) != 0; }, 10s)) << "the installer's child outlived it";
}

// The second call finds an install under way for this provider and starts nothing, so the command
// writes one line and just one follow-up is made.
TEST_F(Installs, TwoQuickCallsStartOneChildAndASuccessFollowsUpOnce) {
    const std::string command = "echo run >> \"" + (temp / "runs").string() + "\"; sleep 0.2";
    setup.install("codex", command, env, [&] { ++followUps; });
    setup.install("codex", command, env, [&] { ++followUps; });
    ASSERT_TRUE(endedRun("codex"));
    EXPECT_EQ(temp.read("runs"), "run\n");
    EXPECT_EQ(setup.run("codex")->kind, ProviderRun::Kind::finished);
    EXPECT_EQ(setup.run("codex")->at, clock.now());
    // The condition never holds, so the loop keeps turning for the whole 100 ms and a stray second
    // follow-up would have time to show.
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(followUps, 1);
}

TEST_F(Installs, AFailureKeepsTheCleanTailAndNeverFollowsUp) {
    // Each line is coloured and ends in CR LF. The failed run must hold neither, and only the last
    // eight of the ten lines.
    setup.install("hermes", "for i in 1 2 3 4 5 6 7 8 9 10; do printf '\\033[31mline %s\\033[0m\\r\\n' $i; done; exit 1",
                  env, [&] { ++followUps; });
    ASSERT_TRUE(endedRun("hermes"));
    EXPECT_EQ(*setup.run("hermes"),
              ProviderRun::failed("line 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline 9\nline 10"));
    EXPECT_EQ(followUps, 0);
    // A failed run doesn't block a new one, and the new result replaces the old tail even when it
    // is empty.
    setup.install("hermes", "exit 2", env, nullptr);
    ASSERT_TRUE(endedRun("hermes"));
    EXPECT_EQ(*setup.run("hermes"), ProviderRun::failed("")) << "an installer that printed nothing";
}

// A download that failed for one copy says nothing of the other: switching copies starts the row afresh,
// while a finished install, or one still running, stays what it is.
TEST_F(Installs, SwitchingCopiesForgetsAFailedDownload) {
    setup.pick(ProviderChoice::ownCopy, "claude", nullptr);
    setup.install("claude", "exit 1", env, nullptr);
    ASSERT_TRUE(endedRun("claude"));
    // Picking the copy that is already chosen is no switch, so the failure stays. The pick of the
    // computer's copy below is one, and clears it.
    setup.pick(ProviderChoice::ownCopy, "claude", nullptr);
    ASSERT_TRUE(setup.run("claude")) << "the copy it was for";
    setup.pick(ProviderChoice::computer, "claude", nullptr);
    EXPECT_EQ(setup.run("claude"), std::nullopt);

    // This install succeeds with no follow-up given, so a null callback has to be accepted on
    // success too.
    setup.install("codex", "true", env, nullptr);
    ASSERT_TRUE(endedRun("codex"));
    setup.pick(ProviderChoice::ownCopy, "codex", nullptr);
    ASSERT_TRUE(setup.run("codex"));
    EXPECT_EQ(setup.run("codex")->kind, ProviderRun::Kind::finished);
}

}  // namespace
}  // namespace velto::connect
