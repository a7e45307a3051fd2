#pragma once
// A window on this machine's display (GLFW, with no GL context) that draws a view tree with Cairo into an
// image at the window's size and puts it on the window; or the same drawing with no window and no display
// at all (`offscreen`), for pictures. Either writes what it shows to a PNG file.
// Main thread only, as the window system asks.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/Result.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/FontBook.h"
#include "Platform/ui/screen/Painter.h"

struct GLFWwindow;
typedef struct _cairo_surface cairo_surface_t;

namespace velto::ui::screen {

struct WindowOptions {
    std::string title = "Velto Connect";
    // Points.
    int width = 320;
    int height = 480;
    // Pixels per point: 2 draws at the density of a Retina screen.
    float scale = 1;
    bool visible = true;
    // Draws into an image only: no display is needed.
    bool offscreen = false;
    // The window system's class (and instance) name of the window.
    std::string windowClass = "velto-connect";
    // False for a window with no title bar or frame, as a panel hanging from a tray item is.
    bool decorated = true;
    // Kept above ordinary windows.
    bool floating = false;
    // A panel hanging from a tray item: left out of taskbars, pagers and window switchers. Takes effect only
    // on a window opened hidden.
    bool hanging = false;
    // The window's icon for taskbars and window switchers, at the sizes given (RGBA, straight alpha).
    std::vector<Pixels> icon = {};
    // Seconds on a clock that never goes back, for what waits on time (help tips); a steady one when empty.
    std::function<double()> now = {};
};

// A part of the display, in pixels from the top left of the whole display.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenArea&) const = default;
};

class X11Clipboard;

