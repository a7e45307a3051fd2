// The bots check on a manual clock over a fake engine: overlapping checks, connections, differences that
// vanish or last, the watch loop's pace, and keep and drop.

#include "VeltoKit/bots/BotsCheck.h"

#include <deque>

#include <gtest/gtest.h>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/hub/ReadingPace.h"
#include "tests/VeltoKit/bots/BotsTesting.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using BotList = std::vector<Bot>;
using ReadResult = platform::Result<BotList, HubFailure>;

// The identity is the object's own address, so two fakes with equal lists still count as different
// engines, which the drop test relies on. A retry is only counted: it leaves the state and the
// list as they were.
struct FakeEngine : BotsEngine {
    BotList list;
    HubConnection state = HubConnection::live;
    int retries = 0;
    const void* identity() const override { return this; }
    const std::vector<Bot>& bots() const override { return list; }
    HubConnection connection() const override { return state; }
    void retryNow() override { ++retries; }
};

struct BotsCheckTest : ::testing::Test {
    platform::MainLoop loop;
    // Time stands still until a test moves it, so a pause or period ends exactly where advance()
    // says.
    platform::ManualClock clock{loop, platform::Date{1750000000}};
    ReadingPace pace;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    // Answers in order; the last one answers every later read.
    std::deque<ReadResult> answers;
    int reads = 0;
    // Run on each read, before it answers.
    std::function<void()> onRead;

    const BotList one{bots_testing::namedBot(BotID::claude(), "Claude")};
    const BotList two{bots_testing::namedBot(BotID::claude(), "Claude"), bots_testing::namedBot(BotID::codex(), "Codex")};
    // The same two bots as in two, so a comparison with it differs by order alone.
    const BotList twoSwapped{bots_testing::namedBot(BotID::codex(), "Codex"), bots_testing::namedBot(BotID::claude(), "Claude")};

    // The returned function holds just the fixture pointer, so checks made from it share one
    // answer queue, one counter and one hook.
    BotsCheck::Read read() {
        return [this]() -> platform::Awaitable<ReadResult> {
            ++reads;
            if (onRead) onRead();
            // front() needs a filled queue, so a test sets answers before a check can read.
            ReadResult answer = answers.front();
            if (answers.size() > 1) answers.pop_front();
            co_return answer;
        };
    }
    // The 2s is the pause between a differing first read and the second one.
    std::shared_ptr<BotsCheck> make() { return std::make_shared<BotsCheck>(engine, 2s, read(), loop, clock, pace); }

    // Starts a check; its answer lands in `out`.
    platform::Task start(const std::shared_ptr<BotsCheck>& check, std::optional<bool>& out) {
        // The check and the result come in as parameters because the coroutine's frame keeps
        // those. Captures would belong to the lambda object, which is gone once start() returns.
        // The result is held by reference, so it has to outlive the task.
        auto run = [](std::shared_ptr<BotsCheck> c, std::optional<bool>& o) -> platform::Awaitable<void> {
            o = co_await c->check();
        };
        auto task = platform::spawn(loop, run(check, out));
        // Runs up to the first real wait: a check that needs no pause has already answered when
        // start() returns.
        loop.runUntilIdle();
        return task;
    }
    // Moving the clock makes timers due, and the loop then has to run for the waiting coroutines
    // to go on.
    void advance(double seconds) {
        clock.advance(platform::Duration(seconds));
        loop.runUntilIdle();
    }
    void SetUp() override { engine->list = one; }
};

