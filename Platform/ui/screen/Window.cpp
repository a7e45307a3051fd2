#include "Platform/ui/screen/Window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <tuple>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/ui/screen/Palette.h"
#include "Platform/ui/screen/X11Clipboard.h"
#include "Platform/ui/screen/X11Present.h"

namespace velto::ui::screen {

namespace {

// GLFW stays initialised for the rest of the process once a window has opened.
bool glfwReady = false;

// Where the top left of something `width` by `height` pixels goes to be in the middle of the area; one
// larger than the area keeps its top left on it.
std::pair<int, int> middleOf(const ScreenArea& area, int width, int height) {
    return {area.x + std::max(0, (area.width - width) / 2), area.y + std::max(0, (area.height - height) / 2)};
}

Window* owner(GLFWwindow* window) { return static_cast<Window*>(glfwGetWindowUserPointer(window)); }

std::optional<Key> keyOf(int key, int mods) {
    const bool ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    if (ctrl) {
        switch (key) {
            case GLFW_KEY_C: return Key::copy;
            case GLFW_KEY_V: return Key::paste;
            case GLFW_KEY_X: return Key::cut;
            case GLFW_KEY_A: return Key::selectAll;
            default: break;
        }
    }
    switch (key) {
        case GLFW_KEY_BACKSPACE: return Key::backspace;
        case GLFW_KEY_DELETE: return Key::del;
        case GLFW_KEY_LEFT: return Key::left;
        case GLFW_KEY_RIGHT: return Key::right;
        case GLFW_KEY_HOME: return Key::home;
        case GLFW_KEY_END: return Key::end;
        case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return Key::enter;
        case GLFW_KEY_ESCAPE: return Key::escape;
        case GLFW_KEY_TAB: return (mods & GLFW_MOD_SHIFT) != 0 ? Key::backTab : Key::tab;
        case GLFW_KEY_UP: return Key::up;
        case GLFW_KEY_DOWN: return Key::down;
        case GLFW_KEY_SPACE: return Key::space;
        default: return std::nullopt;
    }
}

void hearEvents(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        Window* self = owner(w);
        if (!self || self->ignoresMouse()) return;
        float k = self->pointsPerPixel();
        self->heard(self->input().pointerMoved(static_cast<float>(x) * k, static_cast<float>(y) * k));
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
        Window* self = owner(w);
        if (!self || entered) return;
        self->heard(self->input().pointerLeft());
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        Window* self = owner(w);
        if (!self || self->ignoresMouse() || button != GLFW_MOUSE_BUTTON_LEFT) return;
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        float k = self->pointsPerPixel();
        float px = static_cast<float>(x) * k, py = static_cast<float>(y) * k;
        // Where the moves before it left the pointer: asked now, the display may already tell of a later move.
        if (const auto& at = self->input().pointer()) std::tie(px, py) = *at;
        self->heard(action == GLFW_PRESS ? self->input().buttonDown(px, py) : self->input().buttonUp(px, py));
    });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double dy) {
        Window* self = owner(w);
        if (!self || self->ignoresMouse()) return;
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        float k = self->pointsPerPixel();
        self->heard(self->input().wheel(static_cast<float>(x) * k, static_cast<float>(y) * k, static_cast<float>(dy)));
    });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
        Window* self = owner(w);
        if (!self || action == GLFW_RELEASE) return;
        auto k = keyOf(key, mods);
        if (!k) return;
        if (self->heldForPaste([self, k] { self->pressed(*k); })) return;
        self->pressed(*k);
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) {
        Window* self = owner(w);
        if (!self) return;
        auto typed = [self, c] { self->heard(self->input().type(static_cast<char32_t>(c))); };
        if (!self->heldForPaste(typed)) typed();
    });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int width, int height) {
        if (Window* self = owner(w)) self->resized(width, height);
    });
    glfwSetWindowPosCallback(window, [](GLFWwindow* w, int, int) {
        if (Window* self = owner(w)) self->movedBySystem();
    });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
        if (Window* self = owner(w)) self->exposed();
    });
    glfwSetWindowCloseCallback(window, [](GLFWwindow* w) {
        if (Window* self = owner(w)) self->heard(true);
    });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
        Window* self = owner(w);
        if (!self) return;
        if (focused && self->onBecameActive) self->onBecameActive();
        if (!focused && self->onLostFocus) self->onLostFocus();
        self->heard(true);
    });
}

}  // namespace