class Window {
public:
    // Fails, with a sentence, when there is no display to open a window on (never when offscreen).
    static platform::Result<std::unique_ptr<Window>> open(WindowOptions options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws one frame of `tree` at the window's size, then runs the actions the user asked for. The frame
    // shows on screen with `present()` (or a first `raise()`); `capture()` reads it at once.
    void frame(const Node& tree);
    // Runs what input handled since the last frame asked for; whether there was any.
    bool runActions();
    // Shows the last frame drawn, at the size it was drawn at: a window whose size changed takes the new
    // size with the frame drawn at it, and stays in the middle while it is where it was placed in the
    // middle (no one moved it since).
    void present();
    void setTitle(const std::string& title);
    // Shows the window, mapped with its last frame already on it, and gives it the focus; a window shown
    // already comes back wholly onto the work area it is most on.
    void raise();
    // Puts the window's top left corner at this point of the display (pixels), with the next frame shown.
    void moveTo(int x, int y);
    bool visible() const;
    // The display system's number for the window (its X window id), else one this process gives it.
    std::int64_t number() const;
    // 0 is fully transparent on screen; what it draws and captures stays the same.
    void setOpacity(float opacity);
    float opacity() const { return opacity_; }
    // The window system here can't let the pointer pass through to what lies below, so while this is set
    // the window drops the pointer's position, buttons and wheel: nothing in it is hovered or pressed.
    void setIgnoresMouse(bool ignores) { ignoresMouse_ = ignores; }
    bool ignoresMouse() const { return ignoresMouse_; }
    // Builds the scene and draws it, frame after frame, until the window is closed.
    void run(Scene& scene);
    bool closing() const;
    // Destroyed by another program.
    bool gone() const;

    // The size in points that `tree` takes at the window's width.
    Size measure(const Node& tree);
    // Points: the size the next frame is drawn at; the window takes it when that frame is shown.
    void resize(int width, int height);
    int width() const { return options_.width; }
    int height() const { return options_.height; }

    // Told each time the window gains the focus: the application became active.
    std::function<void()> onBecameActive;
    // Told each time the window loses the focus.
    std::function<void()> onLostFocus;
    // Told when Escape is pressed and nothing in the window takes it; the key is the window's then.
    std::function<void()> onEscape;
    // Told of every input or window event the window takes (pointer, keys, size, focus, exposure).
    std::function<void()> onEvent;

    // Where the last frame put each text.
    const std::vector<TextFrame>& textFrames() const { return painter_->textFrames(); }
    const Painter& painter() const { return *painter_; }

    // The last frame drawn.
    Pixels capture() const;
    platform::Result<platform::Done> writePng(const std::filesystem::path& path) const;

    // Input as the window system delivers it; public for the callbacks.
    void heard(bool redraw);
    Painter& input() { return *painter_; }
    float pointsPerPixel() const { return 1 / options_.scale; }
    // The window system changed the window's size (pixels).
    void resized(int widthPx, int heightPx);
    // Shows the last frame drawn again (the window system lost what it showed).
    void exposed();
    // The window system moved the window (a window manager framing it, or the user).
    void movedBySystem() { centreFrame(); }

    // How long a paste waits for the clipboard's owner, in seconds on the `now` clock.
    static constexpr double pasteLimit = 1.5;
    // A key as the window system delivers it, with the window's shortcuts (copy, cut, paste, Escape).
    void pressed(Key key);
    // While a paste waits, keeps `key` (a key or a character typed) to run after it; false otherwise.
    bool heldForPaste(std::function<void()> key);
    // Ctrl+V: asks the clipboard's owner for its text, for the field being edited; nothing without one.
    // One held behind a paste asks no one: it takes what that paste got.
    void askPaste();
    // Takes in the clipboard's answer when it came, or gives the paste up once its limit has passed;
    // whether a paste is still waiting.
    bool takePaste();
    // While a paste waits: the connection its answer comes on, and when it gives up on the `now` clock.
    std::optional<int> pasteConnection() const;
    std::optional<double> pasteDue() const;

private:
    explicit Window(WindowOptions options);
    // Where no window manager places it yet: in the middle of the primary work area, as one would.
    void placeAlone();
    // Once a window manager has framed a window placed alone (or one whose size changed while it was
    // being framed), moves it so that the frame, title bar and all, is in the middle, as the manager
    // would have put it.
    void centreFrame();
    // Where the frame's top left goes so that the window, at a new size in pixels, stays in the middle; none
    // where it wasn't placed there or was moved since.
    std::optional<std::pair<int, int>> keptInTheMiddle(int width, int height);
    // A window shown partly off every work area goes wholly onto the one it is most on.
    void bringOnScreen();

    WindowOptions options_;
    GLFWwindow* window_ = nullptr;
    FontBook fonts_;
    std::unique_ptr<Painter> painter_;
    cairo_surface_t* image_ = nullptr;
    bool drawn_ = false;
    // A frame is drawn and not yet shown.
    bool unshown_ = false;
    float opacity_ = 1;
    bool ignoresMouse_ = false;
    std::int64_t serial_ = 0;
    // Put somewhere by the application (not the window manager); where, with the next frame shown.
    bool moved_ = false;
    std::optional<std::pair<int, int>> moveWaiting_;
    // The size in pixels the window was last given, which its shown frame has.
    std::pair<int, int> shownSize_{0, 0};
    // Asked to be shown on the display.
    bool mapped_ = false;
    // Its size changed while a window manager was framing it: it goes in the middle once framed.
    bool centreWhenFramed_ = false;
    // Shown where no window manager managed the screen, so placed here; and put in the middle again in
    // the frame a manager gave it later.
    bool placedAlone_ = false;
    bool frameCentred_ = false;
    // The paste waiting for the clipboard's owner: the field it goes into, and when it gives up.
    std::unique_ptr<X11Clipboard> pasting_;
    std::string pastingInto_;
    double pasteDue_ = 0;
    std::vector<std::function<void()>> afterPaste_;
    // While the keys held behind a paste run: the paste's answer (none when it gave up) for a Ctrl+V
    // among them.
    std::optional<std::optional<std::string>> joined_;
};

// The height of the primary display's work area (the screen less panels and docks) in the points of
// windows drawn at `scale` pixels per point; none when there is no display.
std::optional<float> workAreaHeight(float scale);
// Why no window can be opened: "There is no display to open a window on."; none when one can.
std::optional<std::string> displayProblem();
// The work area of each display (less panels and docks), the primary one first; empty without a display.
std::vector<ScreenArea> workAreas();

struct SnapshotOptions {
    int width = 320;
    float scale = 2;
    // The window grows to the content's height, up to this many points.
    int maxHeight = 1600;
    // When given, told where the last frame put each text.
    std::vector<TextFrame>* textFrames = nullptr;
};

// Draws the scene offscreen until its layout settles (measured heights fed back), fits the picture to the
// content's height and writes the last frame to `png`. Needs no display.
platform::Result<platform::Done> writeSnapshot(Scene& scene, const std::filesystem::path& png, SnapshotOptions options = {});

}  // namespace velto::ui::screen
