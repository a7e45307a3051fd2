/*
 * Drives HubReader with scripted answers on a clock moved by hand, so that its timing rules are
 * checked to the second without real waiting. A test queues answers, makes a reader, starts a
 * coroutine such as watch or refresh, then advances the clock and compares the number of reads
 * with the reader's value, state and read time. The script, the read count and the pace belong to
 * the fixture, so readers made in one test share them. Answers are taken in the order in which
 * reads begin, so they must be queued before the read they are meant for.
 */
#include "VeltoKit/hub/HubReader.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::Duration;
using platform::Result;
using platform::Task;

// One scripted answer of the hub, given `after` the read began.
struct Answer {
    Result<int, HubFailure> outcome;
    Duration after{0};
};

struct HubReaderTest : ::testing::Test {
    // The clock is built on the loop, and the context on all four members above it, so this order
    // of declaration must stay.
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date{5000}};
    ReadingPace pace;
    HubSignals signals;
    HubReaderContext context{loop, clock, pace, signals};

    // Unscripted reads answer with their own number.
    std::deque<Answer> answers;
    int reads = 0;
    HubReader<int>::Read read = [this]() -> asio::awaitable<Result<int, HubFailure>> {
        // Counted when a read begins, so a read still waiting for its answer is already included.
        ++reads;
        // The answer is taken off the queue before the sleep. Overlapping reads therefore each
        // keep their own, even when the later one ends first.
        Answer a = answers.empty() ? Answer{reads} : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (a.after.count() > 0) co_await clock.sleep(a.after);
        co_return a.outcome;
    };

    std::shared_ptr<HubReader<int>> reader(Duration every, std::optional<int> first = std::nullopt) {
        return HubReader<int>::make(context, every, first, read);
    }
    // Runs the new task as far as it gets without time passing. A read with no delay has ended by
    // the time this returns, and a slower one has begun.
    Task start(asio::awaitable<void> work) {
        auto task = platform::spawn(loop, std::move(work));
        loop.runUntilIdle();
        return task;
    }
    void stop(Task& task) {
        task.cancel();
        // The cancelled coroutine needs the loop to unwind, so checks on watchers and timers hold
        // only after this.
        loop.runUntilIdle();
    }
};

TEST_F(HubReaderTest, StartsLoadingOrReadyWithAFirstValue) {
    auto empty = reader(30s);
    EXPECT_EQ(empty->state(), ReadState::loading());
    EXPECT_FALSE(empty->value());
    auto given = reader(30s, 7);
    EXPECT_EQ(given->state(), ReadState::ready());
    EXPECT_EQ(given->value(), 7);
    // A value handed in at the start has no read behind it, so it carries no read time.
    EXPECT_FALSE(given->updatedAt());
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(given->wait(), 30s);
}

// The interval counts from the end of a read. The second read begins at 30 s and ends at 35 s, so
// the third is due at 65 s and not at 60 s.
TEST_F(HubReaderTest, WatchingReadsAtOnceThenEveryIntervalAfterTheLastReadEnded) {
    answers = {{1}, {2, 5s}, {3}};
    auto r = reader(30s);
    auto watching = start(r->watch());
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(r->value(), 1);
    EXPECT_EQ(r->updatedAt(), Date{5000});
    EXPECT_EQ(r->state(), ReadState::ready());

    clock.advance(29s);
    EXPECT_EQ(reads, 1);
    clock.advance(1s);
    EXPECT_EQ(reads, 2);
    clock.advance(5s);  // the second read takes 5 s
    EXPECT_EQ(r->value(), 2);
    clock.advance(29s);
    EXPECT_EQ(reads, 2);
    clock.advance(1s);
    EXPECT_EQ(reads, 3);
    stop(watching);
}

TEST_F(HubReaderTest, AwayPausesAReaderWithAValueAndComingBackReadsAtOnce) {
    auto r = reader(30s);
    // True means away. The pause applies only to a reader that has a value, so this empty one
    // still reads once.
    pace.set(true);
    auto watching = start(r->watch());
    EXPECT_EQ(reads, 1) << "the first value is read even while away";
    clock.advance(300s);
    EXPECT_EQ(reads, 1);
    clock.advance(10s);
    pace.set(false);
    // Advancing the clock runs what falls due, but a change of pace moves no time, so the loop is
    // run by hand.
    loop.runUntilIdle();
    EXPECT_EQ(reads, 2);
    clock.advance(30s);
    EXPECT_EQ(reads, 3);

    // Going away in the middle of a wait holds the next read until the come-back.
    clock.advance(10s);
    // This comes 10 s into a 30 s wait. The read due 20 s later is held back and happens as soon
    // as the pace is set back.
    pace.set(true);
    clock.advance(100s);
    EXPECT_EQ(reads, 3);
    pace.set(false);
    loop.runUntilIdle();
    EXPECT_EQ(reads, 4);
    stop(watching);
    EXPECT_EQ(pace.waiting(), 0u);
}

