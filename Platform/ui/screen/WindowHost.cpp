#include "Platform/ui/screen/WindowHost.h"

#include <unistd.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <asio/posix/stream_descriptor.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "Platform/ui/screen/X11Present.h"

namespace velto::ui::screen {

namespace {

// Layout settles within a few frames: measured heights come back through view state.
constexpr int settleFrames = 8;
// Without a display connection to wait on, events are fetched this often while a window is open.
constexpr platform::Duration pollWithoutConnection{0.05};
// A window manager that takes the screen over while a window asks to be shown may miss the ask: a window
// that hasn't shown yet asks again this often, for a while.
constexpr platform::Duration showAgainEvery{0.5};
constexpr int showAgainTimes = 20;

}  // namespace

std::optional<int> displayConnection() { return x11Connection(); }

struct WindowHost::Open {
    std::unique_ptr<Window> window;
    std::unique_ptr<Scene> scene;
    bool told = false;
    // The scene's state changes as of its last drawing: a view's own state may change from the loop
    // (an answer that came back, a timer), with no input and no model to say so.
    std::uint64_t drawnChanges = 0;
    // Where the window was put last.
    std::optional<std::pair<int, int>> origin;
    // Asked to show, and whether it has shown since; how many times it was asked again.
    bool raised = false;
    bool seenShown = false;
    int askedAgain = 0;
    // Waits for the clipboard's answer to a paste, on a copy of its connection, and for its limit.
    std::unique_ptr<asio::posix::stream_descriptor> pasteAnswer;
    platform::TimerHandle pasteLimit;
    std::optional<int> pasteFor;
};

struct WindowHost::Placed final : platform::DesktopWindow {
    bool visible() const override { return window && window->visible(); }
    std::int64_t number() const override { return window ? window->number() : 0; }
    void setAlpha(double alpha) override {
        if (window) window->setOpacity(static_cast<float>(alpha));
    }
    void setIgnoresMouse(bool ignores) override {
        if (window) window->setIgnoresMouse(ignores);
    }
    // The scene's window while it is open.
    Window* window = nullptr;
};

struct WindowHost::Display {
    explicit Display(asio::io_context& context, int fd) : readable(context, fd) {}
    asio::posix::stream_descriptor readable;
    bool armed = false;
};

WindowHost::WindowHost(platform::MainLoop& loop, platform::Clock& clock)
    : loop_(loop), clock_(clock) {}

WindowHost::~WindowHost() {
    weak_.invalidate();
    for (auto& [id, placed] : placed_) placed->window = nullptr;
    tick_.cancel();
    tip_.cancel();
    showAgain_.cancel();
    display_.reset();
    open_.clear();
}

void WindowHost::add(HostedScene scene) {
    std::string id = scene.id;
    scenes_[id] = std::move(scene);
}

bool WindowHost::open(const std::string& id) {
    if (auto it = open_.find(id); it != open_.end()) {
        if (!it->second->window->gone()) {
            it->second->window->raise();
            dirty_ = true;
            return true;
        }
        // Another program destroyed it: a new one stands in.
        close(id);
    }
    auto scene = scenes_.find(id);
    if (scene == scenes_.end()) {
        problem_ = "There is no window called " + id + ".";
        return false;
    }
    const HostedScene& s = scene->second;
    WindowOptions options;
    options.title = s.title ? s.title() : id;
    options.width = s.width;
    options.height = 200;
    options.decorated = !s.undecorated;
    options.floating = s.undecorated;
    options.hanging = s.undecorated;
    options.icon = icon_;
    options.scale = scale_;
    // Shown once its content has its size (and a placed one its place): a window manager centres a
    // window on the size it maps at, and never first where the window system put it.
    options.visible = false;
    options.now = [&clock = clock_] { return clock.uptime().count(); };
    auto made = Window::open(options);
    if (!made) {
        problem_ = made.error().message;
        return false;
    }
    auto open = std::make_shared<Open>();
    open->window = std::move(made).value();
    open->window->onEvent = [this] { dirty_ = true; };
    open->window->onBecameActive = s.becameActive;
    if (s.closesWhenInactive) {
        // Closed after the event is handled: the window is still inside its callback. `before` is told
        // first, while the window is still open.
        auto closeLater = [this, id](std::function<void()> before) {
            return [this, id, before] {
                loop_.post([weak = weak_.weak(), id, before] {
                    auto self = weak;
                    if (!self || !self->isOpen(id)) return;
                    if (before) before();
                    self->close(id);
                });
            };
        };
        // Only a focus the window no longer holds: with the focus on the root, or on the pointer's window,
        // the server also tells a window the pointer is in that it loses the focus as the focus comes to
        // it, or as the pointer goes.
        auto lost = closeLater({});
        open->window->onLostFocus = [this, id, lost] {
            loop_.post([weak = weak_.weak(), id, lost] {
                auto self = weak;
                if (!self) return;
                auto it = self->open_.find(id);
                if (it == self->open_.end() || x11HoldsFocus(it->second->window->number())) return;
                lost();
            });
        };
        // As a menu-bar panel does, it also goes with an Escape that nothing inside it takes.
        open->window->onEscape = closeLater(s.escaped);
    }
    open->scene = std::make_unique<Scene>(s.root, s.environment);
    std::shared_ptr<Placed>& placed = placed_[id];
    if (!placed) placed = std::make_shared<Placed>();
    placed->window = open->window.get();
    std::shared_ptr<Open> held = open;
    open_[id] = std::move(open);
    dirty_ = true;
    if (s.shown) s.shown(placed);
    // Its first layout gives it its size and shows it, before the caller goes on.
    draw(id, *held);
    armDisplay();
    armTick();
    armShowAgain();
    return true;
}

void WindowHost::close(const std::string& id) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    // A window closed by an action inside its own frame goes when that drawing lets go of it.
    open_.erase(it);
    if (auto placed = placed_.find(id); placed != placed_.end()) placed->second->window = nullptr;
    if (auto scene = scenes_.find(id); scene != scenes_.end() && scene->second.closed) scene->second.closed();
    dirty_ = true;
}

