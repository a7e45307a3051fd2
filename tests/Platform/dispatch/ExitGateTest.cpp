#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "Platform/dispatch/ExitGate.h"
#include "Platform/dispatch/Unjoined.h"
#include "tests/support/ExitRace.h"

namespace velto::platform {
namespace {

TEST(ExitGate, PassesUntilExit) {
    auto& gate = ExitGate::shared();
    EXPECT_FALSE(gate.exiting());
    {
        auto pass = gate.enter();
        ASSERT_TRUE(pass);
        auto inner = gate.enter();
        EXPECT_TRUE(inner);
    }
    int ran = 0;
    EXPECT_TRUE(unlessExiting([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

// Exit called by a thread that holds a pass (a reaper callback that ends the program) waits only for
// the others; after it begins no pass is given.
[[noreturn]] void exitUnderAPass() {
    ::alarm(30);
    // Made before the gate, so this runs after exit has closed it.
    std::atexit([] {
        if (!ExitGate::shared().exiting() || ExitGate::shared().enter()) std::_Exit(5);
    });
    // Held through exit, as a thread's pass is.
    static auto* const pass = new std::optional<ExitGate::Pass>(ExitGate::shared().enter());
    if (!*pass) std::_Exit(6);
    std::exit(3);
}

TEST(ExitGateDeathTest, AnExitUnderAPassDoesntWaitForItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitUnderAPass(), testing::ExitedWithCode(3), "");
}

// Work handed to the shared threads before exit is waited for, also by the thread that handed it over
// and then ends the program.
[[noreturn]] void exitWhileHandedOverWorkRuns() {
    ::alarm(30);
    postUnjoinedUntilExit([] { test::exitRace.useWhileExiting(); });
    test::exitRace.waitUntilRunning();
    test::exitRace.exitNow(3);
}

TEST(ExitGateDeathTest, ExitWaitsForWorkHandedOverBeforeIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWhileHandedOverWorkRuns(), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace velto::platform
