// The agents' repair asks: which "heal.json" starts a pass, one pass at a time, and what a pass's
// outcome leaves behind: the note, the copy notice and "heal-result.json".

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "VeltoConnect/agents/RepairPass.h"
#include "VeltoConnect/agents/Repairs.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;
using platform::Date;
using platform::Duration;

// Feeds repair asks to Repairs and watches what it does with them, using a fake pass that takes
// five seconds and returns whatever outcome the test has set. check() puts the ask on disk and
// hands over the same bytes, because the file's mode and folder count as well as its content. A
// started pass stays open until endPass() moves the clock; after that the note, the copy notice
// and the result file can be checked. Some tests call heal() directly, which runs a pass without
// an ask.
constexpr const char* helperLabel = "com.kestrelby.velto.connect.helper";

struct RepairsTest : ::testing::Test {
    velto::test::TempDir temp;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date::fromUnix(1741082400)};
    // Filled when a pass starts, not when it ends, so its size also counts a pass that is still
    // running.
    std::vector<AgentSet> passes;
    // The fake pass reads this after its sleep, so a test can set it at any time before endPass().
    RepairOutcome outcome;
    bool worked = true;
    int registered = 0;
    std::unique_ptr<Repairs> repairs;

    fs::path folder() const { return temp / "connect"; }

    RepairsTest() {
        // Closed to others, since an ask in a folder that others can write to is ignored.
        fs::create_directories(folder());
        ::chmod(folder().c_str(), 0700);
        repairs = std::make_unique<Repairs>(
            loop, clock, folder(),
            Repairs::Hooks{[this](AgentSet asked, AgentSet) -> asio::awaitable<RepairOutcome> {
                               passes.push_back(asked);
                               // Holds the pass open so a test can act in the middle of it.
                               // endPass() advances by the same 5 s, and the two must stay equal.
                               co_await clock.sleep(Duration(5));
                               co_return outcome;
                           },
                           [this]() -> asio::awaitable<void> {
                               ++registered;
                               co_return;
                           },
                           [this] { return worked; },
                           [] {
                               return AgentLabels{{ConnectAgent::helper, helperLabel},
                                                  {ConnectAgent::runner, "com.kestrelby.velto.connect.runner"}};
                           }});
    }
    ~RepairsTest() override {
        // A test may end with a pass still asleep. Repairs goes first and the loop then runs dry
        // while the members used by the hooks still exist.
        repairs.reset();
        loop.runUntilIdle();
    }

    std::string askAt(double secondsAgo, const std::string& label = helperLabel) {
        // A negative age gives a time ahead of the clock: askAt(-240) is dated four minutes from
        // now.
        return R"({"at":")" + platform::iso8601::writeMillis(clock.now() - Duration(secondsAgo)) + R"(","label":")" +
               label + R"("})";
    }
    // Writes the ask as the agents would and hands its bytes to the check.
    void check(const std::string& bytes, mode_t mode = 0600) {
        temp.write("connect/heal.json", bytes);
        ::chmod((folder() / "heal.json").c_str(), mode);
        repairs->checkHealAsk(bytes);
        loop.runUntilIdle();
    }
    // Lets the running pass finish.
    void endPass() { clock.advance(Duration(5)); }
};

TEST_F(RepairsTest, AFreshAskStartsOnePassAndIsAnswered) {
    const std::string ask = askAt(10);
    check(ask);
    ASSERT_EQ(passes, (std::vector<AgentSet>{{ConnectAgent::helper}}));
    EXPECT_TRUE(repairs->healing());
    endPass();
    EXPECT_FALSE(repairs->healing());
    EXPECT_EQ(registered, 1);
    // The answer repeats the ask's own time. The ask was 10 s old and the pass took 5 s, so that
    // time is now 15 s back.
    EXPECT_EQ(temp.read("connect/heal-result.json"),
              HealNote::resultJSON(platform::iso8601::writeMillis(clock.now() - Duration(15)), std::nullopt, std::nullopt));
    EXPECT_NE(temp.read("connect/heal-result.json").find(R"("ok":true)"), std::string::npos);
    check(ask);
    EXPECT_EQ(passes.size(), 1u) << "the same ask seen again";
}