bool WindowHost::isOpen(const std::string& id) const { return open_.count(id) != 0; }

std::vector<std::string> WindowHost::openWindows() const {
    std::vector<std::string> out;
    for (const auto& [id, open] : open_) out.push_back(id);
    return out;
}

void WindowHost::redrawEvery(platform::Duration every) {
    tickEvery_ = every;
    armTick();
}

void WindowHost::armTick() {
    if (!tickEvery_ || open_.empty() || tick_.holds()) return;
    tick_ = clock_.after(*tickEvery_, [weak = weak_.weak()] {
        auto self = weak;
        if (!self) return;
        WindowHost& host = *self;
        host.tick_.release();
        host.dirty_ = true;
        host.armTick();
    });
}

void WindowHost::armTip() {
    std::optional<double> due;
    for (const auto& [id, open] : open_)
        if (auto at = open->window->painter().tipDue(); at && (!due || *at < *due)) due = at;
    if (due == tipAt_ && (tip_.holds() || !due)) return;
    tip_.cancel();
    tipAt_ = due;
    if (!due) return;
    tip_ = clock_.after(platform::Duration(std::max(0.0, *due - clock_.uptime().count())), [weak = weak_.weak()] {
        auto self = weak;
        if (!self) return;
        self->tip_.release();
        self->tipAt_.reset();
        self->dirty_ = true;
    });
}

