// The menu-bar panel drawn with no display from a central model over a temp connect folder: online with its
// providers and "More" open, waiting with a pairing code, and the first run's pair and launch steps.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/foundation/Date.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "VeltoConnect/app/ConnectPanel.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/look/FoldBlock.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "VeltoKit/updater/UpdateRecords.h"
#include "tests/fakes/FakeHub.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using platform::Duration;

struct Pictures : test::ConnectModelFixture {
    std::string stamp(double fromNow) { return platform::iso8601::writeMillis(clock.now() + Duration(fromNow)); }

    void write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(folder());
        std::ofstream(folder() / name) << text;
    }

    std::string bot(const std::string& id, const std::string& name, const std::string& signedIn) {
        return "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"proof\":\"" + (signedIn == "yes" ? "yes" : "no") +
               "\",\"installed\":\"yes\",\"signedIn\":\"" + signedIn + "\",\"own\":{\"state\":\"ready\"}}";
    }

    // Draws the panel, by default with stand-ins for the parts other windows place; gives the tree drawn.
    ui::Node draw(const std::string& file, std::function<ui::Node()> root = {}) {
        if (!root)
            root = [this] {
                PanelHost host;
                host.now = clock.now();
                host.joinCode = [] { return ui::Text("Type the code Velto shows for this computer."); };
                host.version = "2026.11.8.0";
                return ui::view(ConnectPanel{model.get(), host});
            };
        ui::Scene scene(root);
        scene.environment().set(openAllFoldsOverride, std::optional<bool>(true));
        // Tall enough to show everything in one picture.
        scene.environment().set(tallPanelOverride, std::optional<bool>(true));
        auto png = velto::test::binaryDir() / file;
        std::filesystem::remove(png);
        auto written = ui::screen::writeSnapshot(scene, png, ui::screen::SnapshotOptions{.width = 320, .scale = 2});
        EXPECT_TRUE(written.ok()) << written.error().message;
        EXPECT_EQ(velto::test::readWholeFile(png).substr(1, 3), "PNG");
        return scene.render();
    }

    // Draws the panel and checks that it shows each of `texts`.
    void drawShowing(const std::string& file, const std::vector<std::string>& texts) {
        const ui::Node tree = draw(file);
        if (IsSkipped()) return;
        for (const auto& text : texts) EXPECT_TRUE(ui::hasText(tree, text)) << file << ": " << text << "\n" << ui::dump(tree);
    }
};

TEST_F(Pictures, TheOnlinePanelWithItsProvidersAndMoreOpen) {
    write("state.json", "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\","
                        "\"connection\":\"connected\",\"lastContact\":\"" + stamp(-12) + "\",\"running\":[{\"bot\":\"claude\",\"name\":\"Claude\"}],"
                        "\"bots\":[" + bot("claude", "Claude", "yes") + "," + bot("codex", "Codex", "yes") + "," + bot("hermes", "Hermes", "no") +
                        "],\"features\":[{\"id\":\"files\",\"name\":\"Files\",\"proof\":\"yes\"},{\"id\":\"screen\",\"name\":\"Screen\",\"proof\":\"unknown\"}],"
                        "\"lastError\":{\"at\":\"" + stamp(-600) + "\",\"text\":\"ETIMEDOUT\"}}");
    write("usage.json", "{\"accounts\":[{\"bot\":\"claude\",\"limits\":[{\"id\":\"five_hour\",\"label\":\"5 hours\",\"usedPercent\":38,\"resetsAt\":\"" +
                            stamp(5000) + "\"},{\"id\":\"seven_day\",\"label\":\"7 days\",\"usedPercent\":81,\"resetsAt\":\"" + stamp(300000) +
                            "\"}],\"readAt\":\"" + stamp(-60) + "\"}]}");
    make();
    model->updates().setShowSettings(true);
    drawShowing("connect-panel-online.png",
                {"Studio Mac", "2 of 3 signed in", "Working now: Claude", "Velto's copy needs sign-in", "Sign in",
                 "Last trouble", "Velto on this computer didn't answer in time.", "10m ago", "This computer shares",
                 "Files", "Screen", "Plan limits", "Velto Connect version 2026.11.8.0"});
}

