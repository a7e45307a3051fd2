// Real input under Xvfb: X events made by xdotool (through the XTEST extension, as a person's keyboard
// and pointer make them) reach a window and the window host as GLFW delivers them.

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <thread>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/ViewState.h"
#include "Platform/ui/screen/Window.h"
#include "Platform/ui/screen/WindowHost.h"
#include "tests/support/display/SilentClipboard.h"
#include "tests/support/display/XPointer.h"
#include "tests/support/display/XvfbServer.h"

namespace velto::ui::screen {
namespace {

using namespace std::chrono_literals;

constexpr const char* xdotool = "/usr/bin/xdotool";

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        const test::XvfbServer& server = test::sharedXvfb();
        if (!server.running()) GTEST_SKIP() << "No X server for drawing windows: " << server.problem();
        if (::access(xdotool, X_OK) != 0) GTEST_SKIP() << "xdotool isn't installed";
        display_ = std::make_unique<test::UseDisplay>(server);
    }
    void TearDown() override { display_.reset(); }
    std::unique_ptr<test::UseDisplay> display_;
};

// Runs xdotool with fixed arguments; the window id is a number this process got from the display.
int send(const std::string& arguments) { return std::system((std::string(xdotool) + " " + arguments + " >/dev/null 2>&1").c_str()); }

// Whether the window is mapped and viewable now: a window opens hidden and shows once it has its size,
// and a click sent before that lands on nothing.
bool viewable(std::int64_t id) {
    test::XPointer pointer(test::sharedXvfb().display());
    for (const test::ShownWindow& w : pointer.shown())
        if (static_cast<std::int64_t>(w.id) == id) return true;
    return false;
}

// Until `done` holds, looked at every 10 ms, or `limit` has passed; whether it holds.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    return done();
}

// Until the loop has handled what was queued before, and what that queued (at most `limit`).
bool settledOn(platform::MainLoop& loop, std::chrono::seconds limit) {
    std::atomic<bool> drawn{false};
    loop.post([&] { loop.post([&] { drawn = true; }); });
    return waitUntil([&] { return drawn.load(); }, limit);
}

TEST_F(WindowInput, AFieldIsTypedIntoEditedAndPastedIntoThroughRealKeys) {
    auto opened = Window::open(WindowOptions{.width = 300, .height = 60});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Window& w = **opened;
    std::string text;
    int submits = 0;
    auto tree = [&] {
        return VStack({TextField("Address", text, [&](const std::string& t) { text = t; }).onSubmit([&] { ++submits; })}).padding(10);
    };
    // Draws and takes events until `done` holds (a safety limit of a minute).
    auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            w.frame(tree());
            w.present();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(5ms);
        }
    };
    w.frame(tree());
    w.present();
    const std::string id = std::to_string(w.number());
    ASSERT_EQ(send("windowfocus --sync " + id), 0);
    ASSERT_EQ(send("mousemove --window " + id + " 150 21 click 1"), 0);
    ASSERT_TRUE(pumpUntil([&] { return w.painter().editing(); })) << "the click didn't give the field the focus";
    send("type --delay 1 'hello world'");
    ASSERT_TRUE(pumpUntil([&] { return text == "hello world"; })) << text;
    send("key --delay 1 Left BackSpace Home Delete shift+h End");
    EXPECT_TRUE(pumpUntil([&] { return text == "Hello word"; })) << text;
    // The clipboard holds text with control characters in it, one of them turning "more" round: only the
    // text and the tab go in.
    glfwSetClipboardString(nullptr, " and\x01 \u202Eerom\u202C\tend\x1b");
    send("key --delay 1 ctrl+v Return");
    EXPECT_TRUE(pumpUntil([&] { return submits == 1; }));
    EXPECT_EQ(text, "Hello word and erom\tend");
    EXPECT_EQ(submits, 1);
}

// The window's height in pixels as the X server has it; -1 when it can't be read.
int windowHeight(std::int64_t id) {
    std::string out = "/tmp/velto-geometry-" + std::to_string(::getpid());
    std::system((std::string(xdotool) + " getwindowgeometry --shell " + std::to_string(id) + " > " + out).c_str());
    std::FILE* f = std::fopen(out.c_str(), "r");
    int h = -1;
    char line[128];
    while (f && std::fgets(line, sizeof line, f))
        if (std::string(line).rfind("HEIGHT=", 0) == 0) h = std::atoi(line + 7);
    if (f) std::fclose(f);
    std::remove(out.c_str());
    return h;
}

