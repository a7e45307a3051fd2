/*
 * Runs the scripts that terminalScript makes under a real zsh, then checks what they print, which
 * files they leave and which terminal they hang up. Step writes the script, runs it in a nearly
 * empty environment and returns its output, while the exit code is read from the finished file. A
 * failed step leaves a tty file behind, and the last test writes such a file itself to see what
 * the next script does with it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "VeltoConnect/providers/TerminalScript.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using Path = std::filesystem::path;

// A step's script run by zsh without a terminal, as a test can; a `pkill` of its own under the
// script's HOME records what would be hung up.
struct Step {
    test::TempDir dir;
    // The script is told only this path, and the pid, tty and .part files that the tests look for
    // are named after it.
    Path finished = dir / "steps/claude.finished";
    Path script = dir / "steps/claude-1.command";

    Step() {
        std::filesystem::create_directories(dir / "steps");
        // Since run sets PATH to /usr/bin:/bin, this pkill is reached only if the script itself
        // looks in HOME's .local/bin first.
        dir.write("home/.local/bin/pkill", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$HOME/pkill.calls\"\n", true);
    }
    std::string run(std::string_view title, std::string_view command) {
        test::TempDir out;
        // Written anew for each run, because the script deletes its own file.
        dir.write("steps/claude-1.command", terminalScript(title, command, finished), true);
        // The cd makes relative names such as "said" and "pwned" land in dir, where the tests look
        // for them.
        const std::string line = "cd '" + dir.path().string() + "' && env -i HOME='" + (dir / "home").string() +
                                 "' PATH=/usr/bin:/bin /bin/zsh '" + script.string() + "' >'" + (out / "out").string() +
                                 "' 2>&1 </dev/null";
        std::system(line.c_str());
        return test::readWholeFile(out / "out");
    }
    bool exists(const char* name) const { return std::filesystem::exists(dir / "steps" / name); }
    // Gives an empty string when pkill was never called.
    std::string calls() const { return test::readWholeFile(dir / "home/pkill.calls"); }
};

TEST(TerminalScript, QuotesEverySingleQuote) {
    // The quote is closed, an escaped quote is added and the quote is opened again: 'it' then \'
    // then 's'.
    EXPECT_EQ(shellQuoted("it's"), "'it'\\''s'");
    EXPECT_EQ(shellQuoted(""), "''");
    EXPECT_EQ(shellQuoted("$HOME `x`"), "'$HOME `x`'");
}

TEST(TerminalScript, AFailedStepLeavesItsCodeAndItsTty) {
    Step s;
    // The command's own exit mustn't end the script before it has recorded the code.
    std::string out = s.run("Install Claude Code", "exit 3");
    EXPECT_EQ(test::readWholeFile(s.finished), "3");
    EXPECT_FALSE(s.exists("claude.pid"));
    EXPECT_FALSE(s.exists("claude-1.command"));
    EXPECT_FALSE(s.exists("claude.finished.part"));
    EXPECT_TRUE(s.exists("claude.tty"));
    EXPECT_NE(out.find("Velto Connect: Install Claude Code\n\n$ exit 3\n\n"), std::string::npos) << out;
}

TEST(TerminalScript, AStepThatEndsWellCleansUpAfterItself) {
    Step s;
    std::string out = s.run("Sign in to Codex", "true");
    EXPECT_EQ(test::readWholeFile(s.finished), "0");
    EXPECT_FALSE(s.exists("claude.tty"));
    EXPECT_FALSE(s.exists("claude.pid"));
    EXPECT_FALSE(s.exists("claude-1.command"));
    EXPECT_NE(out.find("Done. This window closes by itself, and Velto Connect takes it from here."), std::string::npos) << out;
}

TEST(TerminalScript, AMissingProgramIsWordedAsSuch) {
    Step s;
    std::string out = s.run("Install Hermes", "no-such-program-here");
    EXPECT_EQ(test::readWholeFile(s.finished), "127");
    EXPECT_NE(out.find("That didn't start (error 127): the program wasn't found."), std::string::npos) << out;
    // The same Step runs again, so the second script also starts with the tty file that the first
    // failure left.
    out = s.run("Install Hermes", "exit 2");
    EXPECT_NE(out.find("That didn't finish (error 2). Velto Connect says what to do next"), std::string::npos) << out;
}

TEST(TerminalScript, AStepGivesItsTitleAndCommand) {
    // The heading has to come from the last field, not from "Set up".
    const SetupStep step{SetupStep::Kind::install, "Set up", "note", "true", "Install Codex"};
    EXPECT_EQ(terminalScript(step, "/tmp/s/codex.finished"), terminalScript("Install Codex", "true", "/tmp/s/codex.finished"));
}

TEST(TerminalScript, ASingleQuoteIsPrintedAndRunAsWritten) {
    Step s;
    std::string out = s.run("It's Claude's turn", "printf '%s' \"it's\" > said");
    EXPECT_EQ(s.dir.read("said"), "it's");
    EXPECT_NE(out.find("Velto Connect: It's Claude's turn\n\n$ printf '%s' \"it's\" > said\n"), std::string::npos) << out;
    EXPECT_EQ(test::readWholeFile(s.finished), "0");
}

TEST(TerminalScript, OnlyATerminalOfThisUsersOwnIsHungUp) {
    // O_NOCTTY keeps this terminal from becoming the test's controlling one. The master stays open
    // through the loop, as its /dev/pts entry goes away with it.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string own = ::ptsname(master);
    // Only the last case is a plain name of a terminal that exists and belongs to this user. The
    // substr(5) drops "/dev/", so /dev/pts/7 is expected as "-HUP -t pts/7".
    struct Case {
        std::string tty;
        std::string calls;
    } cases[] = {
        {"/tmp/x; touch pwned", ""},
        {"$(touch pwned)", ""},
        {"/dev/pts/999999", ""},
        {"/dev/pts/../null", ""},
        {"/dev/null", ""},
        {own + "\n/dev/pts/0", ""},
        {own, "-HUP -t " + own.substr(5) + "\n"},
    };
    for (auto& c : cases) {
        // A new Step for each case keeps earlier pkill calls out of the record.
        Step s;
        s.dir.write("steps/claude.tty", c.tty);
        s.run("Install Claude Code", "true");
        EXPECT_EQ(s.calls(), c.calls) << c.tty;
        EXPECT_FALSE(std::filesystem::exists(s.dir / "pwned")) << c.tty;
    }
    ::close(master);
}

}  // namespace
}  // namespace velto::connect
