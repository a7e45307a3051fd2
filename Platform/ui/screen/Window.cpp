#include "Platform/ui/screen/Window.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <imgui.h>
#include <stb_image_write.h>

#include "Platform/ui/screen/Palette.h"

namespace velto::ui::screen {

namespace {

// GLFW stays initialised for the rest of the process once a window has opened: ending it
// unloads the GL driver, whose allocations would then show as leaks of an unknown module.
bool glfwReady = false;

ImVec4 v4(Rgba c) { return ImVec4(c.r, c.g, c.b, c.a); }

void lightStyle(float scale) {
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    style.ChildBorderSize = 0;
    style.PopupRounding = 6;
    style.PopupBorderSize = 1;
    style.FrameRounding = 5;
    style.ItemSpacing = ImVec2(0, 0);
    style.ScrollbarSize = 7;
    style.ScrollbarRounding = 4;
    style.GrabRounding = 4;
    style.WindowPadding = ImVec2(0, 0);
    style.ScaleAllSizes(scale);
    style.WindowPadding = ImVec2(0, 0);
    style.ItemSpacing = ImVec2(0, 0);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = v4(rgbaOf(Colour::primary));
    c[ImGuiCol_TextDisabled] = v4(rgbaOf(Colour::tertiary));
    c[ImGuiCol_WindowBg] = v4(surface::window);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = v4(surface::tooltip);
    c[ImGuiCol_Border] = ImVec4(0, 0, 0, 0.12f);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = v4(surface::control);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = ImVec4(0, 0, 0, 0.22f);
    c[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0, 0, 0, 0.32f);
    c[ImGuiCol_ScrollbarGrabActive] = ImVec4(0, 0, 0, 0.42f);
    c[ImGuiCol_Header] = v4(rgbaOf(Colour::accent.opacity(0.18f)));
    c[ImGuiCol_HeaderHovered] = v4(rgbaOf(Colour::accent.opacity(0.85f)));
    c[ImGuiCol_HeaderActive] = v4(rgbaOf(Colour::accent));
    c[ImGuiCol_TextSelectedBg] = v4(rgbaOf(Colour::accent.opacity(0.3f)));
    c[ImGuiCol_NavHighlight] = v4(rgbaOf(Colour::accent.opacity(0.5f)));
}

Window* owner(GLFWwindow* window) { return static_cast<Window*>(glfwGetWindowUserPointer(window)); }

void poke(GLFWwindow* window) {
    if (Window* self = owner(window); self && self->onEvent) self->onEvent();
}

// Set before the backend's own callbacks, which call these on.
void hearEvents(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { poke(w); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { poke(w); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { poke(w); });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { poke(w); });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { poke(w); });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { poke(w); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { poke(w); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { poke(w); });
    glfwSetWindowCloseCallback(window, [](GLFWwindow* w) { poke(w); });
}

}  // namespace

Window::Window(WindowOptions options) : options_(std::move(options)) {}

std::optional<float> workAreaHeight() {
    if (!glfwReady && !glfwInit()) return std::nullopt;
    glfwReady = true;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor) return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    if (height <= 0) return std::nullopt;
    float scaleX = 1, scaleY = 1;
    glfwGetMonitorContentScale(monitor, &scaleX, &scaleY);
    return static_cast<float>(height) / (scaleY > 0 ? scaleY : 1);
}