TEST_F(WindowInput, TheHostHandlesAQuickClickAtOnceKeepsFoldsAndFitsItsHeight) {
    platform::MainLoop loop;
    platform::ManualClock clock(loop, platform::Date{800000000});
    WindowHost host(loop, clock);
    std::atomic<int> presses{0};
    std::atomic<std::int64_t> windowId{0};
    int changes = 0;
    // Whether the fold was open when the tree was built after the application's change; -1 before.
    std::atomic<int> openWhenRebuilt{-1};
    HostedScene scene;
    scene.id = "panel";
    scene.title = [] { return std::string("Panel"); };
    scene.width = 240;
    scene.root = [&] {
        return StatefulView("Folded", [&](ViewState& s) {
            bool open = s.get<bool>("open").value_or(false);
            if (changes > 0) openWhenRebuilt = open ? 1 : 0;
            return VStack({Fold(Text("More"), open, [s](bool v) { s.set("open", v); },
                                [] { return Text("Inside the fold").frame(Frame{.height = 120}); }),
                           Button("Press", [&] { ++presses; }), Text("Changes " + std::to_string(changes))})
                .spacing(8)
                .alignment(Align::leading)
                .padding(10);
        });
    };
    scene.shown = [&](const std::shared_ptr<platform::DesktopWindow>& w) { windowId = w->number(); };
    host.add(scene);
    ASSERT_TRUE(host.open("panel")) << host.problem().value_or("");

    auto height = [&] { return windowHeight(windowId.load()); };
    std::atomic<int> closedHeight{0}, openHeight{0}, keptHeight{0};
    std::atomic<int> pressesAfterClick{-1};
    std::thread person([&] {
        auto waitFor = [](const std::function<bool()>& done) { return waitUntil(done, 30s); };
        // Until the loop has handled what was queued before, and what that queued.
        auto settled = [&] { settledOn(loop, 30s); };
        // The window may show at a first size before it fits its closed content, far under 200 points.
        waitFor([&] { return windowId.load() != 0 && height() > 0 && height() < 200; });
        const std::string id = std::to_string(windowId.load());
        closedHeight = height();
        // Press and release back to back, well within a millisecond of each other. Nothing draws again
        // meanwhile, so a click that waited for a redraw would never count.
        send("mousemove --window " + id + " 40 45 mousedown 1 mouseup 1");
        waitFor([&] { return presses.load() > 0; });
        settled();
        pressesAfterClick = presses.load();
        send("mousemove --window " + id + " 30 18 mousedown 1 mouseup 1");
        waitFor([&] { return height() >= closedHeight.load() + 120; });
        openHeight = height();
        // The tree is rebuilt from a change the application reports: the fold stays open.
        loop.post([&] {
            ++changes;
            host.setNeedsDraw();
        });
        waitFor([&] { return openWhenRebuilt.load() != -1; });
        settled();
        keptHeight = height();
        loop.post([&] { host.stop(); });
    });
    host.run();
    person.join();
    EXPECT_EQ(pressesAfterClick.load(), 1) << "a quick click waited for a redraw";
    EXPECT_GT(closedHeight.load(), 0);
    EXPECT_GE(openHeight.load(), closedHeight.load() + 120) << "the window didn't grow with its content";
    EXPECT_EQ(openWhenRebuilt.load(), 1) << "the fold closed when the tree was rebuilt";
    EXPECT_EQ(keptHeight.load(), openHeight.load()) << "the fold closed when the tree was rebuilt";
}

// A view's own state set from the loop, with no input and no model telling the host (an answer that came
// back from another program): the window is drawn again and grows with what it now shows.
TEST_F(WindowInput, AViewsStateSetFromTheLoopIsDrawn) {
    platform::MainLoop loop;
    platform::ManualClock clock(loop, platform::Date{800000000});
    WindowHost host(loop, clock);
    std::atomic<std::int64_t> windowId{0};
    std::optional<ViewState> kept;
    HostedScene scene;
    scene.id = "later";
    scene.title = [] { return std::string("Later"); };
    scene.width = 240;
    scene.root = [&] {
        return StatefulView("Told", [&](ViewState& s) {
            kept.emplace(s);
            std::vector<Node> items{Text("Asked")};
            if (s.get<bool>("told").value_or(false)) items.push_back(Text("Told").frame(Frame{.height = 120}));
            return VStack(std::move(items)).padding(10);
        });
    };
    scene.shown = [&](const std::shared_ptr<platform::DesktopWindow>& w) { windowId = w->number(); };
    host.add(scene);
    ASSERT_TRUE(host.open("later")) << host.problem().value_or("");
    auto height = [&] { return windowHeight(windowId.load()); };
    std::atomic<int> before{0}, after{0};
    std::thread watcher([&] {
        // The window may show at a first size before it fits "Asked" alone, far under 100 points.
        for (int i = 0; i < 1500 && (windowId.load() == 0 || height() <= 0 || height() >= 100); ++i)
            std::this_thread::sleep_for(20ms);
        before = height();
        loop.post([&] {
            if (kept) kept->set("told", true);
        });
        for (int i = 0; i < 200 && after.load() < before.load() + 120; ++i) {
            std::this_thread::sleep_for(20ms);
            after = height();
        }
        loop.post([&] { host.stop(); });
    });
    host.run();
    watcher.join();
    EXPECT_GT(before.load(), 0);
    EXPECT_GE(after.load(), before.load() + 120) << "the change waited for input";
}

