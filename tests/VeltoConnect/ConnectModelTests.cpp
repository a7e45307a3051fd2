// The central model's recheck ask, step facts, shares switch and the panel it words.

#include <gtest/gtest.h>

#include "Platform/foundation/AtomicFile.h"
#include "tests/VeltoConnect/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using platform::Duration;
struct ConnectModelTest : test::ConnectModelFixture {};

// Builds the state file's text with only the three values that decide whether a recheck has been
// answered; the rest is fixed.
std::string stateJson(const std::string& at, const std::string& checkedAt, bool checking) {
    return R"({"at":")" + at + R"(","machine":"m","hub":"","connection":"connected","checkedAt":")" + checkedAt +
           R"(","checking":)" + (checking ? "true" : "false") + R"(,"running":[],"bots":[],"features":[]})";
}

TEST_F(ConnectModelTest, ARecheckIsWrittenNotedAndAnsweredOnlyByACheckAfterIt) {
    auto& m = make();
    const auto askedAt = clock.now();
    m.askRecheck();
    // The file holds the moment of the ask, in UTC with milliseconds. The test clock moves only
    // when told to, so the text is exact.
    EXPECT_EQ(temp.read("connect/recheck"), "2025-03-04T10:00:00.000Z");
    ASSERT_TRUE(m.asked());
    EXPECT_FALSE(m.saveFailed());
    EXPECT_TRUE(m.stepFacts(clock.now()).asking);
    // The limit itself is not yet long: at 10 askingLong is false, and at 10.001 it is true.
    EXPECT_FALSE(m.stepFacts(askedAt + Duration(10)).askingLong);
    EXPECT_TRUE(m.stepFacts(askedAt + Duration(10.001)).askingLong);

    const std::string at = platform::iso8601::writeMillis(askedAt);
    const std::string before = platform::iso8601::writeMillis(askedAt - Duration(1));
    const std::string after = platform::iso8601::writeMillis(askedAt + Duration(1));
    ConnectFileBytes bytes;
    bytes.stateThere = true;
    bytes.state = stateJson(at, before, false);
    m.apply(bytes);
    EXPECT_TRUE(m.asked()) << "checked before the ask";
    bytes.state = stateJson(at, after, true);
    m.apply(bytes);
    EXPECT_TRUE(m.asked()) << "still checking";
    // Only now do both conditions hold: the check is later than the ask and no check is still
    // going on. The two states before this each met just one of them.
    bytes.state = stateJson(at, after, false);
    m.apply(bytes);
    EXPECT_FALSE(m.asked());
}

TEST_F(ConnectModelTest, ARecheckThatCantBeWrittenIsNotNoted) {
    // A folder in the file's place can't be replaced by a file, whoever runs the test.
    temp.write("connect/recheck/keep", "");
    auto& m = make();
    m.askRecheck();
    EXPECT_TRUE(m.saveFailed());
    EXPECT_FALSE(m.asked());
    // Clears the way for the file. The failure must not stick, and the ask is noted only once its
    // write has worked.
    std::filesystem::remove_all(folder() / "recheck");
    m.askRecheck();
    EXPECT_FALSE(m.saveFailed()) << "the next write that works clears it";
    EXPECT_TRUE(m.asked());
}

TEST_F(ConnectModelTest, AShareSwitchWritesTheFileAndTheNextLookShowsIt) {
    std::filesystem::create_directories(folder());
    auto& m = make();
    m.setShared("files", false);
    // The file lists what is switched off, so sharing "files" again empties the list.
    EXPECT_EQ(sharesOff(temp.read("connect/shares.json")), std::vector<std::string>{"files"});
    // The model's own view changes when it next reads the file, not inside setShared, so the test
    // has to run the loop and wait.
    ASSERT_TRUE(loop.runUntil([&] { return m.off().contains("files"); }, std::chrono::seconds(10)));
    m.setShared("files", true);
    ASSERT_TRUE(loop.runUntil([&] { return m.off().empty(); }, std::chrono::seconds(10)));
}

TEST_F(ConnectModelTest, TheHubIsHereOnlyWhenInstalledOrOnTheTestDesktop) {
    environment["VELTO_TEST_HOSTING"] = "1";
    EXPECT_FALSE(make().hubHere()) << "the switch needs the test desktop";
    // Both variables are now set. The first alone was not enough above.
    environment["VELTO_BOT_DESKTOP"] = "1";
    EXPECT_TRUE(make().hubHere());
}

TEST_F(ConnectModelTest, ModelChangesAreAnnouncedOnlyWhenSomethingDiffers) {
    auto& m = make();
    int heard = 0;
    m.onChange([&] { ++heard; });
    ConnectFileBytes none;
    // Empty bytes match what a new model already holds, so applying them changes nothing and
    // nobody is told.
    m.apply(none);
    EXPECT_EQ(heard, 0);
    m.askRecheck();
    // The ask writes a file and changes the model, yet listeners hear of it once.
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace velto::connect