platform::Result<std::unique_ptr<Window>> Window::open(WindowOptions options) {
    if (!glfwReady && !glfwInit()) return platform::Error{"There is no display to open a window on."};
    glfwReady = true;
    static std::int64_t opened = 0;
    std::unique_ptr<Window> w(new Window(std::move(options)));
    w->serial_ = ++opened;
    const WindowOptions& o = w->options_;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    int pw = static_cast<int>(std::lround(static_cast<float>(o.width) * o.scale));
    int ph = static_cast<int>(std::lround(static_cast<float>(o.height) * o.scale));
    w->window_ = glfwCreateWindow(pw, ph, o.title.c_str(), nullptr, nullptr);
    if (!w->window_) return platform::Error{"Couldn't open a window with OpenGL 3 on this display."};
    glfwMakeContextCurrent(w->window_);
    glfwSwapInterval(0);

    IMGUI_CHECKVERSION();
    w->imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(w->imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the window is kept between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    lightStyle(o.scale);
    w->fonts_.load(o.scale, o.fontFolder);
    io.Fonts->Build();
    // Set before the backend's own, which calls it on.
    glfwSetWindowUserPointer(w->window_, w.get());
    glfwSetWindowFocusCallback(w->window_, [](GLFWwindow* window, int focused) {
        auto* self = owner(window);
        if (self && focused && self->onBecameActive) self->onBecameActive();
        poke(window);
    });
    hearEvents(w->window_);
    ImGui_ImplGlfw_InitForOpenGL(w->window_, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    w->painter_ = std::make_unique<Painter>(w->fonts_);
    return w;
}

Window::~Window() {
    if (imgui_) {
        ImGui::SetCurrentContext(imgui_);
        if (window_) glfwMakeContextCurrent(window_);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext(imgui_);
    }
    if (window_) glfwDestroyWindow(window_);
}

bool Window::visible() const { return glfwGetWindowAttrib(window_, GLFW_VISIBLE) == GLFW_TRUE; }

std::int64_t Window::number() const {
    // Looked up at run time: the window library may be built for another display system.
    using X11Window = unsigned long (*)(GLFWwindow*);
    static const X11Window x11Window = [] {
        void* found = ::dlsym(RTLD_DEFAULT, "glfwGetX11Window");
        X11Window out = nullptr;
        static_assert(sizeof(out) == sizeof(found));
        std::memcpy(&out, &found, sizeof(out));
        return out;
    }();
    if (x11Window)
        if (unsigned long id = x11Window(window_); id != 0) return static_cast<std::int64_t>(id);
    return serial_;
}

void Window::setOpacity(float opacity) {
    opacity_ = std::clamp(opacity, 0.0f, 1.0f);
    glfwSetWindowOpacity(window_, opacity_);
}

void Window::makeCurrent() const {
    glfwMakeContextCurrent(window_);
    ImGui::SetCurrentContext(imgui_);
}

void Window::frame(const Node& tree) {
    makeCurrent();
    if (unshown_) glfwSwapBuffers(window_);
    glfwPollEvents();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (ignoresMouse_) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
        io.MouseWheel = io.MouseWheelH = 0;
    }
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    float scale = fonts_.scale();
    float widthPts = io.DisplaySize.x / scale;
    ImVec2 origin = ImGui::GetCursorScreenPos();
    Size s = painter_->measure(tree, widthPts);
    painter_->draw(tree, origin.x, origin.y, widthPts, infinity);
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(std::max(1.f, s.w * scale), std::max(1.f, s.h * scale)));
    ImGui::End();
    ImGui::Render();

    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window_, &fw, &fh);
    glViewport(0, 0, fw, fh);
    glClearColor(surface::window.r, surface::window.g, surface::window.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    // The first frame put the glyphs into a texture; the atlas's own pixels are no longer needed.
    if (!drawn_) ImGui::GetIO().Fonts->ClearTexData();
    drawn_ = true;
    unshown_ = true;

    for (auto& action : painter_->takeActions()) action();
}

void Window::run(Scene& scene) {
    while (!closing()) {
        Node tree = scene.render();
        frame(tree);
        glfwWaitEventsTimeout(1.0 / 30);
    }
}

void Window::present() {
    if (!unshown_) return;
    makeCurrent();
    glfwSwapBuffers(window_);
    unshown_ = false;
}

void Window::setTitle(const std::string& title) {
    if (title == options_.title) return;
    options_.title = title;
    glfwSetWindowTitle(window_, title.c_str());
}

void Window::raise() {
    glfwShowWindow(window_);
    glfwFocusWindow(window_);
}

bool Window::closing() const { return glfwWindowShouldClose(window_); }

Size Window::measure(const Node& tree) {
    makeCurrent();
    return painter_->measure(tree, static_cast<float>(options_.width));
}

void Window::resize(int width, int height) {
    options_.width = width;
    options_.height = height;
    glfwSetWindowSize(window_, static_cast<int>(std::lround(static_cast<float>(width) * options_.scale)),
                      static_cast<int>(std::lround(static_cast<float>(height) * options_.scale)));
    glfwPollEvents();
}

Pixels Window::capture() const {
    makeCurrent();
    Pixels p;
    glfwGetFramebufferSize(window_, &p.width, &p.height);
    if (!drawn_ || p.width <= 0 || p.height <= 0) return Pixels{};
    std::vector<std::uint8_t> upside(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, upside.data());
    // OpenGL counts rows from the bottom.
    std::size_t row = static_cast<std::size_t>(p.width) * 4;
    p.rgba.resize(upside.size());
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(upside.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(p.height - 1 - y)), row,
                    p.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    }
    return p;
}

platform::Result<platform::Done> Window::writePng(const std::filesystem::path& path) const {
    Pixels p = capture();
    if (p.rgba.empty()) return platform::Error{"Nothing has been drawn in the window yet."};
    if (!stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4)) {
        return platform::Error{"Couldn't write " + path.string() + "."};
    }
    return platform::Done{};
}

platform::Result<platform::Done> writeSnapshot(Scene& scene, const std::filesystem::path& png, SnapshotOptions options) {
    WindowOptions wo;
    wo.width = options.width;
    wo.height = 200;
    wo.scale = options.scale;
    auto opened = Window::open(wo);
    if (!opened) return opened.error();
    Window& window = **opened;
    // Measured heights come back through view state; draw until they stop changing.
    std::uint64_t seen = ~std::uint64_t{0};
    for (int i = 0; i < 12 && seen != scene.store().changes(); ++i) {
        seen = scene.store().changes();
        window.frame(scene.render());
    }
    Node tree = scene.render();
    int height = static_cast<int>(std::ceil(window.measure(tree).h));
    window.resize(options.width, std::clamp(height, 1, options.maxHeight));
    for (int i = 0; i < 3; ++i) window.frame(scene.render());
    return window.writePng(png);
}

}  // namespace velto::ui::screen
