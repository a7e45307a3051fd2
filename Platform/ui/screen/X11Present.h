#pragma once
// What the windows need of the X display under GLFW, kept in one file: the X library's macros stay out of
// every other file.

#include <cstdint>
#include <optional>
#include <utility>

#include "Platform/ui/screen/Palette.h"

struct GLFWwindow;
typedef struct _cairo_surface cairo_surface_t;

namespace velto::ui::screen {

enum class Presented { shown, notOnX11, gone };

// A new size for a window as its frame is shown, and where its top left goes with it (in the terms the
// window manager reads a move in: see `moveRequestFor`).
struct Reshape {
    int width = 0;
    int height = 0;
    std::optional<std::pair<int, int>> at;
};

// Keeps an X error from ending the process; called after the windowing library may have put Xlib's back.
void keepXErrorsToTheirWindow();
// Puts `image` at the window's top-left corner, the rest of the window in `background`. The image is made
// the window's background first, so that whatever the display shows of the window from then on (its
// mapping, an exposure, the part a new size uncovers) is this frame, never unpainted; a `reshape` then
// gives the window the image's size (and place) in one request, its fixed-size hints following. `gone`
// when the X window no longer exists (another program destroyed it).
Presented presentOnX11(GLFWwindow* window, cairo_surface_t* image, Rgba background, std::optional<Reshape> reshape = {});
// True when the window is on an X display that no longer has it.
bool x11WindowGone(GLFWwindow* window);
// The window's X id; none when it isn't on an X display.
std::optional<std::int64_t> x11WindowId(GLFWwindow* window);
// Makes a window not shown yet a utility window that taskbars, pagers and window switchers leave out, as a
// panel hanging from a tray item is; keeps what else its state holds.
void markHanging(GLFWwindow* window);
// Maps the window (raised) and returns at once: the window manager shows it when it gets to it.
void mapOnX11(GLFWwindow* window);
// While no window manager manages the screen, does what one would: puts the window's top left at (x, y)
// (pixels), and asks a manager that adopts it later to keep its frame's top left there (north-west
// gravity) rather than the window's, so that the title bar it adds lies on the screen. Whether none
// manages the screen; when one does, nothing changes.
bool placeUnmanaged(GLFWwindow* window, int x, int y);
// The size a window manager's frame adds on each side of the window (pixels): left, right, top, bottom;
// none while no manager has framed it.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<FrameExtents> frameExtents(GLFWwindow* window);
// Where the window is on the screen (the window's own top left, in pixels from the screen's) and its size
// as the display has it now; none when it isn't on X.
struct OnScreen {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<OnScreen> whereOnX11(GLFWwindow* window);
// The position to ask for (as a move of the window asks) so that the frame's top left lands at (x, y),
// by the gravity the window's hints name and the frame the manager gave it.
std::pair<int, int> moveRequestFor(GLFWwindow* window, int x, int y);
// Tells the window manager that a decorated window of a fixed size can be moved, minimised and closed, and
// has no maximise button (nor resize handles).
void offerNoMaximise(GLFWwindow* window);
// The file descriptor of GLFW's X connection; none before it has one.
std::optional<int> x11Connection();
// Whether events wait in Xlib's queue, taking in what has arrived on the connection without waiting for
// more. Any call that flushes or waits for a reply moves arrived events into that queue, and the
// connection then no longer wakes a loop that waits on it for them.
bool x11EventsQueued();
// Where the X server has the pointer now, in pixels of the screen it is on; none off X.
std::optional<std::pair<int, int>> x11Pointer();
// Whether the keyboard's focus is on the X window `id` (or inside it) now, as the server says.
bool x11HoldsFocus(std::int64_t id);

}  // namespace velto::ui::screen
