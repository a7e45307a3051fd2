// The process ends once its time is up, also when its exit has begun and hangs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Platform/dispatch/ExitAfter.h"
#include "Platform/dispatch/ExitGate.h"
#include "Platform/dispatch/Unjoined.h"

namespace velto::platform {
namespace {

[[noreturn]] void hangForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

enum class Hang { loop, atexitHandler, exitGate };

// Arms the fallback, then hangs where `hang` says; the fallback's status is 4, any other end is a fault.
[[noreturn]] void hangThenFallBack(Hang hang) {
    // Past this the process hung for good: a status the test can tell from the fallback's.
    ::alarm(20);
    if (!exitAfter(Duration(0.2), 4)) std::_Exit(9);
    switch (hang) {
        case Hang::loop: hangForever();
        case Hang::atexitHandler:
            std::atexit([] { hangForever(); });
            std::exit(3);
        case Hang::exitGate:
            // Work that exit waits for and that never ends.
            ExitGate::shared();
            postUnjoinedUntilExit([] { hangForever(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(3);
    }
    std::_Exit(8);
}

TEST(ExitAfterDeathTest, EndsTheProcessWhereverItHangs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        Hang hang;
    } cases[] = {{"a stuck loop", Hang::loop},
                 {"an exit stuck in an atexit handler", Hang::atexitHandler},
                 {"an exit waiting for work that never ends", Hang::exitGate}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(hangThenFallBack(c.hang), testing::ExitedWithCode(4), "");
    }
}

// An exit that goes through ends as it asked, before the fallback's time.
[[noreturn]] void exitInTime() {
    ::alarm(20);
    if (!exitAfter(Duration(30), 4)) std::_Exit(9);
    std::exit(3);
}

TEST(ExitAfterDeathTest, AnExitThatEndsInTimeKeepsItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitInTime(), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace velto::platform
