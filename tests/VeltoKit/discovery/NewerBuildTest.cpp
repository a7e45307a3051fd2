/*
 * Checks when a build found on disk should replace the running one. Build texts are read as dotted
 * numbers and compared, and decide() turns the result, the time since the first sighting, what the
 * user is busy with and the last attempt into wait, ask or restart. NewerBuildWatch keeps that
 * first sighting between calls, and a RestartAttempt can be written as text and read back. The
 * last test reads a build from an Info.plist in a temporary bundle.
 */
#include "VeltoKit/discovery/NewerBuild.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

using platform::Date;
using Parts = std::optional<std::vector<std::int64_t>>;

// Blanks at the ends are trimmed, then one to four parts are read, each of 1 to 12 ASCII digits.
// Twelve nines pass, thirteen digits fail, and so do signs, empty parts and digits of other
// scripts.
TEST(NewerBuild, PartsReadDottedNumbers) {
    struct Case {
        std::optional<std::string> text;
        Parts want;
    } cases[] = {
        {" 2.0.1 ", std::vector<std::int64_t>{2, 0, 1}},
        {"\t412", std::vector<std::int64_t>{412}},
        {"1.2.3.4", std::vector<std::int64_t>{1, 2, 3, 4}},
        {"999999999999", std::vector<std::int64_t>{999999999999}},
        {"1.2.3.4.5", std::nullopt},
        {"1..2", std::nullopt},
        {"1.", std::nullopt},
        {"1.2b", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1234567890123", std::nullopt},
        {"\u0661", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NewerBuild::parts(c.text), c.want) << c.text.value_or("(none)");
}

TEST(NewerBuild, IsNewerComparesPlaceByPlace) {
    struct Case {
        std::optional<std::string> disk, running;
        bool want;
    } cases[] = {
        {"1.10", "1.9", true},  {"1.2", "1.2.0", false}, {"1.2.0", "1.2", false}, {"1.2.1", "1.2", true},
        {"1.3", std::nullopt, false}, {std::nullopt, "1.3", false}, {"1.3", "1.3b", false}, {"1.9", "1.10", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NewerBuild::isNewer(c.disk, c.running), c.want);
}

// To restart quietly, a build must be newer, have been seen for at least 20 seconds, find the app
// idle and not have been tried lately. An attempt counts only for the same build: one 600 seconds
// ago still asks, one 3660 seconds ago doesn't, and one in the future counts as recent.
TEST(NewerBuild, DecideWaitsAsksOrRestarts) {
    const Date now{100000};
    const RestartIdle idle{};
    const RestartIdle replying{true, false, false, false, false};
    const RestartIdle unsentAndSheet{false, true, true, false, false};
    auto ago = [&](double s) { return std::optional<Date>(now - platform::Duration(s)); };
    auto attempt = [&](std::string build, double secondsAgo) {
        return std::optional<RestartAttempt>(RestartAttempt{std::move(build), now - platform::Duration(secondsAgo)});
    };
    struct Case {
        const char* name;
        std::optional<std::string> running, disk;
        std::optional<Date> firstSeen;
        RestartIdle idle;
        std::optional<RestartAttempt> last;
        RestartDecision want;
    } cases[] = {
        {"not newer", "5", "5", ago(100), idle, {}, RestartDecision::nothing()},
        {"never seen", "4", "5", std::nullopt, idle, {}, RestartDecision::settling()},
        {"seen 19 s ago", "4", "5", ago(19), idle, {}, RestartDecision::settling()},
        {"reply running", "4", "5", ago(20), replying, {}, RestartDecision::askToRestart("A reply is running.")},
        {"unsent text wins", "4", "5", ago(20), unsentAndSheet, {},
         RestartDecision::askToRestart("There is text you haven't sent.")},
        {"idle", "4", "5", ago(20), idle, {}, RestartDecision::restartQuietly()},
        {"tried 10 min ago", "4", "5", ago(20), idle, attempt("5", 600), RestartDecision::askToRestart(std::nullopt)},
        {"tried 61 min ago", "4", "5", ago(20), idle, attempt("5", 3660), RestartDecision::restartQuietly()},
        {"tried another build", "4", "5", ago(20), idle, attempt("6", 60), RestartDecision::restartQuietly()},
        {"tried in the future", "4", "5", ago(20), idle, attempt("5", -600), RestartDecision::askToRestart(std::nullopt)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewerBuild::decide(c.running, c.disk, c.firstSeen, c.idle, c.last, now), c.want) << c.name;
}

// The words don't follow field order: the fourth flag, unsaved instructions, wins over the third,
// an open window, and voice mode comes after both.
TEST(NewerBuild, BusyWordsInOrder) {
    EXPECT_TRUE(RestartIdle{}.isIdle());
    EXPECT_EQ(RestartIdle({false, false, true, true, true}).busyWords(), "Instructions are typed and not saved.");
    EXPECT_EQ(RestartIdle({false, false, true, false, true}).busyWords(), "A window is open over Velto.");
    EXPECT_EQ(RestartIdle({false, false, false, false, true}).busyWords(), "Voice mode is on.");
}

TEST(NewerBuild, WatchKeepsTheFirstSightingOfABuild) {
    NewerBuildWatch watch;
    const RestartIdle idle{};
    auto at = [](double s) { return Date{s}; };
    EXPECT_EQ(watch.look("4", "5", idle, {}, at(0)), RestartDecision::settling());
    EXPECT_EQ(watch.look("4", "5", idle, {}, at(10)), RestartDecision::settling());
    // Counted from the first look, 25 seconds have passed and the 20 are up. Had the look at 10
    // replaced the sighting, only 15 would have passed.
    EXPECT_EQ(watch.look("4", "5", idle, {}, at(25)), RestartDecision::restartQuietly());
    EXPECT_EQ(watch.seen, (NewerBuildWatch::Seen{"5", at(0)}));
    EXPECT_EQ(watch.look("4", "6", idle, {}, at(30)), RestartDecision::settling()) << "a still newer build settles again";
    EXPECT_EQ(watch.seen, (NewerBuildWatch::Seen{"6", at(30)}));
    EXPECT_EQ(watch.look("6", "6", idle, {}, at(60)), RestartDecision::nothing());
    EXPECT_EQ(watch.seen, std::nullopt);
    EXPECT_EQ(watch.look("4", std::nullopt, idle, {}, at(70)), RestartDecision::nothing());
}

// The stored time is whole seconds cut toward zero, so .9 is lost and -5.5 becomes -5, not -6.
// Reading splits at the first bar, and the rest must be one finite number with nothing before or
// after it. 1e19 is refused because it is past the signed 64-bit range of about 9.22e18.
TEST(NewerBuild, StoredAttemptRoundTripsAndRefusesWhatItCantWrite) {
    RestartAttempt attempt{"412", Date::fromUnix(1700000000.9)};
    EXPECT_EQ(attempt.stored(), "412|1700000000");
    auto back = RestartAttempt::fromStored("412|1700000000");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->build, "412");
    EXPECT_DOUBLE_EQ(back->at.unixSeconds(), 1700000000);
    EXPECT_EQ(back->stored(), "412|1700000000");
    // A failed read would fall back to build 412, so it can't pass for 1.2.3.
    EXPECT_EQ(RestartAttempt::fromStored("1.2.3|1700000000.5").value_or(attempt).build, "1.2.3");
    EXPECT_EQ(RestartAttempt::fromStored("1.2|3|1700000000"), std::nullopt) << "the first bar splits";
    EXPECT_EQ(RestartAttempt::fromStored("a|b"), std::nullopt);

    for (const char* bad : {"412", "412|", "412|soon", "412|12x", "412| 5", "412|inf", "412|nan", "412|1e19", "412|-1e19"})
        EXPECT_EQ(RestartAttempt::fromStored(std::string(bad)), std::nullopt) << bad;
    EXPECT_EQ(RestartAttempt::fromStored(std::nullopt), std::nullopt);
    EXPECT_EQ((RestartAttempt{"412", Date{1e300}}.stored()), std::nullopt);
    EXPECT_EQ((RestartAttempt{"412", Date::fromUnix(-5.5)}.stored()), "412|-5");
}

struct DiskBuildTest : ::testing::Test {
    test::TempDir dir;
    std::filesystem::path bundle() const { return dir.path() / "Velto.app"; }
    // Each call replaces the whole file. The temporary stream closes at the end of its statement,
    // so the bytes are written out before DiskBuild reads them.
    void info(const std::string& bytes) {
        std::filesystem::create_directories(bundle() / "Contents");
        std::ofstream(bundle() / "Contents" / "Info.plist", std::ios::binary) << bytes;
    }
    static std::string plist(const std::string& entries) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)" + entries + "</dict></plist>";
    }
};

// The build must be a string or the whole read gives nothing, while a version that is missing or
// not a string is just left empty. The binary row states its length because its bytes hold a zero,
// where a plain C string would end.
TEST_F(DiskBuildTest, ReadsTheBuildAndVersionOrNothing) {
    EXPECT_EQ(DiskBuild::read(bundle()), std::nullopt) << "no bundle";
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<DiskBuild> want;
    } cases[] = {
        {"both", plist("<key>CFBundleVersion</key><string>412</string><key>CFBundleShortVersionString</key><string>2.1</string>"),
         DiskBuild{"412", "2.1"}},
        {"no version", plist("<key>CFBundleVersion</key><string>412</string>"), DiskBuild{"412", std::nullopt}},
        {"numeric version", plist("<key>CFBundleVersion</key><string>412</string><key>CFBundleShortVersionString</key><real>2.1</real>"),
         DiskBuild{"412", std::nullopt}},
        {"numeric build", plist("<key>CFBundleVersion</key><integer>412</integer>"), std::nullopt},
        {"no build", plist("<key>CFBundleShortVersionString</key><string>2.1</string>"), std::nullopt},
        {"an array", R"(<plist version="1.0"><array><string>412</string></array></plist>)", std::nullopt},
        {"binary", std::string("bplist00\xd1\x01\x02\x00", 12) + "_CFBundleVersionS412", std::nullopt},
        {"broken", "<plist><dict><key>CFBundleVersion</key>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        info(c.bytes);
        EXPECT_EQ(DiskBuild::read(bundle()), c.want) << c.name;
    }
}

}  // namespace
}  // namespace velto::kit