void WindowHost::armShowAgain() {
    if (showAgain_.holds()) return;
    bool waiting = false;
    for (const auto& [id, open] : open_) waiting = waiting || (open->raised && !open->seenShown && open->askedAgain < showAgainTimes);
    if (!waiting) return;
    showAgain_ = clock_.after(showAgainEvery, [weak = weak_.weak()] {
        auto self = weak;
        if (!self) return;
        WindowHost& host = *self;
        host.showAgain_.release();
        for (const auto& [id, open] : host.open_) {
            if (!open->raised || open->seenShown || open->askedAgain >= showAgainTimes) continue;
            if (open->window->visible()) {
                open->seenShown = true;
            } else {
                ++open->askedAgain;
                open->window->raise();
            }
        }
        host.armShowAgain();
    });
}

void WindowHost::armDisplay() {
    if (open_.empty()) return;
    if (!display_) {
        auto fd = displayConnection();
        int watched = fd ? ::dup(*fd) : -1;
        if (watched < 0) {
            // No connection to wait on: look for events on a short timer while windows are open.
            if (displayWaiting_) return;
            auto timer = std::make_shared<platform::TimerHandle>();
            *timer = clock_.after(pollWithoutConnection, [weak = weak_.weak(), timer] {
                if (weak) weak->displayWaiting_ = true;
            });
            timer->release();
            return;
        }
        display_ = std::make_unique<Display>(loop_.context(), watched);
    }
    if (display_->armed) return;
    display_->armed = true;
    display_->readable.async_wait(asio::posix::stream_descriptor::wait_read,
                                  [weak = weak_.weak()](std::error_code ec) {
                                      auto self = weak;
                                      if (!self || ec) return;
                                      self->display_->armed = false;
                                      self->displayWaiting_ = true;
                                  });
}

void WindowHost::armPaste() {
    for (const auto& [id, open] : open_) {
        Window& window = *open->window;
        const std::optional<int> fd = window.pasteConnection();
        if (fd != open->pasteFor) {
            // Ended, or a new paste took the place of the one waited for.
            open->pasteAnswer.reset();
            open->pasteLimit.cancel();
            open->pasteFor = fd;
        }
        if (!fd) continue;
        if (!open->pasteLimit.holds()) {
            const double due = window.pasteDue().value_or(0);
            open->pasteLimit = clock_.after(platform::Duration(std::max(0.0, due - clock_.uptime().count())), [weak = weak_.weak(), id] {
                auto self = weak;
                if (!self) return;
                auto it = self->open_.find(id);
                if (it == self->open_.end()) return;
                it->second->pasteLimit.release();
                it->second->window->takePaste();
                self->dirty_ = true;
            });
        }
        if (open->pasteAnswer) continue;
        const int watched = ::dup(*fd);
        if (watched < 0) continue;
        open->pasteAnswer = std::make_unique<asio::posix::stream_descriptor>(loop_.context(), watched);
        open->pasteAnswer->async_wait(asio::posix::stream_descriptor::wait_read, [weak = weak_.weak(), id](std::error_code ec) {
            auto self = weak;
            if (!self || ec) return;
            auto it = self->open_.find(id);
            if (it == self->open_.end()) return;
            // A later paste has a connection of its own.
            it->second->pasteAnswer.reset();
            it->second->window->takePaste();
            self->dirty_ = true;
        });
    }
}

void WindowHost::runActions() {
    // What input asked for runs as it arrives, not with the next drawing.
    for (const auto& id : openWindows()) {
        auto it = open_.find(id);
        if (it == open_.end()) continue;
        std::shared_ptr<Open> held = it->second;
        if (held->window->runActions()) dirty_ = true;
    }
}

void WindowHost::closeAsked() {
    std::vector<std::string> asked;
    for (const auto& [id, open] : open_)
        if (open->window->closing()) asked.push_back(id);
    for (const auto& id : asked) close(id);
}