TEST_F(RepairsTest, OnlyAFreshWellFormedAskOfThisUserCounts) {
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        std::optional<AgentSet> pass;
    };
    // The time in it is current and well formed; the padding alone is 1 << 20, or 1,048,576,
    // characters.
    const std::string big = R"({"at":")" + platform::iso8601::writeMillis(clock.now()) + R"(","pad":")" +
                            std::string(1u << 20, 'x') + R"("})";
    // An unknown label still starts a pass, with no agent asked for, while a missing label asks
    // for both. The times are fixed when the table is built and each case moves the clock 5 s, so
    // the ask made 20 s old, third in line, is 30 s old at its turn.
    const Case cases[] = {
        {"5 minutes old", askAt(300), 0600, std::nullopt},
        {"4 minutes ahead", askAt(-240), 0600, AgentSet{ConnectAgent::helper}},
        {"a label of no job", askAt(20, "com.other.job"), 0600, AgentSet{}},
        {"no label", R"({"at":")" + platform::iso8601::writeMillis(clock.now()) + R"("})", 0600,
         AgentSet{ConnectAgent::helper, ConnectAgent::runner}},
        {"41 characters", R"({"at":")" + std::string(41, '2') + R"("})", 0600, std::nullopt},
        {"empty", R"({"at":""})", 0600, std::nullopt},
        {"a number", R"({"at":12})", 0600, std::nullopt},
        {"not a time", R"({"at":"soon"})", 0600, std::nullopt},
        {"not JSON", "heal", 0600, std::nullopt},
        {"a megabyte", big, 0600, std::nullopt},
        {"writable by others", askAt(30), 0666, std::nullopt},
        {"writable by the group", askAt(31), 0620, std::nullopt},
    };
    for (const Case& c : cases) {
        passes.clear();
        check(c.bytes, c.mode);
        // Runs for refused asks too, where it just moves the clock. After an accepted one it is
        // needed, because a pass still running would keep the next ask from starting.
        endPass();
        if (c.pass)
            EXPECT_EQ(passes, std::vector<AgentSet>{*c.pass}) << c.name;
        else
            EXPECT_TRUE(passes.empty()) << c.name;
    }
    EXPECT_FALSE(fs::exists(folder() / "heal-result.json.tmp"));
}

TEST_F(RepairsTest, AnAskInAnOpenFolderOrThroughALinkIsIgnored) {
    ::chmod(folder().c_str(), 0777);
    check(askAt(10));
    EXPECT_TRUE(passes.empty());
    ::chmod(folder().c_str(), 0700);
    temp.write("elsewhere/heal.json", askAt(10));
    // The folder is closed again by now, so the link is what is being tested. The earlier file
    // must go first, as create_symlink fails on an existing name.
    fs::remove(folder() / "heal.json");
    fs::create_symlink(temp / "elsewhere/heal.json", folder() / "heal.json");
    repairs->checkHealAsk(askAt(10));
    loop.runUntilIdle();
    EXPECT_TRUE(passes.empty());
}

TEST_F(RepairsTest, AnAskDuringAPassWaitsForItsEnd) {
    check(askAt(10));
    const std::string second = askAt(5, "com.kestrelby.velto.connect.runner");
    // The ask is turned away while the pass runs but not remembered as handled, so the same bytes
    // start a pass when they are checked again after endPass().
    check(second);
    EXPECT_EQ(passes.size(), 1u);
    auto extra = [](Repairs& r) -> asio::awaitable<void> { co_await r.heal({}, {}, std::nullopt); };
    platform::spawn(loop, extra(*repairs)).detach();
    loop.runUntilIdle();
    EXPECT_EQ(passes.size(), 1u) << "a pass asked for meanwhile returns at once";
    endPass();
    check(second);
    EXPECT_EQ(passes, (std::vector<AgentSet>{{ConnectAgent::helper}, {ConnectAgent::runner}}));
}

TEST_F(RepairsTest, TheOutcomeDecidesTheNoteTheNoticeAndTheAnswer) {
    const HealNote fixed{"Velto's background jobs were repaired.", "helper: restarted", true, false};
    const HealNote routine{"Checked.", "", true, true};
    const HealNote broken{"Velto's background jobs couldn't be repaired.", "runner: spawn failed", false, true};
    struct Case {
        const char* name;
        std::optional<HealNote> note;
        bool worked;
        std::optional<HealNote> shown;
    };
    // Success is shown unless it is routine or the jobs had never worked before. Failure is shown
    // in either case: broken has its last flag set, like routine, and worked is false.
    const Case cases[] = {
        {"routine and fine", routine, true, std::nullopt},
        {"fixed before the jobs ever worked", fixed, false, std::nullopt},
        {"fixed after they had worked", fixed, true, fixed},
        {"failed", broken, false, broken},
    };
    repairs->setCopyNotice(CopyNotice{"Another copy runs the jobs.", {ConnectAgent::helper}, ""});
    for (const Case& c : cases) {
        // Clears the note of the previous case, so a note found after the pass comes from this
        // one.
        repairs->setHealNote(std::nullopt);
        outcome = RepairOutcome{c.note, std::nullopt, std::nullopt};
        worked = c.worked;
        auto pass = [](Repairs& r) -> asio::awaitable<void> { co_await r.heal({}, {}, std::nullopt); };
        platform::spawn(loop, pass(*repairs)).detach();
        loop.runUntilIdle();
        endPass();
        EXPECT_EQ(repairs->healNote(), c.shown) << c.name;
        EXPECT_FALSE(repairs->copyNotice()) << "a pass that finds no other copy clears the notice";
    }
    EXPECT_FALSE(fs::exists(folder() / "heal-result.json")) << "no ask, no answer";
    // One registration follows each of the four passes, whatever its outcome.
    EXPECT_EQ(registered, 4);

    // A refused pass still answers its ask: ok is false, and the reason is put behind a fixed
    // opening to make the sentence.
    outcome = RepairOutcome{std::nullopt, "it runs from /tmp/V.app, not from Applications", std::nullopt};
    check(askAt(1));
    endPass();
    EXPECT_NE(temp.read("connect/heal-result.json")
                  .find(R"("ok":false,"sentence":"Velto Connect won't register its background jobs from here: it runs from)"),
              std::string::npos);
}

}  // namespace
}  // namespace velto::connect