Window::Window(WindowOptions options) : options_(std::move(options)) {
    if (!options_.now) {
        options_.now = [start = std::chrono::steady_clock::now()] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
}

void Window::pressed(Key k) {
    Painter& painter = *painter_;
    if (k == Key::paste) {
        askPaste();
        return;
    }
    if (k == Key::copy || k == Key::cut) {
        if (auto text = painter.copyText(); text && window_) glfwSetClipboardString(window_, text->c_str());
        if (k == Key::copy) return;
    }
    if (k == Key::escape && onEscape && !painter.takesEscape()) {
        onEscape();
        return;
    }
    heard(painter.key(k));
}

void Window::askPaste() {
    // Only a field takes text: elsewhere the clipboard's owner isn't asked at all.
    std::optional<std::string> field = painter_->editedField();
    // Pressed while a paste waited: it takes that paste's answer and asks no one again, so however many
    // presses come, the keys after them wait for one bound only.
    if (joined_) {
        if (field && *joined_) heard(painter_->paste(**joined_));
        return;
    }
    if (!field) return;
    // A field's limit counts what is left of the text once its control characters are dropped.
    pasting_ = window_ ? X11Clipboard::ask(Painter::fieldLimit * 8) : nullptr;
    if (!pasting_) {
        // Not on X: the windowing library's own read.
        if (const char* board = window_ ? glfwGetClipboardString(window_) : nullptr) heard(painter_->paste(board));
        return;
    }
    pastingInto_ = std::move(*field);
    pasteDue_ = options_.now() + pasteLimit;
    takePaste();
}

bool Window::takePaste() {
    if (!pasting_) return false;
    const X11Clipboard::State state = pasting_->take();
    if (state == X11Clipboard::State::waiting && options_.now() < pasteDue_) return true;
    std::optional<std::string> answer;
    if (state == X11Clipboard::State::answered) answer = pasting_->text();
    pasting_.reset();
    // Into the field it was asked for, only while that field is still being edited.
    if (answer && painter_->editedField() == pastingInto_) heard(painter_->paste(*answer));
    // Keys pressed after Ctrl+V come after what it pasted; a Ctrl+V among them joins this paste.
    std::vector<std::function<void()>> held;
    held.swap(afterPaste_);
    joined_.emplace(std::move(answer));
    for (std::function<void()>& key : held) key();
    joined_.reset();
    return false;
}

bool Window::heldForPaste(std::function<void()> key) {
    if (!pasting_) return false;
    afterPaste_.push_back(std::move(key));
    return true;
}

std::optional<int> Window::pasteConnection() const {
    if (!pasting_) return std::nullopt;
    return pasting_->connection();
}

std::optional<double> Window::pasteDue() const {
    if (!pasting_) return std::nullopt;
    return pasteDue_;
}

std::optional<std::string> displayProblem() {
    if (!glfwReady && !glfwInit()) return std::string("There is no display to open a window on.");
    glfwReady = true;
    return std::nullopt;
}

std::optional<float> workAreaHeight(float scale) {
    if (!glfwReady && !glfwInit()) return std::nullopt;
    glfwReady = true;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor) return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    if (height <= 0) return std::nullopt;
    return static_cast<float>(height) / (scale > 0 ? scale : 1);
}

std::vector<ScreenArea> workAreas() {
    std::vector<ScreenArea> out;
    if (!glfwReady && !glfwInit()) return out;
    glfwReady = true;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    for (int i = 0; monitors && i < count; ++i) {
        ScreenArea area;
        glfwGetMonitorWorkarea(monitors[i], &area.x, &area.y, &area.width, &area.height);
        if (area.width <= 0 || area.height <= 0) continue;
        if (monitors[i] == primary) out.insert(out.begin(), area);
        else out.push_back(area);
    }
    return out;
}