// A panel that closes when inactive goes with an Escape nothing inside it takes; an edited field, an open
// menu or a cancel button take the key first. An ordinary window keeps it.
TEST_F(WindowInput, EscapeClosesAPanelOnlyWhenNothingInsideTakesIt) {
    struct Case {
        const char* name;
        bool panel;
        bool cancelButton;
        // Clicked before Escape, as the window's pixels from its top left: a field, a menu or nothing.
        std::optional<std::pair<int, int>> click;
        // What the first Escape does; a second one always closes a panel.
        bool firstCloses;
    };
    const std::vector<Case> cases{
        {"nothing focused", true, false, std::nullopt, true},
        {"an edited field", true, false, std::pair{100, 18}, false},
        {"an open menu", true, false, std::pair{60, 48}, false},
        {"a cancel button", true, true, std::nullopt, false},
        {"an ordinary window", false, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MainLoop loop;
        platform::ManualClock clock(loop, platform::Date{800000000});
        WindowHost host(loop, clock);
        std::atomic<std::int64_t> windowId{0};
        std::atomic<bool> closed{false};
        std::atomic<int> cancels{0};
        HostedScene scene;
        scene.id = "panel";
        scene.title = [] { return std::string("Escape panel"); };
        scene.width = 240;
        scene.root = [&] {
            std::vector<Node> items{TextField("Address", "", [](const std::string&) {}),
                                    Picker("Check", {{"a", "Once a day"}, {"b", "Once a week"}}, "a", [](const std::string&) {})};
            if (c.cancelButton) items.push_back(Button("Cancel", [&] { ++cancels; }).keyboardShortcut(KeyShortcut::cancelAction));
            return VStack(std::move(items)).spacing(8).alignment(Align::leading).padding(8);
        };
        scene.shown = [&](const std::shared_ptr<platform::DesktopWindow>& w) { windowId = w->number(); };
        scene.closed = [&] { closed = true; };
        scene.undecorated = c.panel;
        scene.closesWhenInactive = c.panel;
        host.add(scene);
        // With no window manager the focus follows the pointer once the last case's window went: keep it
        // off the new one, which would lose that focus to the one it is given.
        send("mousemove 1270 1010");
        ASSERT_TRUE(host.open("panel")) << host.problem().value_or("");

        std::atomic<bool> goneAfterFirst{false}, goneAfterSecond{false};
        std::thread person([&] {
            auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds limit = 30s) { return waitUntil(done, limit); };
            waitFor([&] { return windowId.load() != 0 && viewable(windowId.load()); });
            const std::string id = std::to_string(windowId.load());
            send("windowfocus --sync " + id);
            if (c.click) send("mousemove --window " + id + " " + std::to_string(c.click->first) + " " + std::to_string(c.click->second) + " click 1");
            // Each key is sent once the host has drawn what the one before it did.
            auto settled = [&] { settledOn(loop, 30s); };
            settled();
            send("key Escape");
            // A panel that closes does so at once; one that stays is seen staying after the key was handled.
            if (c.firstCloses) waitFor([&] { return closed.load(); });
            else if (c.cancelButton) waitFor([&] { return cancels.load() > 0; });
            settled();
            goneAfterFirst = closed.load();
            if (!closed) {
                send("key Escape");
                if (c.cancelButton) waitFor([&] { return cancels.load() > 1; });
                else if (c.panel) waitFor([&] { return closed.load(); });
                settled();
                goneAfterSecond = closed.load();
            }
            loop.post([&] { host.stop(); });
        });
        host.run();
        person.join();
        EXPECT_EQ(goneAfterFirst.load(), c.firstCloses);
        if (!c.firstCloses) EXPECT_EQ(goneAfterSecond.load(), c.panel && !c.cancelButton);
        if (c.cancelButton) EXPECT_EQ(cancels.load(), 2);
    }
}