TEST_F(HubReaderTest, ReadsWhileAwayIgnoresThePace) {
    auto r = reader(30s, 0);
    r->readsWhileAway = true;
    pace.set(true);
    auto watching = start(r->watch());
    clock.advance(60s);
    // One read at the start, one at 30 s and one at 60 s, all while away.
    EXPECT_EQ(reads, 3);
    stop(watching);
}

TEST_F(HubReaderTest, WatchersShareOneLoopThatStopsWithTheLast) {
    auto r = reader(30s);
    auto first = start(r->watch());
    auto second = start(r->watch());
    EXPECT_EQ(r->watchers(), 2);
    EXPECT_EQ(reads, 1);
    // The loop must outlive the watch that started it as long as another watcher remains.
    stop(first);
    EXPECT_EQ(r->watchers(), 1);
    EXPECT_TRUE(r->reading());
    clock.advance(30s);
    EXPECT_EQ(reads, 2);
    stop(second);
    EXPECT_EQ(r->watchers(), 0);
    EXPECT_FALSE(r->reading());
    clock.advance(300s);
    EXPECT_EQ(reads, 2);

    // A later watch starts a new loop, which reads at once.
    auto again = start(r->watch());
    EXPECT_EQ(reads, 3);
    stop(again);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(HubReaderTest, StoppingKeepsAReadThatLandsAfterwardsAndLeavesNoWaiter) {
    answers = {{1}, {2, 10s}};
    auto r = reader(30s);
    auto watching = start(r->watch());
    clock.advance(30s);
    ASSERT_EQ(reads, 2);
    stop(watching);  // the second read is still under way
    // Cancelling the watch ends the loop but not the read it began, whose answer still lands 10 s
    // after the read started.
    clock.advance(10s);
    EXPECT_EQ(r->value(), 2);
    EXPECT_FALSE(r->reading());

    // The reader has a value by now, so a watch begun while away waits on the pace without
    // reading. Cancelling it must take that waiter away again.
    pace.set(true);
    auto whileAway = start(r->watch());
    EXPECT_EQ(pace.waiting(), 1u);
    stop(whileAway);
    EXPECT_EQ(pace.waiting(), 0u);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(reads, 2);
}

TEST_F(HubReaderTest, AWatchFromACancelledTaskReadsNothing) {
    auto r = reader(30s);
    auto cancelledFirst = [&]() -> asio::awaitable<void> {
        co_await clock.sleep(1s);  // ends by the cancel
        // By default an asio coroutine throws at its next co_await once it has been cancelled.
        // Turning that off lets the call to watch go ahead in a task already cancelled, which is
        // the case under test.
        co_await asio::this_coro::throw_if_cancelled(false);
        co_await r->watch();
    };
    auto task = platform::spawn(loop, cancelledFirst());
    task.cancel();
    loop.runUntilIdle();
    clock.advance(60s);
    EXPECT_TRUE(task.done());
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(r->watchers(), 0);
    EXPECT_FALSE(r->reading());
}

// Without a value the kind of error decides between reconnecting and error. With a value any of
// these failures gives stale, and the value stays.
TEST_F(HubReaderTest, FailedReadsKeepTheValueAndTheFirstFailuresTime) {
    struct Case {
        const char* name;
        std::optional<int> first;
        HubFailure error;
        ReadState::Kind kind;
    } cases[] = {
        {"passing, no value", std::nullopt, HubError::unreachable(), ReadState::Kind::reconnecting},
        {"lasting, no value", std::nullopt, HubError::refused(), ReadState::Kind::error},
        {"with a value", 4, HubError::refused(), ReadState::Kind::stale},
        {"unreadable reply", 4, platform::json::DecodeError{}, ReadState::Kind::stale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers = {{c.error}, {c.error}};
        auto r = reader(30s, c.first);
        // The clock runs on from case to case, so times are compared with its reading and not with
        // a fixed date.
        const Date firstFailure = clock.now();
        auto one = start(r->refresh());
        EXPECT_EQ(r->state().kind(), c.kind);
        EXPECT_EQ(r->state().problem()->since, firstFailure);
        EXPECT_EQ(r->value(), c.first);
        EXPECT_FALSE(r->updatedAt());
        clock.advance(20s);
        auto two = start(r->refresh());
        EXPECT_EQ(r->state().problem()->since, firstFailure) << "since stays that of the first failure";

        // A good read ends the run of failures, and the next failure counts from its own time.
        answers = {{9}, {c.error}};
        auto good = start(r->refresh());
        EXPECT_EQ(r->state(), ReadState::ready());
        EXPECT_EQ(r->value(), 9);
        clock.advance(5s);
        auto bad = start(r->refresh());
        // The good read left a value, so this failure is stale even in the cases that began with
        // none.
        EXPECT_EQ(r->state().kind(), ReadState::Kind::stale);
        EXPECT_EQ(r->state().problem()->since, clock.now());
        EXPECT_EQ(r->value(), 9);
    }
}

TEST_F(HubReaderTest, OnlyTheNewestOfOverlappingReadsIsApplied) {
    struct Case {
        const char* name;
        Answer older, newer;
        std::optional<int> value;
        ReadState::Kind kind;
    } cases[] = {
        {"older ends later", {1, 10s}, {2, 5s}, 2, ReadState::Kind::ready},
        {"older ends first", {1, 5s}, {2, 10s}, 2, ReadState::Kind::ready},
        {"newer fails", {1, 5s}, {HubFailure(HubError::refused()), 10s}, std::nullopt, ReadState::Kind::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers = {c.older, c.newer};
        auto r = reader(30s);
        auto older = start(r->refresh());
        auto newer = start(r->refresh());
        clock.advance(10s);
        EXPECT_TRUE(older.done());
        EXPECT_TRUE(newer.done());
        // The last case shows that an older answer is dropped on arrival, not merely overwritten:
        // had the 1 been applied at 5 s, the failure at 10 s would leave a value and a stale
        // state.
        EXPECT_EQ(r->value(), c.value);
        EXPECT_EQ(r->state().kind(), c.kind);
    }
}

TEST_F(HubReaderTest, AdjustingDropsTheReadInFlight) {
    answers = {{5, 10s}};
    auto r = reader(30s, 1);
    auto inFlight = start(r->refresh());
    // The change is made to the value held now, 1 + 100 = 101. The answer 5 was asked for before
    // it and would undo it, so it is dropped and sets no read time either.
    r->adjust([](int& v) { v += 100; });
    EXPECT_EQ(r->value(), 101);
    clock.advance(10s);
    EXPECT_EQ(r->value(), 101);
    EXPECT_FALSE(r->updatedAt());

    bool called = false;
    auto empty = reader(30s);
    // With no value there is nothing to change, so the function isn't called.
    empty->adjust([&](int&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(empty->value());
}

TEST_F(HubReaderTest, ChangedReadsUnlessUnwatchedPausedOrFresh) {
    // An interval of 1000 s keeps the loop's own reads out of the counts, as the test advances
    // only 40 s.
    auto r = reader(1000s, 0);
    // Unwatched: never.
    auto unwatched = start(r->changed(0));
    EXPECT_EQ(reads, 0);

    auto watching = start(r->watch());
    ASSERT_EQ(reads, 1);
    clock.advance(10s);
    // The argument is an age in seconds: a good read younger than that makes a new one needless.
    // An age equal to it, as with the 30 s further down, does read.
    auto fresh = start(r->changed(30));
    EXPECT_EQ(reads, 1) << "10 s after a good read";
    auto zero = start(r->changed(0));
    EXPECT_EQ(reads, 2) << "0 s asks for a read whatever the age";
    clock.advance(30s);
    auto old = start(r->changed(30));
    EXPECT_EQ(reads, 3) << "30 s after";

    answers = {{HubFailure(HubError::unreachable())}};
    auto failed = start(r->refresh());
    ASSERT_EQ(r->state().kind(), ReadState::Kind::stale);
    // The last good read is 0 s old and would count as fresh, so it is the stale state that brings
    // this read.
    auto whileStale = start(r->changed(30));
    EXPECT_EQ(reads, 5) << "a stale state reads at once";

    // Being away outweighs even an age of 0, until readsWhileAway lifts the pause.
    pace.set(true);
    auto away = start(r->changed(0));
    EXPECT_EQ(reads, 5);
    r->readsWhileAway = true;
    auto awayButReading = start(r->changed(0));
    EXPECT_EQ(reads, 6);
    stop(watching);
}

TEST_F(HubReaderTest, AFirstValueWithoutAReadTimeIsNeverFresh) {
    answers = {{3, 10s}, {4}};
    auto r = reader(1000s, 3);
    auto watching = start(r->watch());  // the loop's first read is still under way
    ASSERT_EQ(reads, 1);
    ASSERT_FALSE(r->updatedAt());
    // The value has no read time, so it can't pass as younger than 60 s. This read begins after
    // the loop's and answers at once, which makes the loop's later answer of 3 outdated.
    auto asked = start(r->changed(60));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(r->value(), 4);
    clock.advance(10s);
    EXPECT_EQ(r->value(), 4) << "the loop's older read is dropped";
    stop(watching);
}

TEST_F(HubReaderTest, EnsureReadTriesSoonUntilAValueComes) {
    answers = {{HubFailure(HubError::unreachable())}, {7}};
    auto r = reader(30s);
    r->ensureRead();
    r->ensureRead();  // a second call while the series runs does nothing
    EXPECT_TRUE(r->ensuring());
    // The first try comes within half a second and fails, the second within the next 2 s and
    // brings the value that ends the series.
    clock.advance(0.5s);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(r->state().kind(), ReadState::Kind::reconnecting);
    clock.advance(2s);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(r->value(), 7);
    clock.advance(4s);
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(r->ensuring());
    r->ensureRead();  // has a value now
    EXPECT_FALSE(r->ensuring());
}

TEST_F(HubReaderTest, EnsureReadGivesUpAfterFourTries) {
    // Six failures are more than the five reads made here, so no unscripted answer can bring a
    // value and end a series early.
    for (int i = 0; i < 6; ++i) answers.push_back({HubFailure(HubError::unreachable())});
    auto r = reader(30s);
    r->ensureRead();
    clock.advance(14s);
    EXPECT_EQ(reads, 3);
    // The fourth and last try falls between 14 s and 14.5 s after the call.
    clock.advance(0.5s);
    EXPECT_EQ(reads, 4);
    EXPECT_FALSE(r->ensuring());
    clock.advance(100s);
    EXPECT_EQ(reads, 4);
    // Once over, a new call starts a new series.
    r->ensureRead();
    clock.advance(0.5s);
    EXPECT_EQ(reads, 5);
}

TEST_F(HubReaderTest, AReaderLetGoEndsItsTasks) {
    auto r = reader(30s);
    r->ensureRead();
    // Let go before the first try, the reader must leave neither a read nor a timer behind.
    r.reset();
    clock.advance(20s);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Neither a watch nor the read under way keeps a reader its owner let go: the answer lands in nothing and
// the watch's end touches nothing.
TEST_F(HubReaderTest, AReaderLetGoMidReadTakesNoAnswer) {
    answers = {{1, 10s}};
    auto r = reader(30s);
    std::weak_ptr<HubReader<int>> weak = r;
    auto watching = start(r->watch());
    ASSERT_EQ(reads, 1);
    r.reset();
    // Both the watch and its read are still under way here, so neither may own the reader.
    EXPECT_TRUE(weak.expired());
    clock.advance(10s);
    stop(watching);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(HubReaderTest, AnEqualValueTellsNoValueObserver) {
    answers = {{1}, {1}};
    auto r = reader(30s, 1);
    std::vector<HubReaderField> told;
    std::vector<int> onRead;
    r->observe([&](HubReaderField f) { told.push_back(f); });
    r->onRead = [&](const int& v) { onRead.push_back(v); };
    auto one = start(r->refresh());
    // The value stays 1 and the state stays ready, so only the read time, none until now, has
    // changed. onRead is called for each good read all the same.
    EXPECT_EQ(told, std::vector<HubReaderField>{HubReaderField::updatedAt});
    EXPECT_EQ(onRead, std::vector<int>{1});
    told.clear();
    auto same = start(r->refresh());  // same value, same time: nobody is told
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(onRead, (std::vector<int>{1, 1}));

    // The function changes nothing, yet observers hear of it, since adjust doesn't compare values.
    r->adjust([](int&) {});
    EXPECT_EQ(told, std::vector<HubReaderField>{HubReaderField::value}) << "a local change always tells";
}

TEST_F(HubReaderTest, AValueWithoutEqualityTellsOnEveryRead) {
    struct Plain {
        int n;
    };
    int plainReads = 0;
    HubReader<Plain>::Read readPlain = [&]() -> asio::awaitable<Result<Plain, HubFailure>> {
        ++plainReads;
        co_return Plain{1};
    };
    // Plain has no operator==, so the reader can't tell an equal value from a new one and has to
    // report each read as a change.
    static_assert(!HubReader<Plain>::comparable && HubReader<int>::comparable);
    auto r = HubReader<Plain>::make(context, 30s, Plain{1}, readPlain);
    int valueTold = 0;
    r->observe([&](HubReaderField f) { valueTold += f == HubReaderField::value; });
    auto one = start(r->refresh());
    auto two = start(r->refresh());
    EXPECT_EQ(plainReads, 2);
    EXPECT_EQ(valueTold, 2);
}

}  // namespace
}  // namespace velto::kit