bool WindowHost::draw(const std::string& id, Open& open) {
    Window& window = *open.window;
    const HostedScene& scene = scenes_.at(id);
    if (scene.title) window.setTitle(scene.title());
    for (int i = 0; i < settleFrames; ++i) {
        const std::uint64_t seen = open.scene->store().changes();
        window.frame(open.scene->render());
        ++frames_;
        if (!isOpen(id)) return false;
        if (open.scene->store().changes() == seen) break;
    }
    const float most = std::min(1600.0f, workAreaHeight(scale_).value_or(1600.0f));
    const int height = static_cast<int>(std::clamp(std::ceil(window.measure(open.scene->render()).h), 1.0f, most));
    if (height != window.height()) {
        window.resize(window.width(), height);
        window.frame(open.scene->render());
        ++frames_;
        if (!isOpen(id)) return false;
    }
    if (scene.origin) {
        const float scale = 1 / window.pointsPerPixel();
        const auto origin = scene.origin(static_cast<int>(std::lround(static_cast<float>(window.width()) * scale)),
                                         static_cast<int>(std::lround(static_cast<float>(window.height()) * scale)));
        if (origin != open.origin) window.moveTo(origin.first, origin.second);
        open.origin = origin;
    }
    // Shown once fitted (and placed), and asked once: a window manager that is slow to map it is not
    // asked again with every frame.
    if (!open.raised) {
        open.raised = true;
        window.raise();
        armShowAgain();
    }
    open.drawnChanges = open.scene->store().changes();
    if (!open.told) {
        open.told = true;
        if (scene.appeared)
            loop_.post([weak = weak_.weak(), id] {
                auto self = weak;
                if (!self || !self->isOpen(id)) return;
                if (auto s = self->scenes_.find(id); s != self->scenes_.end() && s->second.appeared) s->second.appeared();
            });
    }
    return true;
}

void WindowHost::run() {
    running_ = true;
    asio::io_context& io = loop_.context();
    armDisplay();
    armTick();
    while (running_ && !io.stopped()) {
        // What the last turn's calls read off the connection (the windowing library's own poll flushes at
        // its end, and a key or click that came meanwhile is read then) is handled before the loop sleeps:
        // the connection would not wake it for that again.
        if (!dirty_ && !displayWaiting_ && !open_.empty() && x11EventsQueued()) displayWaiting_ = true;
        if (!dirty_ && !displayWaiting_) io.run_one();
        io.poll();
        if (!running_ || io.stopped()) break;
        if (displayWaiting_) {
            displayWaiting_ = false;
            keepXErrorsToTheirWindow();
            if (!open_.empty()) glfwPollEvents();
            armDisplay();
        }
        runActions();
        closeAsked();
        armPaste();
        for (const auto& [id, open] : open_)
            if (open->scene->store().changes() != open->drawnChanges) dirty_ = true;
        if (!dirty_) continue;
        // One drawing per turn of the loop, however many changes came in it.
        dirty_ = false;
        for (const auto& id : openWindows()) {
            auto it = open_.find(id);
            if (it == open_.end()) continue;
            // Held here: an action run inside a frame may close the window.
            std::shared_ptr<Open> held = it->second;
            if (draw(id, *held)) held->window->present();
        }
        armTip();
        armPaste();
        // Showing a frame may have read events off the connection, which then no longer wakes the loop.
        keepXErrorsToTheirWindow();
        if (!open_.empty()) glfwPollEvents();
        runActions();
    }
    running_ = false;
}

void WindowHost::stop() {
    running_ = false;
    loop_.post([] {});
}

platform::Result<Node> WindowHost::picture(const std::string& id, const std::filesystem::path& png) {
    auto it = open_.find(id);
    if (it == open_.end()) return platform::Error{"No window is open to picture."};
    std::shared_ptr<Open> held = it->second;
    Open& open = *held;
    if (!draw(id, open)) return platform::Error{"The window closed before it could be pictured."};
    Node tree = open.scene->render();
    open.window->frame(tree);
    ++frames_;
    auto written = open.window->writePng(png);
    if (!written) return written.error();
    return tree;
}

}  // namespace velto::ui::screen
