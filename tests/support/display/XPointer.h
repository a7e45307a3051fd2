#pragma once
// Another program's windows on an X display as a person meets them: the top-level windows shown, by
// title and place, what one of them shows, and clicks through the XTEST extension (real pointer events,
// the press and the release within a millisecond).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velto::test {

struct ShownWindow {
    unsigned long id = 0;
    std::string title;
    // On the screen, in pixels.
    int x = 0, y = 0, width = 0, height = 0;
};

class XPointer {
public:
    // Connects to `display` (":NN"); `connected()` is false when it can't, or the server lacks XTEST.
    explicit XPointer(const std::string& display);
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    bool connected() const { return display_ != nullptr && xtest_; }

    // The top-level windows mapped and viewable now.
    std::vector<ShownWindow> shown();
    // The first shown window whose title begins with `start`.
    std::optional<ShownWindow> find(const std::string& start);
    // What holds the window among the root's children (a window manager's frame round it, or the window
    // itself), with its place on the screen and its size, border included.
    std::optional<ShownWindow> frame(const ShownWindow& window);
    // The screen's size in pixels.
    std::pair<int, int> screenSize();
    // The part of the screen a window manager leaves to windows (its first desktop's work area); the
    // whole screen while none says.
    ShownWindow workArea();
    // Whether a window manager manages the screen now and says so, as one does once it has started.
    bool managed();
    // Moves the pointer to a point of the window (its pixels, from its top left).
    bool move(const ShownWindow& window, int x, int y);
    // Presses and releases the first button at a point of the window (its pixels, from its top left).
    bool click(const ShownWindow& window, int x, int y);
    // Presses the first button at a point of the window (its pixels, from its top left), moves the pointer
    // by (dx, dy) in steps and lets go, as a person drags: on a title bar, the window manager moves the
    // window with it.
    bool drag(const ShownWindow& window, int x, int y, int dx, int dy);
    // From now on, hears the windows that map at the top of the screen (before any is started).
    bool watchMaps();
    // Waits up to `seconds` for the first window heard mapping whose title begins with `start`, and holds
    // the server the moment it is heard, so that nothing else draws: the window as the server has it then,
    // and its pixels (row by row, 0xRRGGBB), what a screenshot taken at once shows of it.
    std::optional<std::pair<ShownWindow, std::vector<std::uint32_t>>> firstMapped(const std::string& start, int seconds);
    // Gives the window the keyboard's focus; whether the server says it has it now.
    bool focus(const ShownWindow& window);
    // Whether the window holds the keyboard's focus now.
    bool focused(const ShownWindow& window);
    // Gives the keyboard's focus to the screen's root window, as a click on the bare desktop does.
    bool focusRoot();
    // Presses and releases one key by its X name ("Tab", "Return", "Escape", "Down"), with Shift held when
    // asked, to whichever window has the keyboard's focus.
    bool key(const std::string& name, bool shift = false);
    // Asks the window to close, as its title bar's close button would.
    bool close(const ShownWindow& window);
    // Destroys the window from this connection, as a stray or hostile program may.
    bool destroy(const ShownWindow& window);
    // The window's pixels, row by row, as 0xRRGGBB; empty when it can't be read.
    std::vector<std::uint32_t> pixels(const ShownWindow& window);
    // The names of the atoms a property of the window holds ("_NET_WM_STATE"); empty without it.
    std::vector<std::string> atoms(const ShownWindow& window, const std::string& property);
    // A property of 32-bit cardinals ("_NET_WM_ICON"), its items in order; empty without it.
    std::vector<unsigned long> cardinals(const ShownWindow& window, const std::string& property);
    // Holds the server for this connection alone, as a window manager may: every other program's next
    // request that waits for an answer waits until `ungrabServer()` or this connection closes.
    bool grabServer();
    void ungrabServer();
    // A property of 32-bit items whose type is its own name ("_MOTIF_WM_HINTS"); empty without it.
    std::vector<unsigned long> ownTyped(const ShownWindow& window, const std::string& property);
    // Puts the display's X resources (as xrdb would: "Xft.dpi:\t192\n"), read by programs as they connect;
    // empty removes them.
    bool setResources(const std::string& text);

private:
    void* display_ = nullptr;
    bool xtest_ = false;
};

}  // namespace velto::test

namespace velto::test {

// A window manager as one is while it starts: it takes over the screen's maps and misses the first ask of
// each window to be shown (as one that was still reading its settings); a window asked again is shown.
class StartingWindowManager {
public:
    // False in `running()` when another one already manages the screen, or there is no display.
    explicit StartingWindowManager(const std::string& display);
    ~StartingWindowManager();
    StartingWindowManager(const StartingWindowManager&) = delete;
    StartingWindowManager& operator=(const StartingWindowManager&) = delete;

    bool running() const { return running_; }
    // Handles the asks that came; how many it missed so far.
    int handle();

private:
    void* display_ = nullptr;
    bool running_ = false;
    std::vector<unsigned long> missed_;
};

}  // namespace velto::test