// Ctrl+V while the clipboard's owner never answers: the window keeps taking keys and clicks, the paste
// gives up once its bound has passed on the host's clock and leaves the field as it was, and a paste
// after the owner has gone works. In a window with no field in it, Ctrl+V asks no owner at all.
TEST_F(WindowInput, APasteFromAClipboardOwnerThatNeverAnswersHoldsNothingUp) {
    for (const bool field : {true, false}) {
        SCOPED_TRACE(field ? "in a field" : "in a window with no field");
        platform::MainLoop loop;
        platform::ManualClock clock(loop, platform::Date{800000000});
        WindowHost host(loop, clock);
        std::atomic<std::int64_t> windowId{0};
        std::atomic<int> presses{0};
        std::string text;
        std::atomic<bool> typed{false};
        HostedScene scene;
        scene.id = "paste";
        scene.title = [] { return std::string("Paste"); };
        scene.width = 240;
        scene.root = [&] {
            std::vector<Node> items;
            if (field) items.push_back(TextField("Code", text, [&](const std::string& t) {
                text = t;
                typed = true;
            }));
            items.push_back(Button("Press", [&] { ++presses; }).frame(Frame{.height = 30}));
            return VStack(std::move(items)).spacing(8).alignment(Align::leading).padding(8);
        };
        scene.shown = [&](const std::shared_ptr<platform::DesktopWindow>& w) { windowId = w->number(); };
        host.add(scene);
        send("mousemove 1270 1010");
        ASSERT_TRUE(host.open("paste")) << host.problem().value_or("");

        std::optional<test::SilentClipboard> owner;
        std::atomic<bool> ownerHeld{false}, answered{false}, keptAfterGivingUp{false}, pastedLater{false};
        std::string afterGivingUp;
        std::thread person([&] {
            auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds limit = 20s) { return waitUntil(done, limit); };
            // Until the loop has handled what was queued before, and what that queued.
            auto settled = [&] { return settledOn(loop, 5s); };
            waitFor([&] { return windowId.load() != 0 && viewable(windowId.load()); });
            const std::string id = std::to_string(windowId.load());
            send("windowfocus --sync " + id);
            if (field) {
                send("mousemove --window " + id + " 100 18 click 1");
                settled();
                send("type --delay 1 ab");
                waitFor([&] { std::atomic<bool> got{false}; loop.post([&] { got = text == "ab"; }); settled(); return got.load(); });
            }
            owner.emplace(velto::test::sharedXvfb().display());
            ownerHeld = owner->holds();
            send("key ctrl+v");
            // The loop still turns: a click is taken while the owner keeps silent. A key typed after Ctrl+V
            // waits to come after what it pastes.
            if (field) {
                // A click elsewhere would leave the field: the window draws what it is told to instead.
                send("type --delay 1 c");
                std::atomic<std::uint64_t> before{0};
                loop.post([&] {
                    before = host.frames();
                    host.setNeedsDraw();
                });
                answered = waitFor([&] { std::atomic<bool> got{false}; loop.post([&] { got = host.frames() > before.load() && text == "ab"; }); settled(); return got.load(); }, 5s);
            } else {
                send("mousemove --window " + id + " 40 23 click 1");
                answered = waitFor([&] { return presses.load() == 1; }, 5s);
            }
            // Past its bound the paste gives up, and the field is as it was. The manual clock runs what is
            // queued inside its advance, before the host's turn takes in the edit: waited for, not counted.
            loop.post([&] { clock.advance(platform::Duration(3)); });
            keptAfterGivingUp = waitFor([&] {
                std::atomic<bool> got{false};
                loop.post([&] {
                    afterGivingUp = text;
                    // The key typed meanwhile comes in after the paste gave up.
                    got = text == (field ? "abc" : "");
                });
                settled();
                return got.load();
            }, 5s);
            // The owner quits, another program copies a text, and a paste takes it.
            owner.reset();
            if (field) {
                std::atomic<bool> copied{false};
                loop.post([&] {
                    glfwSetClipboardString(nullptr, "d");
                    copied = true;
                });
                waitFor([&] { return copied.load(); });
                send("key ctrl+v");
                pastedLater = waitFor([&] { std::atomic<bool> got{false}; loop.post([&] { got = text == "abcd"; }); settled(); return got.load(); }, 5s);
            }
            loop.post([&] { host.stop(); });
        });
        host.run();
        person.join();
        ASSERT_TRUE(ownerHeld.load()) << "the silent owner couldn't take the clipboard";
        EXPECT_TRUE(answered.load()) << "the window stopped answering while the owner kept silent";
        EXPECT_TRUE(keptAfterGivingUp.load()) << afterGivingUp;
        if (field) EXPECT_TRUE(pastedLater.load()) << text;
    }
}

