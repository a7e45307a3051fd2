// The panel in a real window under Xvfb, with the pointer as a person moves it (XTEST): a row that slides
// under the resting pointer when the panel changes takes no click meant for the row that stood there.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Platform/foundation/Date.h"
#include "Platform/log/LogCapture.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "Platform/ui/screen/WindowHost.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"
#include "tests/support/display/XPointer.h"
#include "tests/support/display/XvfbServer.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using platform::Duration;

struct PanelPointer : test::ConnectModelFixture {
    void SetUp() override {
        const velto::test::XvfbServer& server = velto::test::sharedXvfb();
        if (!server.running()) GTEST_SKIP() << "No X server for drawing windows: " << server.problem();
        display_ = std::make_unique<velto::test::UseDisplay>(server);
        pointer_ = std::make_unique<velto::test::XPointer>(server.display());
        if (!pointer_->connected()) GTEST_SKIP() << "No XTEST on the test's X server";
    }
    void TearDown() override {
        pointer_.reset();
        display_.reset();
    }

    std::string stamp(double fromNow) { return platform::iso8601::writeMillis(clock.now() + Duration(fromNow)); }
    void state(const std::string& connection) {
        std::filesystem::create_directories(folder());
        std::ofstream(folder() / "state.json")
            << "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"" +
                   connection + "\",\"lastContact\":\"" + stamp(-12) + "\",\"running\":[],\"bots\":[],\"features\":[]}";
    }

    std::unique_ptr<velto::test::UseDisplay> display_;
    std::unique_ptr<velto::test::XPointer> pointer_;
};

// Where a text's middle lies, in points from the bottom of the panel drawn offscreen at its fitted height,
// and that height; and the colour (0xRRGGBB) of its row's far end, plain and under the pointer.
struct FromBottom {
    float x = 0, up = 0;
    int height = 0;
    int endX = 0;
    std::uint32_t plain = 0, hovered = 0;
};
std::optional<FromBottom> fromBottom(ConnectScenes& scenes, const std::string& text) {
    ui::Scene scene([&scenes] { return scenes.panel(); });
    auto opened = ui::screen::Window::open(ui::screen::WindowOptions{.width = ConnectScenes::panelWidth, .height = 200, .visible = false,
                                                                     .offscreen = true});
    if (!opened.ok()) return std::nullopt;
    ui::screen::Window& w = **opened;
    for (int i = 0; i < 12; ++i) {
        const auto seen = scene.store().changes();
        w.frame(scene.render());
        w.runActions();
        if (scene.store().changes() == seen) break;
    }
    const int height = static_cast<int>(std::ceil(w.measure(scene.render()).h));
    w.resize(ConnectScenes::panelWidth, height);
    w.frame(scene.render());
    std::optional<FromBottom> out;
    for (const auto& f : w.textFrames())
        if (f.text == text) out = FromBottom{f.frame.x + 4, static_cast<float>(height) - (f.frame.y + f.frame.h / 2), height};
    if (!out) return out;
    const int y = static_cast<int>(static_cast<float>(height) - out->up);
    out->endX = ConnectScenes::panelWidth - 24;
    auto colour = [&] {
        const ui::Pixels p = w.capture();
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(out->endX)) * 4;
        return static_cast<std::uint32_t>(p.rgba[at]) << 16 | static_cast<std::uint32_t>(p.rgba[at + 1]) << 8 | p.rgba[at + 2];
    };
    out->plain = colour();
    w.input().pointerMoved(out->x, static_cast<float>(y));
    w.frame(scene.render());
    out->hovered = colour();
    return out;
}

