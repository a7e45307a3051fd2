#pragma once
// The application's windows on the main loop: scenes known by an identifier, opened and closed by it, each
// drawn again only when something it shows may have changed (an input event, a change the application
// reports, a layout still settling, or a slow tick for words that follow the clock). Between draws the
// thread sleeps in the main loop, woken by the display connection, a timer or posted work.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Result.h"
#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/workspace/DesktopSpaces.h"

namespace velto::ui::screen {

class Window;

struct HostedScene {
    std::string id;
    // The window's title as it is now.
    std::function<std::string()> title;
    // Points; the height follows the content.
    int width = 320;
    std::function<Node()> root;
    Environment environment;
    // Told once the window's first frame is drawn, each time it opens (on the loop, after that frame).
    std::function<void()> appeared;
    // Told when the window has closed, by the user or the application.
    std::function<void()> closed;
    // Told when one of the application's windows gains the focus.
    std::function<void()> becameActive;
    // Told as the window opens, before its first frame, with the window as the desktops see it: the same
    // one each time this scene opens, standing for whichever window shows it (none while it is closed).
    std::function<void(const std::shared_ptr<platform::DesktopWindow>&)> shown;
    // Where the window's top left goes on the display (pixels) for its size in pixels, asked each time
    // its size settles; the window shows only once placed. Left to the window system when empty.
    std::function<std::pair<int, int>(int width, int height)> origin = {};
    // No title bar or frame, kept above other windows and out of taskbars, pagers and window switchers, as
    // a panel hanging from a menu-bar item.
    bool undecorated = false;
    // Closes when it loses the focus, or at an Escape nothing inside it takes, as a panel hanging from a
    // menu-bar item does.
    bool closesWhenInactive = false;
    // Told when an Escape is about to close it (one that closes when inactive), before `closed`.
    std::function<void()> escaped = {};
};

class WindowHost {
public:
    WindowHost(platform::MainLoop& loop, platform::Clock& clock);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void add(HostedScene scene);
    // Opens the window, or brings it forward when it is open. False, with the reason in `problem()`, when
    // there is no display or no such scene.
    bool open(const std::string& id);
    void close(const std::string& id);
    bool isOpen(const std::string& id) const;
    std::vector<std::string> openWindows() const;
    const std::optional<std::string>& problem() const { return problem_; }

    // Something the windows show changed: they draw again once the loop has run what is ready.
    void setNeedsDraw() { dirty_ = true; }
    // While a window is open, draws again at least this often.
    void redrawEvery(platform::Duration every);
    // The icon of every window opened from now on, at the sizes given.
    void setIcon(std::vector<Pixels> icon) { icon_ = std::move(icon); }
    // Pixels per point of every window opened from now on.
    void setScale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }

    // Runs the main loop and draws the windows until `stop()` (or the loop is stopped).
    void run();
    void stop();

    // Draws the window until its layout settles, fits its height and writes what it shows as PNG; gives
    // the tree drawn last.
    platform::Result<Node> picture(const std::string& id, const std::filesystem::path& png);

    // Frames drawn since the host was made.
    std::uint64_t frames() const { return frames_; }

private:
    struct Open;
    struct Placed;
    // False when the window closed while it was drawn.
    bool draw(const std::string& id, Open& open);
    void armDisplay();
    void armTick();
    // Draws again when a help tip is due under a resting pointer.
    void armTip();
    // Asks a window that hasn't shown yet to show again, a while.
    void armShowAgain();
    // Wakes for the clipboard's answer to a waiting paste, and for its limit.
    void armPaste();
    void closeAsked();
    void runActions();

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    std::map<std::string, HostedScene> scenes_;
    std::map<std::string, std::shared_ptr<Open>> open_;
    std::map<std::string, std::shared_ptr<Placed>> placed_;
    std::optional<std::string> problem_;
    std::vector<Pixels> icon_;
    float scale_ = 1;
    bool dirty_ = true;
    bool running_ = false;
    bool displayWaiting_ = false;
    std::optional<platform::Duration> tickEvery_;
    platform::TimerHandle tick_;
    platform::TimerHandle tip_;
    platform::TimerHandle showAgain_;
    std::optional<double> tipAt_;
    std::uint64_t frames_ = 0;
    struct Display;
    std::unique_ptr<Display> display_;
    platform::WeakPtrFactory<WindowHost> weak_{this};
};

// The file descriptor of the display connection the windows use, for waiting on it; none before a window
// has opened or on a display system that gives none.
std::optional<int> displayConnection();

}  // namespace velto::ui::screen
