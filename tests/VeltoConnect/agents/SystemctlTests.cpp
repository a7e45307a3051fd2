// systemctl's own runner on real child processes: what it answers in each case.

#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "VeltoConnect/agents/Systemctl.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using platform::SystemctlAnswer;

// Each test writes a small shell script as the program, lets runSystemctl start it as a real child
// process while the loop turns, and compares the exit status and text that come back.
class SystemctlRuns : public ::testing::Test {
protected:
    SystemctlAnswer run(const std::string& script, std::vector<std::string> arguments = {}, platform::Duration limit = 20s) {
        const auto program = dir.write("systemctl", "#!/bin/sh\n" + script, true);
        // The environment passed holds PATH alone, which lets a script find programs such as
        // sleep.
        return velto::test::runOnLoop(loop, runSystemctl(program.string(), {{"PATH", "/usr/bin:/bin"}}, std::move(arguments), limit));
    }
    velto::test::TempDir dir;
    platform::MainLoop loop;
};

TEST_F(SystemctlRuns, UserFirstThenTheArgumentsAsGivenWithTheStreamsJoined) {
    EXPECT_EQ(run("for a in \"$@\"; do echo \"[$a]\"; done; echo oops >&2; exit 3", {"show", "-p", "A,B", "--", "x y.service"}),
              (SystemctlAnswer{3, "[--user]\n[show]\n[-p]\n[A,B]\n[--]\n[x y.service]\noops\n"}));
}

TEST_F(SystemctlRuns, AtTheLimitItAnswers124WithWhatCameSoFar) {
    // exec turns the shell itself into sleep, so no second process is left holding the output open
    // past the limit.
    const auto answer = run("printf 'LoadState=loaded\\nSubSt'; exec sleep 30", {}, 300ms);
    EXPECT_EQ(answer, (SystemctlAnswer{124, "LoadState=loaded\nSubSt"}));
}

TEST_F(SystemctlRuns, AProgramThatCantStartAnswersMinusOne) {
    dir.write("not-executable", "#!/bin/sh\necho hi\n");
    for (const auto& program : {dir / "missing", dir / "not-executable", dir.path()}) {
        EXPECT_EQ(velto::test::runOnLoop(loop, runSystemctl(program.string(), {}, {"daemon-reload"}, 2s)),
                  (SystemctlAnswer{-1, ""}))
            << program;
    }
}

TEST_F(SystemctlRuns, OutputThatIsNotUtf8IsDroppedWholeAndTheStatusKept) {
    // Octal 377 is the byte 0xFF, which UTF-8 has no use for, so even the good "enabled" line
    // goes; 303 251 is C3 A9, a whole character, and stays.
    EXPECT_EQ(run("printf 'enabled\\n\\377'; exit 2"), (SystemctlAnswer{2, ""}));
    EXPECT_EQ(run("printf 'caf\\303\\251'"), (SystemctlAnswer{0, "caf\xC3\xA9"}));
}

TEST_F(SystemctlRuns, LongOutputIsKeptWhole) {
    // The 2000 lines make 82,890 bytes, more than a Linux pipe holds by default, so the script can
    // finish only if its output is read while it still runs.
    const auto answer = run("i=0; while [ $i -lt 2000 ]; do echo \"line $i of a long listing of unit files\"; i=$((i+1)); done");
    EXPECT_EQ(answer.status, 0);
    EXPECT_GT(answer.output.size(), 64000u);
    EXPECT_TRUE(answer.output.starts_with("line 0 of")) << "the start isn't trimmed away";
}

}  // namespace
}  // namespace velto::connect