TEST_F(Pictures, TheWaitingPanelWithAPairingCode) {
    write("state.json", "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"pairing\",\"running\":[],\"bots\":[],\"features\":[],"
                        "\"pairing\":{\"code\":\"482913\",\"expiresAt\":\"" + stamp(245) + "\"}}");
    write("app.json", "{\"welcomed\":true,\"firstRunBegan\":true}");
    make();
    ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).code.has_value(); }));
    // Past the first run, as the application's window shows it.
    model->setFirstRun(std::nullopt);
    ConnectScenes scenes(*model, ImageBook::shared());
    const ui::Node tree = draw("connect-panel-waiting.png", [&] { return scenes.panel(); });
    if (IsSkipped()) return;
    EXPECT_TRUE(ui::hasText(tree, "482913")) << ui::dump(tree);
    EXPECT_NE(ui::findButton(tree, "Copy pairing code"), nullptr);
}

TEST_F(Pictures, TheFirstRunsPairAndLaunchSteps) {
    write("state.json", "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"pairing\",\"running\":[],\"bots\":[],\"features\":[],"
                        "\"pairing\":{\"code\":\"482913\",\"expiresAt\":\"" + stamp(245) + "\"}}");
    make();
    model->setFirstRun(FirstRunStep::pair);
    drawShowing("connect-first-run-pair.png", {"Studio Mac", "Add to your Velto", "482913", "Continue without adding"});
    model->setFirstRun(FirstRunStep::launch);
    model->setLaunch(LaunchAtLogin::on);
    drawShowing("connect-first-run-launch.png", {"Launch at login", "Keep it in the tray after a restart", "Done"});
}

// A panel at its cap, drawn as its window draws it: frames until the measured heights settle, then the window
// fitted to the tree.
struct ShownPanel {
    ui::Scene& scene;
    std::unique_ptr<ui::screen::Window> window;

    explicit ShownPanel(ui::Scene& s) : scene(s) {
        auto opened = ui::screen::Window::open(
            ui::screen::WindowOptions{.width = 320, .height = 200, .scale = 2, .visible = false, .offscreen = true});
        EXPECT_TRUE(opened.ok());
        window = std::move(opened).value();
        settle();
    }
    void settle() {
        for (int i = 0; i < 12; ++i) {
            const auto seen = scene.store().changes();
            window->frame(scene.render());
            window->runActions();
            if (scene.store().changes() == seen) break;
        }
        window->resize(320, static_cast<int>(std::ceil(window->measure(scene.render()).h)));
        window->frame(scene.render());
    }
    const ui::screen::TextFrame* frame(const std::string& text) const {
        for (const auto& f : window->textFrames())
            if (f.text == text) return &f;
        return nullptr;
    }
    // The part of the window the panel's scroll area shows.
    ui::screen::Rect area() const {
        const auto& areas = window->painter().scrollAreas();
        return areas.empty() ? ui::screen::Rect{} : areas.front().second;
    }
    // Whole in the scroll area.
    bool seen(const std::string& text) const {
        const auto* f = frame(text);
        const ui::screen::Rect a = area();
        return f && f->frame.y >= a.y - 0.5f && f->frame.y + f->frame.h <= a.y + a.h + 0.5f;
    }
    // Texts the scroll area shows only in part, across its top or bottom edge.
    std::vector<std::string> cut() const {
        std::vector<std::string> out;
        const ui::screen::Rect a = area();
        for (const auto& f : window->textFrames()) {
            const float y0 = f.frame.y, y1 = f.frame.y + f.frame.h;
            if (y0 < a.y + a.h - 0.5f && y1 > a.y + 0.5f && (y0 < a.y - 0.5f || y1 > a.y + a.h + 0.5f)) out.push_back(f.text);
        }
        return out;
    }
    void key(ui::screen::Key k) {
        window->input().key(k);
        window->runActions();
        settle();
    }
    void click(const std::string& text) {
        const auto* f = frame(text);
        ASSERT_TRUE(f) << text;
        window->input().buttonDown(f->frame.x + 2, f->frame.y + f->frame.h / 2);
        window->input().buttonUp(f->frame.x + 2, f->frame.y + f->frame.h / 2);
        window->runActions();
        settle();
    }
};

