#pragma once
// The test desktop: a run with VELTO_BOT_DESKTOP=1, where the test switches of the panel act and the
// application's windows open on the bot desktop, never on the one the person at the computer uses. Main
// loop only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"
#include "Platform/workspace/DesktopSpaces.h"

namespace velto::platform {
class Clock;
class MainLoop;
}  // namespace velto::platform

namespace velto::connect {

// The window host's windows stand behind it.
using DesktopWindow = platform::DesktopWindow;

class ConnectDesktop {
public:
    // Read from this process's environment once, on first use.
    static bool testDesktop();
    static bool testDesktopIn(const platform::Environment& env);

    // How long a window waiting for the bot desktop waits before it is tried again.
    static constexpr platform::Duration retryAfter{3};

    // The application makes one, on the main loop; with `on` false it leaves every window as it is.
    ConnectDesktop(platform::MainLoop& loop, platform::Clock& clock, platform::DesktopSpaces& spaces, bool on);
    ~ConnectDesktop();
    ConnectDesktop(const ConnectDesktop&) = delete;
    ConnectDesktop& operator=(const ConnectDesktop&) = delete;

    // A window that carries the placement was shown: unless it was placed before, it turns transparent
    // and blind to the mouse, and is placed on the next turn of the loop.
    void shown(const std::shared_ptr<DesktopWindow>& window);
    // Moves the window to the bot desktop; once it is there alone it shows and takes the mouse. While there
    // is no bot desktop, or the user is on it, it is tried again every `retryAfter` for as long as it lives.
    void place(const std::shared_ptr<DesktopWindow>& window);
    // The second ordinary desktop of the display that shows the active one; none without one.
    std::optional<std::uint64_t> botSpace() const;
    // It reached the bot desktop; it is never hidden or moved again.
    bool placed(const DesktopWindow& window) const { return placed_.contains(&window); }

private:
    void retryLater(std::weak_ptr<DesktopWindow> window);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    platform::DesktopSpaces& spaces_;
    bool on_;
    // By identity, kept alive so that no later window takes a placed one's address.
    std::map<const DesktopWindow*, std::shared_ptr<DesktopWindow>> placed_;
    platform::WeakPtrFactory<ConnectDesktop> weak_{this};
};

// Whether `name` is exactly "1" in `env`.
bool switchOn(const platform::Environment& env, const char* name);

}  // namespace velto::connect