// A check asks for a reconnect when two reads, 2 s apart, both differ from the engine's list. In
// the lasting row the engine holds one and both reads give two, so there is one retry and the
// answer is true. In the vanishing row the second read matches again, so the answer is false.
TEST_F(BotsCheckTest, ADifferenceThatLastsReconnectsOnceAndOneThatVanishesDoesNot) {
    struct Case {
        const char* label;
        std::vector<BotList> reads;
        bool asked;
        int reads_;
    };
    const Case cases[] = {
        {"the same", {one}, false, 1},
        {"lasting", {two, two}, true, 2},
        {"order only", {twoSwapped, twoSwapped}, true, 2},
        {"vanishing", {two, one}, false, 2},
    };
    for (const auto& c : cases) {
        // The order row needs an engine that already holds both bots, or the count would differ as
        // well.
        engine->list = c.label == std::string("order only") ? two : one;
        engine->retries = 0;
        reads = 0;
        answers.clear();
        for (const auto& r : c.reads) answers.push_back(r);
        auto check = make();
        std::optional<bool> out;
        auto task = start(check, out);
        // With a single expected read the first one matched and settled the check. Otherwise the
        // answer is still open here.
        EXPECT_EQ(out.has_value(), c.reads_ == 1) << c.label << ": a difference waits out the pause";
        advance(2);
        ASSERT_TRUE(out) << c.label;
        EXPECT_EQ(*out, c.asked) << c.label;
        EXPECT_EQ(engine->retries, c.asked ? 1 : 0) << c.label;
        EXPECT_EQ(reads, c.reads_) << c.label;
        EXPECT_FALSE(check->checking());
    }
}

TEST_F(BotsCheckTest, NothingIsReadUnlessLiveAndAFailedReadEndsTheCheck) {
    for (HubConnection state :
         {HubConnection::connecting, HubConnection::lost, HubConnection::refused, HubConnection::notJoined}) {
        engine->state = state;
        answers = {ReadResult(two)};
        std::optional<bool> out;
        // The temporary check lives on through the copy in the coroutine's frame.
        auto task = start(make(), out);
        // Comparing with false also proves that an answer came, since an empty optional is not
        // equal to false.
        EXPECT_EQ(out, false);
        EXPECT_EQ(reads, 0);
    }
    engine->state = HubConnection::live;
    // The failure ends the check at the first read, so reads stays at 1 with no pause to wait out.
    answers = {ReadResult(HubFailure(HubError::unreachable()))};
    std::optional<bool> out;
    auto task = start(make(), out);
    EXPECT_EQ(out, false);
    EXPECT_EQ(reads, 1);
    // A second read that fails asks nothing either.
    answers = {ReadResult(two), ReadResult(HubFailure(HubError::unreachable()))};
    std::optional<bool> again;
    auto second = start(make(), again);
    advance(2);
    EXPECT_EQ(again, false);
    EXPECT_EQ(engine->retries, 0);
}

// One check at a time: a call that meets a running one answers false without reading. The
// connection is looked at again after the pause, so a loss in between ends the check before its
// second read.
TEST_F(BotsCheckTest, AnOverlappingCheckAndAConnectionLostInThePause) {
    answers = {ReadResult(two)};
    auto check = make();
    std::optional<bool> first, second;
    auto a = start(check, first);
    EXPECT_TRUE(check->checking());
    auto b = start(check, second);
    EXPECT_EQ(second, false);
    EXPECT_EQ(reads, 1);
    engine->state = HubConnection::lost;
    advance(2);
    EXPECT_EQ(first, false);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(engine->retries, 0);
    EXPECT_FALSE(check->checking());
}

TEST_F(BotsCheckTest, TheWatchLoopChecksEachPeriodOnlyWhenVisible) {
    answers = {ReadResult(one)};
    bool visible = false;
    auto check = make();
    auto watch = [](std::shared_ptr<BotsCheck> c, std::function<bool()> v) -> platform::Awaitable<void> {
        co_await c->watch(60s, std::move(v));
    };
    // The test function captures visible by reference, so a later change reaches the running loop.
    auto task = platform::spawn(loop, watch(check, [&] { return visible; }));
    loop.runUntilIdle();
    EXPECT_TRUE(check->watching());
    // Five hidden periods pass without a read.
    advance(60 * 5);
    EXPECT_EQ(reads, 0) << "hidden: never reads";
    EXPECT_EQ(clock.pendingTimers(), 1u) << "but keeps waiting";
    visible = true;
    // The wait began afresh at 300 s, so the read is due at 360 s: 59 s is too early and one more
    // second brings it.
    advance(59);
    EXPECT_EQ(reads, 0);
    advance(1);
    EXPECT_EQ(reads, 1);
    // A second watch while one runs returns at once.
    auto again = platform::spawn(loop, watch(check, [] { return true; }));
    loop.runUntilIdle();
    EXPECT_TRUE(again.done());
    // Cancelling ends the wait and clears watching(), and the two further periods below bring no
    // read.
    task.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(task.done());
    EXPECT_FALSE(check->watching());
    advance(120);
    EXPECT_EQ(reads, 1);
}