// An online computer with three providers, one not signed in, shares, a trouble and plan limits: more than a
// panel at its cap shows.
struct FullPanel : Pictures {
    void SetUp() override {
        write("state.json", "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\","
                            "\"connection\":\"connected\",\"lastContact\":\"" + stamp(-12) + "\",\"running\":[],"
                            "\"bots\":[" + bot("claude", "Claude", "yes") + "," + bot("codex", "Codex", "yes") + "," + bot("hermes", "Hermes", "no") +
                            "],\"features\":[{\"id\":\"files\",\"name\":\"Files\",\"proof\":\"yes\"},{\"id\":\"screen\",\"name\":\"Screen\",\"proof\":\"yes\"}],"
                            "\"lastError\":{\"at\":\"" + stamp(-600) + "\",\"text\":\"The hub couldn't reach the internet for a while.\"}}");
        write("usage.json", "{\"accounts\":[{\"bot\":\"claude\",\"limits\":[{\"id\":\"five_hour\",\"label\":\"5 hours\",\"usedPercent\":38,\"resetsAt\":\"" +
                                stamp(5000) + "\"},{\"id\":\"seven_day\",\"label\":\"7 days\",\"usedPercent\":81,\"resetsAt\":\"" + stamp(300000) +
                                "\"}],\"readAt\":\"" + stamp(-60) + "\"}]}");
        make();
    }
    ui::Scene scene{[this] {
        PanelHost host;
        host.now = clock.now();
        host.version = "2026.11.8.0";
        return ui::view(ConnectPanel{model.get(), host});
    }};
};

TEST_F(FullPanel, MoreOpenedInAPanelAtItsCapShowsWhatItOpened) {
    ShownPanel panel(scene);
    // Hermes isn't signed in, so the providers start open and "More" sits low in the 420-point area.
    ASSERT_TRUE(panel.seen("More"));
    const std::string last = "No update address is set, so Velto won't check for updates.";
    ASSERT_TRUE(panel.frame("Hermes"));
    panel.click("More");
    EXPECT_TRUE(panel.seen("More"));
    for (const std::string& text : {std::string("Last trouble"), std::string("Plan limits"), last}) EXPECT_TRUE(panel.seen(text)) << text;
    EXPECT_EQ(panel.cut(), std::vector<std::string>{});
    panel.window->input().pointerLeft();
    panel.window->frame(scene.render());
    auto written = panel.window->writePng(velto::test::binaryDir() / "connect-panel-more-at-cap.png");
    EXPECT_TRUE(written.ok());
}

TEST_F(FullPanel, TabReachesEveryControlOfAPanelAtItsCapAndShowsItsRowWhole) {
    ShownPanel panel(scene);
    panel.click("More");
    ASSERT_TRUE(panel.seen("More"));
    ASSERT_FALSE(panel.seen("Providers")) << "the opened fold left the top of the area in view";
    // From nothing, Tab goes to the first control, the providers' fold row, out of view until then.
    panel.key(ui::screen::Key::tab);
    EXPECT_TRUE(panel.seen("Providers"));
    const std::optional<std::string> first = panel.window->painter().keyFocus();
    ASSERT_TRUE(first);
    // Round every control and back to the first, each one's row brought in whole, nothing cut at the edges.
    std::vector<std::string> visited{*first};
    for (int i = 0; i < 60; ++i) {
        panel.key(ui::screen::Key::tab);
        const auto at = panel.window->painter().keyFocus();
        ASSERT_TRUE(at);
        EXPECT_EQ(panel.cut(), std::vector<std::string>{}) << *at;
        if (*at == *first) break;
        visited.push_back(*at);
    }
    ASSERT_EQ(panel.window->painter().keyFocus(), first) << "Tab never came round";
    // The shares' switches and the update settings' button lie inside "More", below the first view.
    EXPECT_GE(visited.size(), 10u) << ::testing::PrintToString(visited);
    // And back: Shift-Tab from the first control reaches the footer's "Quit", then the controls above it.
    panel.key(ui::screen::Key::backTab);
    EXPECT_EQ(panel.window->painter().keyFocus(), visited.back());
    panel.key(ui::screen::Key::backTab);
    EXPECT_EQ(panel.window->painter().keyFocus(), visited[visited.size() - 2]);
    EXPECT_EQ(panel.cut(), std::vector<std::string>{});
}

