#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoMacWidgets/KeychainLookup.h"

namespace velto::widgets {
namespace {

using namespace std::chrono_literals;

// A read still under way when the program ends. The text decoders it uses are statics; exit must not
// destroy them under it. The exit step below is made after the lookup's start, so it runs first and
// lets the read go on through the rest of exit.
[[noreturn]] void exitDuringARead() {
    static std::atomic<bool> exiting{false};
    static KeychainLookup<int> lookup(
        [] {
            while (!exiting) std::this_thread::yield();
            int valid = 0;
            for (auto until = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < until;)
                valid += platform::isValidUtf8("é ü ✓") ? 1 : 0;
            return valid;
        },
        [](double) {});
    lookup.start();
    std::atexit([] { exiting = true; });
    std::exit(0);
}

TEST(KeychainLookupDeathTest, ExitWaitsForAReadUnderWay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitDuringARead(), testing::ExitedWithCode(0), "");
}

// A secret tool that never answers doesn't hold the exit up: its run ends once exit begins.
[[noreturn]] void exitDuringAToolThatHangs() {
    ::alarm(30);
    static std::atomic<bool> running{false};
    static KeychainLookup<int> lookup(
        [] {
            running = true;
            return platform::runAndWait({"/bin/sh", {"-c", "sleep 120"}, {{"PATH", "/usr/bin:/bin"}}}).status;
        },
        [](double) {});
    lookup.start();
    while (!running) std::this_thread::yield();
    std::exit(0);
}

TEST(KeychainLookupDeathTest, ExitDoesntWaitForAToolThatHangs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitDuringAToolThatHangs(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velto::widgets
