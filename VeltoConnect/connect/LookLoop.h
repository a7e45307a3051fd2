#pragma once
// What makes the model look at the connect folder again besides its own changes: the folder watch, and
// a loop that looks when its wait has passed. The wait is paced by the agents' stamp in "state.json",
// short while an answer of the agents is awaited, and can be cut short. Main loop only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoConnect/connect/ConnectFolderWatch.h"
#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {

// What the pace of the looks depends on.
struct LookPace {
    // A step runs in a terminal, or a sign-in in the application.
    bool stepsOpen = false;
    // Uptime since the recheck ask the agents haven't answered; uptime never goes back, so a wall clock
    // set back can't keep the quick pace going.
    std::optional<platform::Duration> sinceAsk;
};

// The wait before the next look: 2 s while an answer is awaited (a recheck for 15 s), 30 s without a
// usable stamp, else 31 s after the stamp, held between 2 and 30 s (30 s once that moment has passed).
platform::Duration nextLookDelay(const LookPace& pace, const Reading& reading, platform::Date now);

class LookLoop {
public:
    struct Hooks {
        std::function<platform::Duration()> delay;
        // A look at the folder; called only while the loop exists.
        std::function<asio::awaitable<void>()> look;
    };

    LookLoop(platform::MainLoop& loop, platform::Clock& clock, std::filesystem::path folder, Hooks hooks);
    ~LookLoop();
    LookLoop(const LookLoop&) = delete;
    LookLoop& operator=(const LookLoop&) = delete;

    // Starts the watch and the loop; its first look comes after its first wait.
    void start();
    // Ends the current wait at once: the loop looks now and goes on.
    void wake() { sleep_.cancel(); }
    // Makes the folder watch unless one is open; a folder that can't be watched leaves none.
    void startWatching();
    const ConnectFolderWatch* watch() const { return watch_.get(); }
    // Starts a look and doesn't wait for it.
    void lookSoon();

private:
    void turn();
    static asio::awaitable<void> waitThenLook(platform::WeakPtr<LookLoop> self, platform::Duration delay);
    static asio::awaitable<void> lookThenTurn(platform::WeakPtr<LookLoop> self);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    std::filesystem::path folder_;
    Hooks hooks_;
    std::unique_ptr<ConnectFolderWatch> watch_;
    platform::Task sleep_;
    platform::WeakPtrFactory<LookLoop> weak_{this};
};

}  // namespace velto::connect