// The update settings open under "More" at the bottom of a full area: what they hold comes into view.
TEST_F(FullPanel, UpdateSettingsOpenedAtTheBottomComeIntoView) {
    ShownPanel panel(scene);
    panel.click("More");
    const std::string last = "No update address is set, so Velto won't check for updates.";
    ASSERT_TRUE(panel.seen(last));
    panel.click("Settings");
    for (const std::string& text : {std::string("Update address"), std::string("Where releases are published. Empty turns update checks off."),
                                    std::string("Not checked yet")})
        EXPECT_TRUE(panel.seen(text)) << text;
    EXPECT_EQ(panel.cut(), std::vector<std::string>{});
    panel.window->input().pointerLeft();
    panel.window->frame(scene.render());
    auto written = panel.window->writePng(velto::test::binaryDir() / "connect-panel-update-settings-at-cap.png");
    EXPECT_TRUE(written.ok());
}

// An online computer whose update address, this computer's own test server, offers a newer release.
struct PanelWithARelease : Pictures {
    velto::test::FakeHub releases;
    void SetUp() override {
        write("state.json", "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\","
                            "\"connection\":\"connected\",\"lastContact\":\"" + stamp(-12) + "\",\"running\":[],"
                            "\"bots\":[" + bot("claude", "Claude", "yes") + "," + bot("codex", "Codex", "yes") + "],"
                            "\"features\":[{\"id\":\"files\",\"name\":\"Files\",\"proof\":\"yes\"}]}");
        releases.reply("GET", "/r/manifest.json", 200,
                       kit::writeManifest({1, "2026.11.9.0", "Faster start.", {}, {},
                                           {{"Velto-2026.11.9.0.tar.xz", "connect", std::string(64, '0'), 10}}}));
        environment["VELTO_BOT_DESKTOP"] = "1";
        environment["VELTO_TEST_UPDATES_URL"] = releases.address() + "/r/manifest.json";
        make();
        model->updates().updater().setAutoDownload(false);
    }
    ui::Scene scene{[this] {
        PanelHost host;
        host.now = clock.now();
        host.version = "2026.11.8.0";
        return ui::view(ConnectPanel{model.get(), host});
    }};
};

// "Check now" pressed at the bottom of an open "More": the update block stays under the pointer while its
// check runs and shows the offer it found there; the next time the panel shows, the offer is news above.
TEST_F(PanelWithARelease, CheckNowAtTheBottomOfMoreKeepsTheBlockUnderThePointer) {
    ShownPanel panel(scene);
    panel.click("More");
    panel.click("Settings");
    ASSERT_TRUE(panel.seen("Check now"));
    ASSERT_TRUE(panel.frame("Updates"));
    const float before = panel.frame("Updates")->frame.y;
    panel.click("Check now");
    ASSERT_TRUE(loop.runUntil([&] { return model->updates().updater().offer().has_value(); }, std::chrono::seconds(20)));
    for (int i = 0; i < 3; ++i) panel.settle();
    ASSERT_TRUE(panel.frame("Update available: 2026.11.9.0"));
    ASSERT_TRUE(panel.frame("Updates"));
    // The answer grows the block below its label; the block itself stays.
    EXPECT_NEAR(panel.frame("Updates")->frame.y, before, 1) << "the block moved away from the pointer";
    EXPECT_TRUE(panel.seen("Update available: 2026.11.9.0"));
    EXPECT_TRUE(panel.seen("Faster start."));
    EXPECT_TRUE(panel.seen("Check now"));
    panel.window->input().pointerLeft();
    panel.window->frame(scene.render());
    EXPECT_TRUE(panel.window->writePng(velto::test::binaryDir() / "connect-panel-check-now-answer.png").ok());

    model->panelAppeared();
    for (int i = 0; i < 3; ++i) panel.settle();
    const auto* offer = panel.frame("Update available: 2026.11.9.0");
    const auto* more = panel.frame("More");
    ASSERT_TRUE(offer && more);
    EXPECT_LT(offer->frame.y, more->frame.y) << "the offer is news, above \"More\"";
    panel.window->frame(scene.render());
    EXPECT_TRUE(panel.window->writePng(velto::test::binaryDir() / "connect-panel-check-now-next-time.png").ok());
}

}  // namespace
}  // namespace velto::connect
