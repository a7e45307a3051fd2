// The pace of the look loop, its waits and wakes on a manual clock, and the folder watch it keeps.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <utility>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "VeltoConnect/connect/IsoDate.h"
#include "VeltoConnect/connect/LookLoop.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;
using platform::Date;
using platform::Duration;

// Checks when the connect folder is looked at, in three layers. nextLookDelay() is tried as a
// plain function on a table of states; LookLoop then runs alone, with hooks that give its wait and
// count its looks; last, a whole model shows that a recheck wakes the loop and that overlapping
// reads are applied in the right order. Time is a manual clock, so after each start or wake the
// main loop has to be run before the clock is advanced or a result checked.
Reading stateAt(std::string at) {
    ConnectState s;
    s.at = isoDate(at);
    return Reading::state(std::move(s));
}

TEST(LookPace, TheFirstRuleThatAppliesGivesTheWait) {
    // 10:00:00 UTC on 4 March 2025, which makes the row without fractions, 09:59:50, 10 s old.
    const Date now = Date::fromUnix(1741082400);
    const auto stamp = [&](double secondsAgo) { return platform::iso8601::writeMillis(now - Duration(secondsAgo)); };
    struct Case {
        const char* name;
        LookPace pace;
        Reading reading;
        double wait;
    };
    // The waits fit a state that counts for 30 s: one 10 s old is looked at again in 21 s, just
    // after it runs out. At 29.5 s the same sum gives 1.5, and the wait is 2. An old, future or
    // unreadable stamp gives the plain 30. An open step or a recheck less than 15 s ago comes
    // first and gives 2, even with no file; at 15 s exactly it no longer counts.
    const Case cases[] = {
        {"no state", {}, Reading::noFile(), 30},
        {"unreadable", {}, Reading::unreadable(), 30},
        {"stamp 10 s old", {}, stateAt(stamp(10)), 21},
        {"stamp 29.5 s old", {}, stateAt(stamp(29.5)), 2},
        {"stamp 31 s old", {}, stateAt(stamp(31)), 30},
        {"stamp 45 s old", {}, stateAt(stamp(45)), 30},
        {"stamp 5 s ahead", {}, stateAt(stamp(-5)), 30},
        {"stamp not a time", {}, stateAt("soon"), 30},
        {"stamp without fractions", {}, stateAt("2025-03-04T09:59:50Z"), 21},
        {"a step open", {true, std::nullopt}, stateAt(stamp(10)), 2},
        {"recheck 14.9 s ago", {false, Duration(14.9)}, Reading::noFile(), 2},
        {"recheck 15 s ago", {false, Duration(15)}, stateAt(stamp(10)), 21},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(nextLookDelay(c.pace, c.reading, now).count(), c.wait) << c.name;
}

struct LookLoopTest : ::testing::Test {
    velto::test::TempDir temp;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date::fromUnix(1741082400)};
    // Read by the loop's hook at each turn, so a test changes the pace by setting it.
    Duration wait{30};
    int looks = 0;
    std::unique_ptr<LookLoop> looker;

    void make() {
        looker = std::make_unique<LookLoop>(loop, clock, temp / "connect",
                                            LookLoop::Hooks{[this] { return wait; }, [this]() -> asio::awaitable<void> {
                                                ++looks;
                                                co_return;
                                            }});
        looker->start();
        // Lets the loop reach its first wait: a clock advanced before that would find no timer to
        // fire.
        loop.runUntilIdle();
    }
    ~LookLoopTest() override {
        // The loop's owner goes first, then what it left on the main loop is run while the clock
        // and the counters still exist.
        looker.reset();
        loop.runUntilIdle();
    }
};

TEST_F(LookLoopTest, LooksWhenItsWaitHasPassedAndAtOnceWhenWoken) {
    make();
    clock.advance(Duration(29.9));
    EXPECT_EQ(looks, 0) << "the first look comes after the first wait";
    clock.advance(Duration(0.1));
    EXPECT_EQ(looks, 1);
    // The 30 s wait already under way isn't cut short, so the next 30 s bring one look, not
    // fifteen. The 2 s count from the turn after it.
    wait = Duration(2);
    clock.advance(Duration(30));
    EXPECT_EQ(looks, 2) << "the wait is worked out again at each turn";
    looker->wake();
    loop.runUntilIdle();
    EXPECT_EQ(looks, 3);
    clock.advance(Duration(2));
    EXPECT_EQ(looks, 4) << "and the loop goes on after a wake";
    looker.reset();
    clock.advance(Duration(60));
    EXPECT_EQ(looks, 4) << "gone with its owner";
}

TEST_F(LookLoopTest, TheWatchLooksAfterABurstAndIsMadeAgainOnceTheFolderIsBack) {
    make();
    EXPECT_FALSE(looker->watch()) << "no folder, no watch";
    fs::create_directories(temp / "connect");
    // One full wait, so the loop takes its next turn with the folder there.
    clock.advance(Duration(30));
    ASSERT_TRUE(looker->watch() && looker->watch()->watching()) << "made again at the next turn";
    const int before = looks;
    temp.write("connect/state.json", "{}");
    // The file event comes from the system, not from the clock, so the loop is run until the watch
    // has noticed it. Only then do the 0.15 s count, far short of the loop's own 30 s: the look is
    // the watch's.
    ASSERT_TRUE(loop.runUntil([&] { return looker->watch()->pending(); }));
    clock.advance(Duration(0.15));
    EXPECT_EQ(looks, before + 1);
}

