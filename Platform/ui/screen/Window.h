#pragma once
// A window on this machine's display (GLFW, OpenGL 3) that draws a view tree with Dear ImGui,
// every frame, and can write what it shows to a PNG file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/foundation/Result.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/FontBook.h"
#include "Platform/ui/screen/Painter.h"

struct GLFWwindow;
struct ImGuiContext;

namespace velto::ui::screen {

struct WindowOptions {
    std::string title = "Velto Connect";
    // Points.
    int width = 320;
    int height = 480;
    // Pixels per point: 2 draws at the density of a Retina screen.
    float scale = 1;
    bool visible = true;
    std::filesystem::path fontFolder = FontBook::defaultFolder();
};

class Window {
public:
    // Fails, with a sentence, when there is no display to open a window on.
    static platform::Result<std::unique_ptr<Window>> open(WindowOptions options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws one frame of `tree`, then runs the actions the user asked for during it. The frame shows on
    // screen with the next frame or `present()`; until then `capture()` reads it.
    void frame(const Node& tree);
    // Shows the last frame drawn.
    void present();
    void setTitle(const std::string& title);
    // Shows the window and gives it the focus.
    void raise();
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

    // The size in points that `tree` takes at the window's width.
    Size measure(const Node& tree);
    // Points.
    void resize(int width, int height);
    int width() const { return options_.width; }
    int height() const { return options_.height; }

    // Told each time the window gains the focus: the application became active.
    std::function<void()> onBecameActive;
    // Told of every input or window event the window takes (pointer, keys, size, focus, exposure).
    std::function<void()> onEvent;

    // The last frame drawn.
    Pixels capture() const;
    platform::Result<platform::Done> writePng(const std::filesystem::path& path) const;

private:
    explicit Window(WindowOptions options);
    void makeCurrent() const;

    WindowOptions options_;
    GLFWwindow* window_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    FontBook fonts_;
    std::unique_ptr<Painter> painter_;
    bool drawn_ = false;
    // A frame is drawn and not yet shown.
    bool unshown_ = false;
    float opacity_ = 1;
    bool ignoresMouse_ = false;
    std::int64_t serial_ = 0;
};

// The height in points of the primary display's work area (the screen less panels and docks); none when
// there is no display.
std::optional<float> workAreaHeight();

struct SnapshotOptions {
    int width = 320;
    float scale = 2;
    // The window grows to the content's height, up to this many points.
    int maxHeight = 1600;
};

// Draws the scene in a new window until its layout settles (measured heights fed back),
// fits the window to the content's height and writes the last frame to `png`.
platform::Result<platform::Done> writeSnapshot(Scene& scene, const std::filesystem::path& png, SnapshotOptions options = {});

}  // namespace velto::ui::screen