// Ctrl+V pressed again and again while the clipboard's owner keeps silent waits once: the presses that
// follow join the paste that waits, so the keys typed after them show once that one paste's bound has
// passed, not a bound later for each press. With an owner that answers, each press pastes, in order.
TEST_F(WindowInput, CtrlVPressedAgainWhileAPasteWaitsHoldsTheKeysForOneBoundOnly) {
    platform::MainLoop loop;
    platform::ManualClock clock(loop, platform::Date{800000000});
    WindowHost host(loop, clock);
    std::atomic<std::int64_t> windowId{0};
    std::string text;
    HostedScene scene;
    scene.id = "paste";
    scene.title = [] { return std::string("Pastes"); };
    scene.width = 240;
    scene.root = [&] { return VStack({TextField("Code", text, [&](const std::string& t) { text = t; })}).padding(8); };
    scene.shown = [&](const std::shared_ptr<platform::DesktopWindow>& w) { windowId = w->number(); };
    host.add(scene);
    send("mousemove 1270 1010");
    ASSERT_TRUE(host.open("paste")) << host.problem().value_or("");

    std::optional<test::SilentClipboard> owner;
    std::atomic<bool> ownerHeld{false}, heldWhileWaiting{false}, shownAfterOneBound{false}, pastedInOrder{false};
    std::string afterOneBound;
    std::thread person([&] {
        auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds limit = 20s) { return waitUntil(done, limit); };
        auto settled = [&] { return settledOn(loop, 5s); };
        auto textIs = [&](const std::string& want) {
            std::atomic<bool> got{false};
            loop.post([&] { got = text == want; });
            settled();
            return got.load();
        };
        // Until the window has drawn twice since: what the display had for it by now is taken in.
        auto drawnTwice = [&] {
            std::atomic<std::uint64_t> before{0};
            loop.post([&] {
                before = host.frames();
                host.setNeedsDraw();
            });
            settled();
            loop.post([&] { host.setNeedsDraw(); });
            return waitFor([&] { std::atomic<bool> got{false}; loop.post([&] { got = host.frames() >= before.load() + 2; }); settled(); return got.load(); }, 5s);
        };
        waitFor([&] { return windowId.load() != 0 && viewable(windowId.load()); });
        const std::string id = std::to_string(windowId.load());
        send("windowfocus --sync " + id);
        send("mousemove --window " + id + " 100 18 click 1");
        settled();
        send("type --delay 1 ab");
        waitFor([&] { return textIs("ab"); });
        owner.emplace(velto::test::sharedXvfb().display());
        ownerHeld = owner->holds();
        send("key --delay 1 ctrl+v ctrl+v ctrl+v ctrl+v ctrl+v");
        send("type --delay 1 xyz");
        drawnTwice();
        heldWhileWaiting = textIs("ab");
        // Just past one paste's bound, with no more time passing: the keys typed show.
        loop.post([&] { clock.advance(platform::Duration(Window::pasteLimit + 0.1)); });
        shownAfterOneBound = waitFor([&] { return textIs("abxyz"); }, 5s);
        loop.post([&] { afterOneBound = text; });
        settled();
        // An owner that answers: each press pastes its text, before what is typed after it.
        owner.reset();
        std::atomic<bool> copied{false};
        loop.post([&] {
            glfwSetClipboardString(nullptr, "d");
            copied = true;
        });
        waitFor([&] { return copied.load(); });
        send("key --delay 1 ctrl+v ctrl+v");
        send("type --delay 1 e");
        pastedInOrder = waitFor([&] { return textIs("abxyzdde"); }, 5s);
        loop.post([&] { host.stop(); });
    });
    host.run();
    person.join();
    ASSERT_TRUE(ownerHeld.load()) << "the silent owner couldn't take the clipboard";
    EXPECT_TRUE(heldWhileWaiting.load()) << "keys typed after Ctrl+V came before the paste ended";
    EXPECT_TRUE(shownAfterOneBound.load()) << afterOneBound;
    EXPECT_TRUE(pastedInOrder.load()) << text;
}

}  // namespace
}  // namespace velto::ui::screen
