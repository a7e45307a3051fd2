/*
 * Runs real child programs on pseudoterminals and checks what they print, how they end and what
 * stopping or releasing the terminal does to them. A Terminal gathers the output twice, as raw
 * bytes and as a screen, and sends the screen's replies back to the child. Callbacks run only
 * while the test drives the loop, so each wait is also what delivers output. Children act in real
 * time, but the delay before a kill is on the manual clock and passes only when a test advances
 * it. The last two tests start no process and check how the shell and its environment are chosen.
 */
#include "VeltoKit/terminal/Pseudoterminal.h"
#include "VeltoKit/terminal/TerminalScreen.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velto::kit {
namespace {

using platform::Environment;
using namespace std::chrono_literals;

// A child on a real pseudoterminal, with what it printed and how it ended, driven by a loop and a
// manual clock (so the kill delay passes without waiting for it).
struct Terminal {
    test::TempDir home;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{0}};
    std::string output;
    // A list and not a single code, so a second report of the end would show up in a comparison
    // with a one-element list.
    std::vector<std::int32_t> ends;
    TerminalScreen screen{TerminalSize(80, 24)};
    // Declared last so that it is destroyed first, while the loop, clock, screen and strings that
    // its callbacks use still exist.
    std::unique_ptr<Pseudoterminal> pty;