// Time spent away does not count towards the period. Here 630 s pass with the pace set, and the
// read comes 60 s after it is cleared, not at the next multiple of 60.
TEST_F(BotsCheckTest, AwayAtAPeriodsStartWaitsForTheComeBackThenAFullPeriod) {
    answers = {ReadResult(one)};
    pace.set(true);
    auto check = make();
    auto watch = [](std::shared_ptr<BotsCheck> c) -> platform::Awaitable<void> {
        co_await c->watch(60s, [] { return true; });
    };
    auto task = platform::spawn(loop, watch(check));
    loop.runUntilIdle();
    advance(600);
    EXPECT_EQ(reads, 0);
    advance(30);
    pace.set(false);
    loop.runUntilIdle();
    advance(59);
    EXPECT_EQ(reads, 0);
    advance(1);
    EXPECT_EQ(reads, 1);
}

// The first read at 60 s differs, so the cancel lands in the 2 s pause. It cuts the pause short
// but not the check: the second read still differs and the reconnect is asked for. The loop itself
// is over, so no later period reads.
TEST_F(BotsCheckTest, AWatchLoopDroppedMidCheckGoesOnToItsSecondRead) {
    answers = {ReadResult(two)};
    auto check = make();
    auto watch = [](std::shared_ptr<BotsCheck> c) -> platform::Awaitable<void> {
        co_await c->watch(60s, [] { return true; });
    };
    auto task = platform::spawn(loop, watch(check));
    loop.runUntilIdle();
    advance(60);
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(check->checking());
    task.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(reads, 2) << "the pause ends early and the check goes on";
    EXPECT_EQ(engine->retries, 1);
    EXPECT_FALSE(check->checking());
    advance(600);
    EXPECT_EQ(reads, 2);
}

TEST_F(BotsCheckTest, KeepTwiceMakesOneCheckAndLoopAndDropForgetsIt) {
    BotsChecks checks(loop, clock, pace);
    // keep and drop are static and find their checks through the shared pointer, so it has to be
    // set before the first keep.
    BotsChecks::setShared(&checks);
    // The first check sees a difference that is gone at its second read, and later reads match
    // too.
    answers = {ReadResult(two), ReadResult(one)};
    BotsCheck::keep(engine, [] { return true; }, read());
    loop.runUntilIdle();
    auto kept = checks.check(*engine);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->watching());
    EXPECT_EQ(reads, 1);
    // The second keep runs a check at once, which meets the first one still under way.
    int otherReads = 0;
    // Had this keep replaced the read, otherReads would rise; had it replaced the visibility test,
    // the read at 60 s would be missing.
    BotsCheck::keep(engine, [] { return false; }, [&]() -> platform::Awaitable<ReadResult> {
        ++otherReads;
        co_return ReadResult(two);
    });
    loop.runUntilIdle();
    EXPECT_EQ(checks.check(*engine), kept);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(otherReads, 0) << "a later keep replaces neither the read nor the visibility test";
    advance(2);
    EXPECT_EQ(reads, 2);
    // The pause's timer has fired by now, so the one left belongs to the first keep's loop.
    EXPECT_EQ(clock.pendingTimers(), 1u) << "one watch loop";
    // 2 s and 58 s make the full 60 s period since the first keep.
    advance(58);
    EXPECT_EQ(reads, 3) << "the first keep's visibility test and read";

    // Another address means another identity, so dropping it leaves the kept check alone.
    FakeEngine stranger;
    BotsCheck::drop(stranger);
    EXPECT_TRUE(checks.check(*engine));
    BotsCheck::drop(*engine);
    loop.runUntilIdle();
    EXPECT_FALSE(checks.check(*engine));
    // The test still holds the check itself, so this shows that drop stops the loop and does not
    // rely on the object's end.
    EXPECT_FALSE(kept->watching());
    advance(600);
    EXPECT_EQ(reads, 3);
    // The pointer refers to a local, so it is cleared before that local goes out of scope.
    BotsChecks::setShared(nullptr);
}

}  // namespace
}  // namespace velto::kit