struct LookingModelTest : test::ConnectModelFixture {};

TEST_F(LookingModelTest, ARecheckWakesTheLoopAndKeepsItQuickFor15SecondsOfUptime) {
    auto& m = make();
    settle();
    EXPECT_DOUBLE_EQ(m.nextLookDelay(clock.now()).count(), 30);
    temp.write("connect/state.json", R"({"at":")" + platform::iso8601::writeMillis(clock.now()) + R"(","machine":"m","hub":"","connection":"connected","checking":false,"running":[],"bots":[],"features":[]})");
    m.askRecheck();
    ASSERT_TRUE(loop.runUntil([&] { return m.reading().stateIfAny() != nullptr; })) << "looked without the clock moving";
    // Moves only the wall clock back an hour. The recheck's age is measured in uptime, so it still
    // counts and the wait stays 2.
    clock.setNow(clock.now() - Duration(3600));
    EXPECT_DOUBLE_EQ(m.nextLookDelay(clock.now()).count(), 2);
    // 15 s of uptime end the recheck. The state's stamp is now 3585 s ahead of the wall clock, and
    // a stamp ahead gives 30.
    clock.advance(Duration(15));
    EXPECT_DOUBLE_EQ(m.nextLookDelay(clock.now()).count(), 30) << "an ask an hour ahead of the wall clock is over";
}

// Reads of the connect folder that each wait for their own gate; the model's first read, at construction,
// passes at once. Each read names its look in the machine of the state it gives.
struct GatedReads {
    // Atomic, as reads count themselves on the pool's threads while the test watches the number.
    // There are gates for three reads, so a model may start no more than that with one of these.
    std::atomic<int> started{0};
    std::promise<void> gates[3];
    // Made from gates, which therefore has to be declared first.
    std::shared_future<void> waits[3] = {gates[0].get_future().share(), gates[1].get_future().share(),
                                         gates[2].get_future().share()};
    bool opened[3] = {true, false, false};

    // Opens a gate once however often it is asked, since a second set_value() on a promise throws.
    // The first entry of opened starts as true because read 0 never waits.
    void open(int look) {
        if (!std::exchange(opened[look], true)) gates[look].set_value();
    }
    void openAll() {
        for (int look = 1; look < 3; ++look) open(look);
    }
    ConnectFileBytes read() {
        // The old count is this read's number, so numbers follow the order in which reads start,
        // not the order in which they end.
        const int look = started++;
        ConnectFileBytes bytes;
        if (look == 0) return bytes;
        waits[look].wait();
        bytes.stateThere = true;
        bytes.state = R"({"at":"x","machine":"look )" + std::to_string(look) +
                      R"(","hub":"","connection":"connected","running":[],"bots":[],"features":[]})";
        return bytes;
    }
};

TEST_F(LookingModelTest, OfOverlappingLooksOnlyTheLastStartedIsAppliedWhicheverReadEndsFirst) {
    const std::vector<int> orders[] = {{2, 1}, {1, 2}};
    for (const auto& order : orders) {
        // Shared with the pool's threads, which may still hold a read when a failed check ends the test.
        auto gated = std::make_shared<GatedReads>();
        GatedReads& reads = *gated;
        // Opens the remaining gates however the round is left, so that no pool thread stays
        // blocked in wait() after a failed check.
        std::unique_ptr<GatedReads, void (*)(GatedReads*)> openAtEnd(&reads, [](GatedReads* r) { r->openAll(); });
        readFolder = [gated](const fs::path&, const ConnectFileBytes&) { return gated->read(); };
        auto& m = make();
        int heard = 0;
        m.onChange([&] { ++heard; });
        m.lookSoon();
        // Two started: the read at construction and this look. Waiting for it fixes which look is
        // number 1 before the next is asked for.
        ASSERT_TRUE(loop.runUntil([&] { return reads.started == 2; }));
        m.lookSoon();
        ASSERT_TRUE(loop.runUntil([&] { return reads.started == 3; })) << "both reads run at once";
        const auto machine = [&]() -> std::string {
            const ConnectState* s = m.reading().stateIfAny();
            return s ? s->machine : "";
        };
        for (int look : order) {
            reads.open(look);
            if (look == 2) {
                ASSERT_TRUE(loop.runUntil([&] { return machine() == "look 2"; }));
            }
            // Gives a read that must not be applied the chance to be applied wrongly, before the
            // check.
            settle();
            // Order 2, 1: "look 2" is applied, and the late look 1 changes nothing. Order 1, 2:
            // look 1 ends first but was already overtaken, so the machine stays empty until look
            // 2.
            EXPECT_EQ(machine(), look == 2 || order.front() == 2 ? "look 2" : "") << "after look " << look << " of "
                                                                                  << order.front() << order.back();
        }
        EXPECT_GT(heard, 0);
        // The model goes before heard, which its change handler writes to, leaves scope with this
        // round.
        model.reset();
        loop.runUntilIdle();
    }
}

}  // namespace
}  // namespace velto::connect
