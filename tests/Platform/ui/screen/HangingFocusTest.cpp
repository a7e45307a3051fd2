// A window that closes when it loses the focus, under Xvfb with no window manager: X tells the window the
// pointer is in that it loses the focus as the focus comes to it from the root, which is no loss.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/ViewState.h"
#include "Platform/ui/screen/WindowHost.h"
#include "tests/support/display/XPointer.h"
#include "tests/support/display/XvfbServer.h"

namespace velto::ui::screen {
namespace {

using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    return done();
}

// Until the loop has handled what was queued before, what that queued, and what that queued in turn.
bool settledOn(platform::MainLoop& loop) {
    std::atomic<bool> done{false};
    loop.post([&] { loop.post([&] { loop.post([&] { done = true; }); }); });
    return waitFor([&] { return done.load(); });
}

TEST(HangingFocus, AFocusThatComesToTheWindowUnderThePointerKeepsItOpenAndOneTakenElsewhereClosesIt) {
    const test::XvfbServer& server = test::sharedXvfb();
    if (!server.running()) GTEST_SKIP() << "No X server for drawing windows: " << server.problem();
    test::UseDisplay display(server);
    test::XPointer person(server.display());
    if (!person.connected()) GTEST_SKIP() << "No XTEST on the test's X server";

    platform::MainLoop loop;
    platform::ManualClock clock(loop, platform::Date{800000000});
    WindowHost host(loop, clock);
    std::atomic<std::int64_t> windowId{0};
    std::atomic<bool> closed{false};
    std::atomic<int> presses{0};
    HostedScene scene;
    scene.id = "hanging";
    scene.title = [] { return std::string("Hanging panel"); };
    scene.width = 240;
    scene.root = [&] { return VStack({Button("Press", [&] { ++presses; })}).padding(8); };
    scene.shown = [&](const std::shared_ptr<platform::DesktopWindow>& w) { windowId = w->number(); };
    scene.closed = [&] { closed = true; };
    scene.undecorated = true;
    scene.closesWhenInactive = true;
    host.add(scene);
    // The focus on the root, and the pointer in the middle of the screen, where the window opens: the
    // window takes the focus under the pointer from the root.
    ASSERT_TRUE(person.move(test::ShownWindow{}, 640, 512));
    ASSERT_TRUE(person.focusRoot());
    ASSERT_TRUE(host.open("hanging")) << host.problem().value_or("");

    std::atomic<bool> openAfterFocus{false}, closedAfterRoot{false};
    std::thread thread([&] {
        test::XPointer x(server.display());
        std::optional<test::ShownWindow> window;
        waitFor([&] {
            for (const auto& w : x.shown())
                if (static_cast<std::int64_t>(w.id) == windowId.load()) window = w;
            return window.has_value();
        });
        if (window) {
            waitFor([&] { return x.focus(*window); });
            // A press handled is a sign that what came before it on the connection was handled too.
            x.click(*window, 40, 20);
            waitFor([&] { return presses.load() > 0; });
            settledOn(loop);
            openAfterFocus = !closed.load();
            x.focusRoot();
            waitFor([&] { return closed.load(); });
            closedAfterRoot = closed.load();
        }
        loop.post([&] { host.stop(); });
    });
    host.run();
    thread.join();
    EXPECT_GT(presses.load(), 0) << "the window never took the press";
    EXPECT_TRUE(openAfterFocus.load()) << "the window closed as the focus came to it";
    EXPECT_TRUE(closedAfterRoot.load()) << "the focus went to the root and the window stayed";
}

}  // namespace
}  // namespace velto::ui::screen
