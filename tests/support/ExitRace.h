#pragma once
// A program that ends while some work of it still runs on another thread. The race object stands in for
// the program's statics: made before anything else, it goes late in exit, and work that still uses it
// then ends the program with status 7. Work that exit waits for ends by itself, a little after exit has
// begun, and the program ends as it asked.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace velto::test {

class ExitRace {
public:
    static constexpr int usedWhileGone = 7;

    ~ExitRace() {
        gone_ = true;
        // Work still running notices now; give it the while its use would take.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
             running_ && !finished_ && std::chrono::steady_clock::now() < until;)
            std::this_thread::yield();
    }

    // In the work: waits until the program's exit has begun, then goes on using the statics for a while.
    void useWhileExiting() {
        running_ = true;
        while (!exiting_) std::this_thread::yield();
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
             std::chrono::steady_clock::now() < until;)
            if (gone_) std::_Exit(usedWhileGone);
        finished_ = true;
    }
    void waitUntilRunning() const {
        while (!running_) std::this_thread::yield();
    }
    // Ends the program; exit has begun for the work from the first step of it on.
    [[noreturn]] void exitNow(int status);

private:
    std::atomic<bool> running_{false};
    std::atomic<bool> exiting_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> gone_{false};
};

// Made while the program starts, so before any static that the work under test makes.
inline ExitRace exitRace;

inline void ExitRace::exitNow(int status) {
    std::atexit([] { exitRace.exiting_ = true; });
    std::exit(status);
}

}  // namespace velto::test
