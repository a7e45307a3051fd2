#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "Platform/dispatch/ExitGate.h"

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

}  // namespace
}  // namespace velto::platform
