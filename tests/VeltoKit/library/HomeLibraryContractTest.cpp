/*
 * Checks the record of whether a hub has the home library. `learn` stores the answer with its
 * time, `hubHasHomeLibrary` gives the latest answer, and `worthAsking` also lets a "no" run out
 * after a minute. The time comes from a function passed in, so the tests move a clock instead of
 * waiting.
 */
#include "VeltoKit/library/HomeLibraryContract.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "VeltoKit/library/HomeLibraryError.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;

struct HomeLibraryContractTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    // Reads the clock anew on each call, so moving it takes effect at once. The clock is declared
    // first because the contract depends on it.
    HomeLibraryContract contract{[this] { return clock.now(); }};
};

TEST_F(HomeLibraryContractTest, StartsTryingTheHomeLibrary) {
    EXPECT_TRUE(contract.hubHasHomeLibrary());
    EXPECT_TRUE(contract.worthAsking());
    contract.learn(true);
    EXPECT_TRUE(contract.hubHasHomeLibrary());
    EXPECT_TRUE(contract.worthAsking()) << "a hub with the home library is always asked";
}

TEST_F(HomeLibraryContractTest, LacksItForAMinuteThenAsksAgain) {
    contract.learn(false);
    EXPECT_FALSE(contract.hubHasHomeLibrary());
    EXPECT_FALSE(contract.worthAsking());
    // The limit is exclusive: at 60 seconds the "no" still holds, at 61 it has run out. Running
    // out only permits another question; the stored answer stays "no" until something is learned.
    clock.advance(60s);
    EXPECT_FALSE(contract.worthAsking()) << "exactly a minute is still within it";
    clock.advance(1s);
    EXPECT_TRUE(contract.worthAsking());
    EXPECT_FALSE(contract.hubHasHomeLibrary()) << "only learning changes what the other calls see";
    contract.learn(true);
    EXPECT_TRUE(contract.hubHasHomeLibrary());
    contract.learn(false);
    EXPECT_FALSE(contract.worthAsking()) << "a new learning stamps a new time";
}

TEST_F(HomeLibraryContractTest, AClockSetBackCountsAsWithinTheMinute) {
    contract.learn(false);
    // The age is now minus an hour, which still counts as under a minute. The second step lands 61
    // seconds after the learning.
    clock.setNow(clock.now() - 3600s);
    EXPECT_FALSE(contract.worthAsking());
    clock.setNow(clock.now() + 3600s + 61s);
    EXPECT_TRUE(contract.worthAsking());
}

TEST(HomeLibraryContract, OneRecordForTheProcessAndThreadsLearningAtOnce) {
    std::vector<HomeLibraryContract*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the vector needs no lock.
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &HomeLibraryContract::shared(); });
    for (auto& t : threads) t.join();
    for (auto* one : seen) EXPECT_EQ(one, seen.front());

    std::atomic<double> now{0};
    HomeLibraryContract contract([&now] { return platform::Date{now.load()}; });
    threads.clear();
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&contract, i] {
            // What is read here is ignored, since the threads interleave freely; only the state
            // after the joins is checked.
            for (int n = 0; n < 2000; ++n) {
                contract.learn((n + i) % 2 == 0);
                (void)contract.hubHasHomeLibrary();
                (void)contract.worthAsking();
            }
        });
    for (auto& t : threads) t.join();
    contract.learn(false);
    EXPECT_FALSE(contract.hubHasHomeLibrary());
    EXPECT_FALSE(contract.worthAsking());
    // Everything was learned at time 0, so 61 is just past the minute.
    now = 61;
    EXPECT_TRUE(contract.worthAsking()) << "the time was stamped together with the answer";
}

TEST(HomeLibraryError, NamesTheFeature) {
    for (const char* feature : {"Saving a skill", "Signing in", "The list of recent calls"})
        EXPECT_EQ(HomeLibraryError::notYet(feature).errorDescription(),
                  std::string(feature) + " isn't available on this Velto server yet.");
}

}  // namespace
}  // namespace velto::kit