platform::Result<std::unique_ptr<Window>> Window::open(WindowOptions options) {
    static std::int64_t opened = 0;
    std::unique_ptr<Window> w(new Window(std::move(options)));
    w->serial_ = ++opened;
    w->fonts_.setScale(w->options_.scale);
    w->painter_ = std::make_unique<Painter>(w->fonts_, w->options_.now);
    if (w->options_.offscreen) return w;

    if (auto problem = displayProblem()) return platform::Error{*problem};
    const WindowOptions& o = w->options_;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    // Made hidden and mapped here: the library's own showing waits for the window manager to map it,
    // without a bound, and a window manager that is only starting may not map it for a long while.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // A window takes its content's size: a larger one would only frame blank space.
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, o.decorated ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, o.floating ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, o.windowClass.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, o.windowClass.c_str());
    int pw = static_cast<int>(std::lround(static_cast<float>(o.width) * o.scale));
    int ph = static_cast<int>(std::lround(static_cast<float>(o.height) * o.scale));
    w->window_ = glfwCreateWindow(pw, ph, o.title.c_str(), nullptr, nullptr);
    keepXErrorsToTheirWindow();
    if (!w->window_) return platform::Error{"Couldn't open a window on this display."};
    w->shownSize_ = {pw, ph};
    if (o.hanging) markHanging(w->window_);
    // Its size is fixed, so a maximise button would do nothing.
    if (o.decorated) offerNoMaximise(w->window_);
    if (!o.icon.empty()) {
        std::vector<GLFWimage> images;
        for (const Pixels& p : o.icon)
            if (p.width > 0 && p.height > 0 && p.rgba.size() == static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
                images.push_back(GLFWimage{p.width, p.height, const_cast<unsigned char*>(p.rgba.data())});
        if (!images.empty()) glfwSetWindowIcon(w->window_, static_cast<int>(images.size()), images.data());
    }
    glfwSetWindowUserPointer(w->window_, w.get());
    hearEvents(w->window_);
    if (o.visible) w->raise();
    return w;
}

Window::~Window() {
    if (image_) cairo_surface_destroy(image_);
    if (window_) glfwDestroyWindow(window_);
}

bool Window::visible() const {
    keepXErrorsToTheirWindow();
    if (!window_) return options_.visible;
    return glfwGetWindowAttrib(window_, GLFW_VISIBLE) == GLFW_TRUE;
}

std::int64_t Window::number() const {
    return x11WindowId(window_).value_or(serial_);
}

void Window::setOpacity(float opacity) {
    keepXErrorsToTheirWindow();
    opacity_ = std::clamp(opacity, 0.0f, 1.0f);
    if (window_) glfwSetWindowOpacity(window_, opacity_);
}

void Window::heard(bool redraw) {
    if (ignoresMouse_) painter_->forgetPointer();
    if (redraw && onEvent) onEvent();
}

void Window::resized(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) return;
    // The height follows the content; a new width is laid out again.
    int width = static_cast<int>(std::lround(static_cast<float>(widthPx) / options_.scale));
    if (width == options_.width) {
        exposed();
        return;
    }
    options_.width = width;
    heard(true);
}

void Window::exposed() {
    unshown_ = true;
    present();
}

