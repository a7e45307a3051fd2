// The menu-bar panel drawn with no display from a central model over a temp connect folder: online with its
// providers and "More" open, waiting with a pairing code, and the first run's pair and launch steps.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "VeltoConnect/app/ConnectPanel.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/look/FoldBlock.h"
#include "VeltoConnect/providers/ProviderLogo.h"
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
                host.joinCode = [] { return ui::Text("Type the code Velto shows for this Mac."); };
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
    draw("connect-panel-online.png");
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
    draw("connect-first-run-pair.png");
    model->setFirstRun(FirstRunStep::launch);
    model->setLaunch(LaunchAtLogin::on);
    draw("connect-first-run-launch.png");
}

}  // namespace
}  // namespace velto::connect