    // The fixed PS1 gives a prompt that the tests can wait for, whatever the user's own shell
    // settings are.
    Environment environment() const {
        return shellEnvironment({{"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}, {"PS1", "$ "}});
    }

    // Both callbacks capture this object, so a Terminal must stay at the same address while its
    // pty is alive.
    platform::Result<std::unique_ptr<Pseudoterminal>, PseudoterminalError> open(
        const std::string& executable, std::vector<std::string> arguments, TerminalSize size = TerminalSize(80, 24)) {
        return Pseudoterminal::start(
            executable, arguments, environment(), home.path().string(), size, loop, clock,
            [this](std::vector<std::uint8_t> bytes) {
                EXPECT_FALSE(bytes.empty());
                EXPECT_TRUE(ends.empty()) << "output after the end";
                output.append(bytes.begin(), bytes.end());
                screen.feed(bytes);
                // The pty is null until the caller has stored the started object, and again after
                // a reset. Replies are taken from the screen only when there is a terminal to
                // write them to.
                if (pty) {
                    auto replies = screen.takeReplies();
                    pty->write(std::span<const std::uint8_t>(replies));
                }
            },
            [this](std::int32_t code) { ends.push_back(code); });
    }

    void run(const std::string& script) {
        auto started = open("/bin/sh", {"sh", "-c", script});
        ASSERT_TRUE(started.ok());
        pty = std::move(started).value();
    }

    // Returns false when the 20 seconds run out, so a hung child fails the test instead of
    // blocking it. This limit does not depend on the manual clock.
    bool waitFor(const std::function<bool()>& done) { return loop.runUntil(done, 20s); }
    bool waitForEnd() { return waitFor([this] { return !ends.empty(); }); }
    // Compares whole rows, not substrings: the echoed command "$ echo hi" does not count as the
    // answer "hi".
    bool screenHas(const std::string& text) const {
        auto lines = screen.screenText();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

// Signal 0 delivers nothing and only checks that the process exists. A zombie still exists, so
// ESRCH means that the child has ended and has also been reaped.
bool processGone(pid_t pid) { return ::kill(pid, 0) < 0 && errno == ESRCH; }

TEST(Pseudoterminal, realShellEchoesResizesAndEndsOnce) {
    Terminal t;
    auto started = t.open("/bin/sh", {"sh"});
    ASSERT_TRUE(started.ok());
    t.pty = std::move(started).value();
    EXPECT_GT(t.pty->pid(), 0);

    // Typed before the prompt, the command would share its line with the answer.
    ASSERT_TRUE(t.waitFor([&] { return t.screenHas("$"); })) << t.output;
    t.pty->write("echo hi\n");
    ASSERT_TRUE(t.waitFor([&] { return t.screenHas("hi"); })) << t.output;

    // The child's window size and the emulated screen are separate and both must be told. stty
    // prints rows before columns, so 100 columns by 30 rows comes back as "30 100".
    t.pty->resize(TerminalSize(100, 30));
    t.screen.resize(TerminalSize(100, 30));
    t.pty->write("stty size\n");
    ASSERT_TRUE(t.waitFor([&] { return t.screenHas("30 100"); })) << t.output;

    t.pty->write("exit\n");
    ASSERT_TRUE(t.waitForEnd());
    // Keeps the loop running after the end so that a second report would have time to arrive.
    t.loop.runUntil([] { return false; }, 200ms);
    EXPECT_EQ(t.ends, std::vector<std::int32_t>{0});
}

TEST(Pseudoterminal, exitCodesTable) {
    struct Case {
        const char* name;
        std::string script;
        std::int32_t code;
    };
    // A child ended by a signal is reported the way shells do it, as 128 plus the signal number:
    // SIGTERM is 15 and gives 143, SIGKILL is 9 and gives 137.
    const Case cases[] = {
        {"exit status", "exit 3", 3},
        {"ended by SIGTERM", "kill -TERM $$", 143},
        {"ended by SIGKILL", "kill -KILL $$", 137},
        {"prints and exits at once", "printf done", 0},
    };
    for (const auto& c : cases) {
        Terminal t;
        t.run(c.script);
        ASSERT_TRUE(t.waitForEnd()) << c.name;
        EXPECT_EQ(t.ends, std::vector<std::int32_t>{c.code}) << c.name;
    }
}

TEST(Pseudoterminal, missingProgramEndsWith127) {
    Terminal t;
    auto started = t.open((t.home / "no-such-program").string(), {"no-such-program"});
    // Starting succeeds even though the program does not exist. The failure arrives later as an
    // ordinary end with 127, the shells' code for a command not found.
    ASSERT_TRUE(started.ok());
    t.pty = std::move(started).value();
    ASSERT_TRUE(t.waitForEnd());
    EXPECT_EQ(t.ends, std::vector<std::int32_t>{127});
}

TEST(Pseudoterminal, everyByteArrivesBeforeTheEnd) {
    Terminal t;
    // The shell exits right after a large burst, so the end could overtake output that is still
    // unread. The doubled backslash leaves \0 for tr, which turns each zero byte into an x that
    // can be counted.
    t.run("head -c 300000 /dev/zero | tr '\\0' x; exit 0");
    ASSERT_TRUE(t.waitForEnd());
    EXPECT_EQ(std::count(t.output.begin(), t.output.end(), 'x'), 300000);
    EXPECT_EQ(t.ends, std::vector<std::int32_t>{0});
}

TEST(Pseudoterminal, aWriteLargerThanTheBufferGoesThroughInPieces) {
    Terminal t;
    const auto file = t.home / "received";
    // Raw mode is needed because a line-buffered terminal would hold back input that has no
    // newline, and echo would send it all back. "ready" is printed after stty, so waiting for it
    // ensures that the mode is set before anything is written.
    t.run("stty raw -echo; echo ready; head -c 200000 > '" + file.string() + "'");
    ASSERT_TRUE(t.waitFor([&] { return t.output.find("ready") != std::string::npos; }));
    // An empty write must neither disturb the queue nor end the input. The next two add up to the
    // 200000 bytes that head waits for, and the change from a to b shows that they keep their
    // order.
    t.pty->write(std::vector<std::uint8_t>{});
    t.pty->write(std::string(150000, 'a'));
    t.pty->write(std::string(50000, 'b'));
    ASSERT_TRUE(t.waitForEnd());
    const std::string got = test::readWholeFile(file);
    EXPECT_EQ(got, std::string(150000, 'a') + std::string(50000, 'b'));
}

TEST(Pseudoterminal, terminalRepliesReachTheProgram) {
    Terminal t;
    // The program asks for the cursor position; the screen's answer comes back on its input.
    t.run("stty raw -echo; printf '\\033[6n'; head -c 6 | od -c | head -1");
    ASSERT_TRUE(t.waitForEnd());
    // Nothing visible was printed, so the cursor is at home and the answer is ESC [ 1 ; 1 R. Those
    // are the six bytes that head waits for, and od shows ESC as octal 033.
    EXPECT_NE(t.output.find("033   [   1   ;   1   R"), std::string::npos) << t.output;
}

TEST(Pseudoterminal, stopEndsAShellThatHangsUp) {
    Terminal t;
    // exec puts sleep in the shell's place, so the hang-up reaches a process that does not handle
    // it and ends at once with 128 + 1 = 129. The clock is never advanced, so the delayed kill
    // plays no part.
    t.run("echo ready; exec sleep 30");
    ASSERT_TRUE(t.waitFor([&] { return t.output.find("ready") != std::string::npos; }));
    t.pty->stop();
    ASSERT_TRUE(t.waitForEnd());
    EXPECT_EQ(t.ends, std::vector<std::int32_t>{129});
    t.pty->stop();  // reaped: nothing happens
    t.loop.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(t.ends.size(), 1u);
}

TEST(Pseudoterminal, stopKillsAShellThatIgnoresHangUpAfterTheDelay) {
    Terminal t;
    // An ignored signal stays ignored in the programs the shell starts, so the sleeps survive the
    // hang-up too. The steady ticks would reveal output that is still reported after the stop.
    t.run("trap '' HUP; echo ready; while :; do printf tick; sleep 0.05; done");
    ASSERT_TRUE(t.waitFor([&] { return t.output.find("ready") != std::string::npos; }));
    t.pty->stop();
    // Settles whatever was queued around the stop before the length is taken as the baseline.
    t.loop.runUntilIdle();
    const std::size_t seen = t.output.size();
    // Nothing after stop(): no output, writes and resizes go nowhere.
    t.pty->write("echo more\n");
    t.pty->resize(TerminalSize(70000, 40));
    t.loop.runUntil([] { return false; }, 300ms);
    EXPECT_TRUE(t.ends.empty());
    EXPECT_EQ(t.output.size(), seen);

    // Stops 100 ms short of the two-second kill delay, and the child must still be running. The
    // next advance reaches exactly 2000 ms, and SIGKILL then gives 128 + 9 = 137.
    t.clock.advance(1900ms);
    t.loop.runUntil([] { return false; }, 100ms);
    EXPECT_TRUE(t.ends.empty());
    t.clock.advance(100ms);
    ASSERT_TRUE(t.waitForEnd());
    EXPECT_EQ(t.ends, std::vector<std::int32_t>{137});
}

TEST(Pseudoterminal, resizeClampsToTheWindowSizeRecord) {
    Terminal t;
    // head holds the script until one byte arrives, so stty reads the size only after the resize
    // has been made.
    t.run("stty raw -echo; echo ready; head -c 1 > /dev/null; stty size");
    ASSERT_TRUE(t.waitFor([&] { return t.output.find("ready") != std::string::npos; }));
    t.pty->resize(TerminalSize(70000, 40));
    t.pty->write("x");
    ASSERT_TRUE(t.waitForEnd());
    // The kernel's window size record holds 16-bit fields, so 70000 columns become 65535 instead
    // of wrapping round to 4464.
    EXPECT_NE(t.output.find("40 65535"), std::string::npos) << t.output;
}

TEST(Pseudoterminal, releaseWhileRunningStopsAndReapsWithoutEnded) {
    for (bool ignoresHangUp : {false, true}) {
        Terminal t;
        t.run(std::string(ignoresHangUp ? "trap '' HUP; " : "") + "echo ready; while :; do sleep 0.05; done");
        ASSERT_TRUE(t.waitFor([&] { return t.output.find("ready") != std::string::npos; }));
        const pid_t pid = t.pty->pid();
        // Releasing the object has to do the work of a stop and still reap the child, with no
        // owner left to report to. For a child that ignores the hang-up, the delayed kill must
        // therefore outlive the object.
        t.pty.reset();
        if (ignoresHangUp) {
            t.loop.runUntil([] { return false; }, 200ms);
            // Checked before the clock moves, to show that it is the delayed kill and not the
            // hang-up that ends this child.
            EXPECT_FALSE(processGone(pid));
            t.clock.advance(2s);
        }
        EXPECT_TRUE(t.waitFor([&] { return processGone(pid); })) << "left running or a zombie";
        t.loop.runUntil([] { return false; }, 100ms);
        EXPECT_TRUE(t.ends.empty());
    }
}

// Output and the end already queued for the loop when the terminal goes are not reported: owners hand it
// callbacks that capture themselves.
TEST(Pseudoterminal, nothingIsReportedOnceItIsGone) {
    Terminal t;
    t.run("echo hello; exit 3");
    const pid_t pid = t.pty->pid();
    // Without running the loop, so that what the terminal reports waits in its queue.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!processGone(pid) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    // The loop has not run since the start, so the child must have been reaped without its help.
    ASSERT_TRUE(processGone(pid));
    // Leaves a moment between the reaping and the release for the reports to be queued. Running
    // the loop afterwards must then discard them.
    std::this_thread::sleep_for(5ms);
    t.pty.reset();
    t.loop.runUntilIdle();
    EXPECT_EQ(t.output, "");
    EXPECT_TRUE(t.ends.empty());
}

TEST(Pseudoterminal, onlyTheTerminalReachesTheChild) {
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);  // deliberately without close-on-exec
    // Built after the pipe, so both pipe ends are already open when the child starts.
    Terminal t;
    // Builtins only: a pipeline would show the shell's own pipes while it starts the next command.
    t.run("for fd in 0 1 2 " + std::to_string(leaked[0]) + " " + std::to_string(leaked[1]) +
          "; do [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd; done");
    ASSERT_TRUE(t.waitForEnd());
    ::close(leaked[0]);
    ::close(leaked[1]);
    // Plain descriptors survive exec, so either pipe number would be printed here if the child had
    // inherited it.
    EXPECT_EQ(t.output, "0 1 2 ");
}

TEST(Pseudoterminal, workingFolderAndEnvironment) {
    Terminal t;
    t.run("pwd; echo \"$TERM $TERM_PROGRAM $LANG\"");
    ASSERT_TRUE(t.waitForEnd());
    EXPECT_NE(t.output.find(t.home.path().string()), std::string::npos) << t.output;
    // None of these three variables is in the environment that Terminal passes in. They are
    // defaults added by shellEnvironment.
    EXPECT_NE(t.output.find("xterm-256color Velto en_US.UTF-8"), std::string::npos) << t.output;
}

TEST(Pseudoterminal, loginShellTable) {
    test::TempDir dir;
    const auto shell = dir.write("bin/fish", "#!/bin/sh\n", true);
    const auto plain = dir.write("bin/plain", "text\n", false);
    struct Case {
        const char* name;
        Environment environment;
        std::string executable;
        std::string name0;
    };
    // Folders normally carry the execute permission too, so a check of that permission alone would
    // accept the last case. Every unusable SHELL falls back to the same default.
    const Case cases[] = {
        {"SHELL names an executable", {{"SHELL", shell.string()}}, shell.string(), "fish"},
        {"SHELL absent", {}, "/bin/zsh", "zsh"},
        {"SHELL empty", {{"SHELL", ""}}, "/bin/zsh", "zsh"},
        {"SHELL missing", {{"SHELL", (dir / "bin/none").string()}}, "/bin/zsh", "zsh"},
        {"SHELL not executable", {{"SHELL", plain.string()}}, "/bin/zsh", "zsh"},
        {"SHELL a folder", {{"SHELL", dir.path().string()}}, "/bin/zsh", "zsh"},
    };
    for (const auto& c : cases) {
        auto got = loginShell(c.environment);
        EXPECT_EQ(got.executable, c.executable) << c.name;
        // The first argument is the program's own name, taken from the last part of the path:
        // bin/fish gives "fish". The -l asks for a login shell.
        EXPECT_EQ(got.arguments, (std::vector<std::string>{c.name0, "-l"})) << c.name;
    }
}

TEST(Pseudoterminal, shellEnvironmentTable) {
    auto env = shellEnvironment({{"LANG", ""},
                                 {"COLORTERM", "truecolor"},
                                 {"DYLD_LIBRARY_PATH", "/x"},
                                 {"__XPC_SERVICE", "1"},
                                 {"OS_ACTIVITY_DT_MODE", "1"},
                                 {"PATH", "/bin"},
                                 {"TERM", "dumb"}});
    // An empty LANG counts as present and is kept; only a missing one gets the default, as the
    // next check shows. TERM is replaced even when it is set, and the other inherited variables
    // listed here are dropped.
    EXPECT_EQ(env, (Environment{{"LANG", ""}, {"PATH", "/bin"}, {"TERM", "xterm-256color"}, {"TERM_PROGRAM", "Velto"}}));
    EXPECT_EQ(shellEnvironment({}).at("LANG"), "en_US.UTF-8");
}

}  // namespace
}  // namespace velto::kit