void Window::frame(const Node& tree) {
    keepXErrorsToTheirWindow();
    if (window_) glfwPollEvents();
    takePaste();
    centreFrame();
    const int pw = std::max(1, static_cast<int>(std::lround(static_cast<float>(options_.width) * options_.scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(static_cast<float>(options_.height) * options_.scale)));
    if (!image_ || cairo_image_surface_get_width(image_) != pw || cairo_image_surface_get_height(image_) != ph) {
        if (image_) cairo_surface_destroy(image_);
        image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    }
    for (int pass = 0; pass < 2; ++pass) {
        cairo_t* cr = cairo_create(image_);
        paintWith(cr, Rgba{surface::window.r, surface::window.g, surface::window.b, 1});
        cairo_paint(cr);
        cairo_scale(cr, options_.scale, options_.scale);
        painter_->draw(cr, tree, static_cast<float>(options_.width), static_cast<float>(options_.height));
        cairo_destroy(cr);
        // A part opened in a scroll area shows in the frame that opened it, not one click later.
        if (!painter_->revealWaiting()) break;
    }
    cairo_surface_flush(image_);
    drawn_ = true;
    unshown_ = true;
    runActions();
}

bool Window::runActions() {
    auto actions = painter_->takeActions();
    for (auto& action : actions) action();
    return !actions.empty();
}

void Window::run(Scene& scene) {
    while (!closing()) {
        Node tree = scene.render();
        frame(tree);
        present();
        keepXErrorsToTheirWindow();
        if (window_) glfwWaitEventsTimeout(1.0 / 30);
        runActions();
    }
}

void Window::present() {
    keepXErrorsToTheirWindow();
    if (!image_ || !window_) return;
    const std::pair<int, int> size{cairo_image_surface_get_width(image_), cairo_image_surface_get_height(image_)};
    const bool resizing = size != shownSize_;
    if (!unshown_ && !resizing && !moveWaiting_) return;
    std::optional<Reshape> reshape;
    if (resizing || moveWaiting_) {
        reshape = Reshape{size.first, size.second, moveWaiting_};
        if (!moveWaiting_)
            if (const auto middle = keptInTheMiddle(size.first, size.second)) reshape->at = moveRequestFor(window_, middle->first, middle->second);
    }
    const Presented presented = presentOnX11(window_, image_, Rgba{surface::window.r, surface::window.g, surface::window.b, 1}, reshape);
    // Destroyed by another program: closed, as if its close button had been pressed.
    if (presented == Presented::gone) glfwSetWindowShouldClose(window_, GLFW_TRUE);
    if (presented == Presented::notOnX11) {
        // Another window system: its own calls, and it shows the frame when it next asks for one.
        if (resizing) glfwSetWindowSize(window_, size.first, size.second);
        if (moveWaiting_) glfwSetWindowPos(window_, moveWaiting_->first, moveWaiting_->second);
    } else if (presented != Presented::shown) {
        return;
    }
    unshown_ = presented != Presented::shown;
    shownSize_ = size;
    moveWaiting_.reset();
}

void Window::setTitle(const std::string& title) {
    keepXErrorsToTheirWindow();
    if (title == options_.title) return;
    options_.title = title;
    if (window_) glfwSetWindowTitle(window_, title.c_str());
}

void Window::raise() {
    keepXErrorsToTheirWindow();
    if (!window_) return;
    if (glfwGetWindowAttrib(window_, GLFW_VISIBLE) != GLFW_TRUE) {
        // Its last frame goes on first, at its size: the display shows it from the moment the window maps.
        present();
        if (!moved_) placeAlone();
        mapOnX11(window_);
        mapped_ = true;
    } else {
        bringOnScreen();
    }
    // Asks the window manager for the focus, or takes it where none runs; waits for neither.
    glfwFocusWindow(window_);
}

void Window::moveTo(int x, int y) {
    keepXErrorsToTheirWindow();
    moved_ = true;
    if (!window_) return;
    // With a frame to show, in one step with it and its size.
    if (drawn_) {
        moveWaiting_ = std::pair{x, y};
        return;
    }
    glfwSetWindowPos(window_, x, y);
}

void Window::placeAlone() {
    const std::vector<ScreenArea> areas = workAreas();
    if (areas.empty()) return;
    const auto [x, y] = middleOf(areas.front(), shownSize_.first, shownSize_.second);
    if (placeUnmanaged(window_, x, y)) placedAlone_ = true;
}

void Window::centreFrame() {
    if ((!placedAlone_ && !centreWhenFramed_) || frameCentred_ || moved_) return;
    const std::optional<FrameExtents> frame = frameExtents(window_);
    if (!frame) return;
    frameCentred_ = true;
    centreWhenFramed_ = false;
    const std::vector<ScreenArea> areas = workAreas();
    if (areas.empty()) return;
    const auto [x, y] = middleOf(areas.front(), shownSize_.first + frame->left + frame->right, shownSize_.second + frame->top + frame->bottom);
    const auto [askX, askY] = moveRequestFor(window_, x, y);
    glfwSetWindowPos(window_, askX, askY);
}

std::optional<std::pair<int, int>> Window::keptInTheMiddle(int width, int height) {
    if (moved_ || !mapped_) return std::nullopt;
    const std::vector<ScreenArea> areas = workAreas();
    if (areas.empty()) return std::nullopt;
    const std::optional<FrameExtents> frame = frameExtents(window_);
    if (!frame) {
        // Shown where no manager runs: in the middle, as it was put.
        if (placedAlone_) return middleOf(areas.front(), width, height);
        // A manager is framing it now, in the middle of its old size: in the middle once framed.
        centreWhenFramed_ = !frameCentred_;
        return std::nullopt;
    }
    const std::optional<OnScreen> now = whereOnX11(window_);
    if (!now) return std::nullopt;
    const int left = now->x - frame->left, top = now->y - frame->top;
    const int wider = frame->left + frame->right, taller = frame->top + frame->bottom;
    // Still in the middle of a work area at the size it has, or at the one it was given last (which the
    // manager may not have made yet): no one moved it since it was put there.
    for (const ScreenArea& area : areas)
        for (const std::pair<int, int>& was : {std::pair{now->width, now->height}, shownSize_}) {
            const auto [x, y] = middleOf(area, was.first + wider, was.second + taller);
            if (std::abs(left - x) <= 2 && std::abs(top - y) <= 2) return middleOf(area, width + wider, height + taller);
        }
    return std::nullopt;
}

void Window::bringOnScreen() {
    const std::optional<OnScreen> now = whereOnX11(window_);
    const std::vector<ScreenArea> areas = workAreas();
    if (!now || areas.empty()) return;
    const FrameExtents frame = frameExtents(window_).value_or(FrameExtents{});
    const ScreenArea outer{now->x - frame.left, now->y - frame.top, now->width + frame.left + frame.right, now->height + frame.top + frame.bottom};
    // The area it is most on; the primary one when it is on none.
    const ScreenArea* best = &areas.front();
    long most = 0;
    for (const ScreenArea& area : areas) {
        const long across = std::max(0, std::min(outer.x + outer.width, area.x + area.width) - std::max(outer.x, area.x));
        const long down = std::max(0, std::min(outer.y + outer.height, area.y + area.height) - std::max(outer.y, area.y));
        if (across * down > most) {
            most = across * down;
            best = &area;
        }
    }
    // Larger than the area: its top left on it.
    auto into = [](int at, int size, int start, int length) { return size >= length ? start : std::clamp(at, start, start + length - size); };
    const int x = into(outer.x, outer.width, best->x, best->width);
    const int y = into(outer.y, outer.height, best->y, best->height);
    if (x == outer.x && y == outer.y) return;
    const auto [askX, askY] = moveRequestFor(window_, x, y);
    glfwSetWindowPos(window_, askX, askY);
}

bool Window::closing() const { return window_ && glfwWindowShouldClose(window_); }

bool Window::gone() const { return x11WindowGone(window_); }

Size Window::measure(const Node& tree) { return painter_->measure(tree, static_cast<float>(options_.width)); }

void Window::resize(int width, int height) {
    // Taken with the frame drawn at it, in one step: the display never shows a part no frame painted.
    options_.width = width;
    options_.height = height;
}

Pixels Window::capture() const {
    if (!drawn_ || !image_) return Pixels{};
    Pixels p;
    p.width = cairo_image_surface_get_width(image_);
    p.height = cairo_image_surface_get_height(image_);
    const int stride = cairo_image_surface_get_stride(image_);
    const unsigned char* data = cairo_image_surface_get_data(image_);
    p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    for (int y = 0; y < p.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v = row[x];
            std::uint32_t a = v >> 24;
            auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
            std::uint8_t* out = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
            out[0] = un((v >> 16) & 0xFF);
            out[1] = un((v >> 8) & 0xFF);
            out[2] = un(v & 0xFF);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return p;
}

platform::Result<platform::Done> Window::writePng(const std::filesystem::path& path) const {
    if (!drawn_ || !image_) return platform::Error{"Nothing has been drawn in the window yet."};
    // Made in memory and put in place whole, so that a picture a timeline names is never half written.
    std::string bytes;
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(image_, append, &bytes) != CAIRO_STATUS_SUCCESS ||
        !platform::writeFileAtomically(path, bytes)) {
        return platform::Error{"Couldn't write " + path.string() + "."};
    }
    return platform::Done{};
}

platform::Result<platform::Done> writeSnapshot(Scene& scene, const std::filesystem::path& png, SnapshotOptions options) {
    WindowOptions wo;
    wo.width = options.width;
    wo.height = 200;
    wo.scale = options.scale;
    wo.offscreen = true;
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
    for (int i = 0; i < 2; ++i) window.frame(scene.render());
    if (options.textFrames) *options.textFrames = window.textFrames();
    return window.writePng(png);
}

}  // namespace velto::ui::screen