// "Open Velto" goes when the hub starts connecting, and "Quit" slides up to where the pointer rests on
// "Check for updates…": a click at once is not a quit. Aimed at once the pointer moves onto it, a click is.
TEST_F(PanelPointer, QuitSlidUnderThePointerTakesNoClickMeantForTheRowThatStoodThere) {
    std::ofstream((std::filesystem::create_directories(folder()), folder() / "app.json")) << "{\"welcomed\":true}";
    state("connected");
    make();
    ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).hub.has_value(); }));
    ConnectScenes scenes(*model, ImageBook::shared());
    const auto check = fromBottom(scenes, "Check for updates…");
    ASSERT_TRUE(check);

    ui::screen::WindowHost host(loop, clock);
    std::atomic<int> quits{0};
    std::atomic<std::int64_t> windowId{0};
    scenes.quit = [&quits] { ++quits; };
    scenes.redraw = [&host] { host.setNeedsDraw(); };
    model->onChange([&host] { host.setNeedsDraw(); });
    ui::screen::HostedScene panel;
    panel.id = "panel";
    panel.title = [&scenes] { return scenes.panelTitle(); };
    panel.width = ConnectScenes::panelWidth;
    panel.root = [&scenes] { return scenes.panel(); };
    panel.shown = [&](const std::shared_ptr<platform::DesktopWindow>& w) { windowId = w->number(); };
    host.add(panel);
    ASSERT_TRUE(host.open("panel")) << host.problem().value_or("");

    platform::LogCapture log;
    std::atomic<bool> slid{false}, aimed{false};
    std::atomic<int> quitsAtOnce{-1};
    std::thread person([&] {
        // What the screen showed when it last looked: a later look may catch the next frame.
        auto waitFor = [](const std::function<bool()>& done) {
            const auto until = std::chrono::steady_clock::now() + 30s;
            for (;;) {
                if (done()) return true;
                if (std::chrono::steady_clock::now() >= until) return false;
                std::this_thread::sleep_for(10ms);
            }
        };
        auto window = [&]() -> std::optional<velto::test::ShownWindow> {
            velto::test::XPointer x(velto::test::sharedXvfb().display());
            for (const auto& w : x.shown())
                if (static_cast<std::int64_t>(w.id) == windowId.load()) return w;
            return std::nullopt;
        };
        // The colour at a point of the window, once it shows.
        auto colourAt = [&](int px, int py) -> std::optional<std::uint32_t> {
            auto w = window();
            velto::test::XPointer x(velto::test::sharedXvfb().display());
            const auto p = w ? x.pixels(*w) : std::vector<std::uint32_t>{};
            if (!w || p.size() != static_cast<std::size_t>(w->width) * static_cast<std::size_t>(w->height) || py >= w->height) return std::nullopt;
            return p[static_cast<std::size_t>(py) * static_cast<std::size_t>(w->width) + static_cast<std::size_t>(px)] & 0xFFFFFF;
        };
        std::optional<velto::test::ShownWindow> shown;
        waitFor([&] { return (shown = window()) && shown->height == check->height; });
        if (shown && shown->height == check->height) {
            const int x = static_cast<int>(check->x), y = static_cast<int>(static_cast<float>(check->height) - check->up);
            velto::test::XPointer move(velto::test::sharedXvfb().display());
            // Up to the label first (an earlier test may have left the pointer where this one aims), then
            // onto "Check for updates…": its row lights up once the window has taken the move.
            move.move(*shown, x, 8);
            waitFor([&] { return colourAt(check->endX, y) == check->plain; });
            move.move(*shown, x, y);
            aimed = waitFor([&] { return colourAt(check->endX, y) == check->hovered; });
            // The hub starts connecting: "Open Velto" goes, the window fits what is left, and "Quit" lies
            // under the pointer.
            state("connecting");
            loop.post([&] { model->lookSoon(); });
            slid = waitFor([&] { return (shown = window()) && shown->height < check->height; });
            velto::test::XPointer person(velto::test::sharedXvfb().display());
            person.click(*shown, x, y);
            // Away to the label, and "Quit" goes dark: the window has taken the click before it.
            person.move(*shown, x, 8);
            waitFor([&] { return colourAt(check->endX, y) == check->plain; });
            quitsAtOnce = quits.load();
            // Moved back onto "Quit", the person aims at it, and a click quits.
            person.move(*shown, x, y);
            waitFor([&] { return colourAt(check->endX, y) == check->hovered; });
            person.click(*shown, x, y);
            waitFor([&] { return quits.load() > 0; });
            // Until the loop has handled what was queued before, and what that queued.
            std::atomic<bool> settled{false};
            loop.post([&] { loop.post([&] { settled = true; }); });
            waitFor([&] { return settled.load(); });
        }
        loop.post([&] { host.stop(); });
    });
    host.run();
    person.join();
    ASSERT_TRUE(aimed) << "the window never showed the pointer on \"Check for updates…\"";
    ASSERT_TRUE(slid) << "the panel never lost \"Open Velto\"";
    EXPECT_EQ(quitsAtOnce.load(), 0) << "the click at once quit";
    EXPECT_EQ(quits.load(), 1) << "the aimed click didn't quit";
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Quit from the panel."}));
}

}  // namespace
}  // namespace velto::connect
