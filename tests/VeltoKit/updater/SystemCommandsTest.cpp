/*
 * Runs real programs through SystemCommands and checks the status, the text and the time each run
 * takes. The first test covers runs that end by themselves, the second runs stopped at their
 * limit, and the last the default limit for each tool.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "VeltoKit/updater/SystemCommands.h"

using velto::kit::SystemCommands;

TEST(SystemCommands, StatusAndOutput) {
    SystemCommands commands;
    const auto start = std::chrono::steady_clock::now();
    auto missing = commands.run("/no/such/tool", {});
    EXPECT_EQ(missing.status, 127);
    EXPECT_EQ(missing.output, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // Both streams come back in one text. The printf case emits the single byte 0xFF, which isn't
    // UTF-8 and comes back as U+FFFD, the three bytes EF BF BD.
    struct Case {
        std::string script;
        int status;
        std::string output;
    } cases[] = {
        {"exit 0", 0, ""},
        {"echo out; echo err >&2; exit 3", 3, "out\nerr\n"},
        {"echo only-err >&2", 0, "only-err\n"},
        // A tool's own 127 is no failure to start: what it said comes back.
        {"echo own words; exit 127", 127, "own words\n"},
        {"printf 'a\\377b'", 0, "a\xEF\xBF\xBD" "b"},
        // A child keeping the pipe open doesn't hold the answer back for long.
        {"(sleep 30 &) ; echo done", 0, "done\n"},
    };
    // The 20 second limit is shorter than the background sleep of 30, so a run that waited for the
    // pipe to close would be stopped and fail its case.
    for (const auto& c : cases) {
        auto r = commands.run("/bin/sh", {"-c", c.script}, 20);
        EXPECT_EQ(r.status, c.status) << c.script;
        EXPECT_EQ(r.output, c.output) << c.script;
    }
}

TEST(SystemCommands, StoppedAtTheLimit) {
    SystemCommands commands;
    // The answer comes at the limit, also from a tool that ignores SIGTERM.
    const auto start = std::chrono::steady_clock::now();
    auto r = commands.run("/bin/sh", {"-c", "trap '' TERM; sleep 30"}, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(r.status, SystemCommands::timedOut);
    EXPECT_EQ(r.output, "sh didn't finish in 1 seconds, so it was stopped.");
    auto cut = commands.run("/bin/sleep", {"10"}, 2.9);
    // The message drops the fraction of the limit, so 2.9 reads as 2.
    EXPECT_EQ(cut.output, "sleep didn't finish in 2 seconds, so it was stopped.");
}

TEST(SystemCommands, LimitsByFileName) {
    struct Case {
        std::string program;
        double limit;
    } cases[] = {{"/usr/bin/ditto", 300}, {"/opt/ditto", 300}, {"/usr/bin/hdiutil", 120}, {"/usr/bin/codesign", 180},
                 {"/usr/sbin/spctl", 120}, {"/usr/bin/Spctl", 300}, {"/usr/bin/bsdtar", 300}};
    // The folder doesn't matter but the case of the name does: /opt/ditto gets 300, while Spctl
    // misses the 120 of spctl and falls to 300.
    for (const auto& c : cases) EXPECT_EQ(SystemCommands::limit(c.program), c.limit) << c.program;
}
