// Pictures of the welcome page and of a panel column with the set-up result, backup, go-back and join-code
// blocks, drawn with no display from models put in their states by fake set-up tools.

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "VeltoConnect/home/BackupBlock.h"
#include "VeltoConnect/home/JoinCodeBlock.h"
#include "VeltoConnect/home/WelcomeView.h"
#include "tests/VeltoConnect/home/FakeSetupTool.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;

// Finds nothing by itself. It keeps the handlers it is given, so the test can play the network by
// calling them.
struct NoBrowser : kit::ServiceBrowser {
    Handlers handlers;
    void start(Handlers h) override { handlers = std::move(h); }
    void cancel() override {}
};

// A failed ASSERT returns from this helper only, so the test goes on to its next picture. The old
// file is removed first so that it can't pass for a new one.
void snapshot(ui::Scene& scene, const std::string& name, int width) {
    std::filesystem::path png = velto::test::binaryDir() / name;
    std::filesystem::remove(png);
    auto written = ui::screen::writeSnapshot(scene, png, ui::screen::SnapshotOptions{.width = width, .scale = 2});
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(velto::test::readWholeFile(png).substr(1, 3), "PNG");
}

// Each welcome picture shows a HomeSetup brought into one state. The column at the end needs its
// check finished, the backup status read and the join block filled before it is drawn.
TEST(SetupPictures, WelcomeAndAPanelColumnAreDrawnToPngs) {

    velto::test::TempDir dir;
    std::filesystem::create_directories(dir / "home");
    platform::Environment env{{"HOME", (dir / "home").string()}, {"PATH", "/usr/bin:/bin"}};
    platform::MainLoop loop;
    // This is 2026-03-02 05:00:20 UTC, or 20 seconds past midnight in New York. The backup time
    // used below, 04:59:30 UTC, is only 50 seconds earlier but falls on 1 March there.
    platform::ManualClock clock{loop, platform::Date::fromUnix(1772427620)};
    // The desktop's opener starts and then fails (3: no way to open it).
    platform::Workspace workspace(env, [](const std::string&, const std::vector<std::string>&, platform::Workspace::Ended ended) {
        ended(3);
        return true;
    });
    workspace.answerOn(loop);

    HomeSetup welcomeHome(loop, clock, velto::test::fakeSetupTool(dir, {}), dir / "home", env);
    ui::Scene welcome([&] { return ui::view(WelcomeView{&welcomeHome, nullptr, &workspace}); });
    snapshot(welcome, "connect-welcome.png", 360);
    // Nothing here and nothing to set it up with; a Velto here whose app isn't installed.
    HomeSetup bare(loop, clock, std::nullopt, dir / "home", env);
    ui::Scene noTool([&] { return ui::view(WelcomeView{&bare, nullptr, &workspace}); });
    snapshot(noTool, "connect-welcome-no-tool.png", 360);
    // The file must exist before the picture is drawn; being empty is enough for this state.
    dir.write("ready/.velto/app/hub.mjs", "");
    HomeSetup ready(loop, clock, std::nullopt, dir / "ready", env);
    ui::Scene readyScene([&] { return ui::view(WelcomeView{&ready, nullptr, &workspace}); });
    snapshot(readyScene, "connect-welcome-ready.png", 360);
    ui::Scene jobsDown([&] {
        return ui::view(WelcomeView{&ready, nullptr, &workspace, false,
                                    "This desktop has no user systemd, so Velto can't run in the background."});
    });
    snapshot(jobsDown, "connect-welcome-ready-jobs-down.png", 360);
    HomeSetup moving(loop, clock, velto::test::fakeSetupTool(dir, {}), dir / "home", env);
    moving.setMustMove(true);
    // Nothing here creates this folder, so the page doesn't depend on the applications installed
    // on the machine running the test.
    moving.systemApplications = dir / "none";
    ui::Scene move([&] { return ui::view(WelcomeView{&moving, nullptr, &workspace}); });
    snapshot(move, "connect-welcome-move.png", 360);
    ASSERT_TRUE(ui::press(move.render(), "Show Applications"));
    // The opener's failure is answered through the loop, so the loop has to run before the second
    // picture can show it.
    loop.runUntilIdle();
    snapshot(move, "connect-welcome-move-failed.png", 360);

    // A path of its own keeps this tool apart from the ones made above in the same folder.
    auto checkTool = velto::test::fakeSetupTool(dir, {"{\"done\":true,\"text\":\"This Mac looks healthy.\"}\n"}, 0, 0, "check/velto-setup");
    HomeSetup home(loop, clock, checkTool, dir / "home", env);
    home.check();
    // The result block needs a finished check, so the loop runs until the tool has ended, for 20
    // seconds at most.
    ASSERT_TRUE(loop.runUntil([&] { return !home.busy(); }, 20s));

    ConnectKept kept(loop, env);
    auto statusTool = dir.write("status/velto-setup",
                                "#!/bin/sh\necho '{\"done\":true,\"backupAt\":\"2026-03-02T04:59:30Z\",\"backupFolder\":\"" +
                                    (dir / "home/Velto Backups/2026-03-01").string() +
                                    "\",\"version\":\"1.9.0\",\"previous\":\"1.8.2\"}'\n",
                                true);
    bool refreshed = false;
    // The lambda is gone after this statement, so the coroutine gets what it needs as parameters;
    // the path is taken by value and lives in its frame.
    auto task = platform::spawn(loop, [](ConnectKept& k, std::filesystem::path t, bool& d) -> asio::awaitable<void> {
        co_await k.refresh(t);
        d = true;
    }(kept, statusTool, refreshed));
    ASSERT_TRUE(loop.runUntil([&] { return refreshed; }, 20s));
    kept.setAsking(true);

    // Declared before the join block because the factory lambda stores into it by reference. It
    // stays null until the factory is called.
    std::shared_ptr<NoBrowser> browser;
    JoinCodeBlock join(loop, clock, [&](const std::string&) { return browser = std::make_shared<NoBrowser>(); }, nullptr,
                       dir / "connect");
    join.network().start();
    // Needs the start above, which has the browser made and its handlers set; without it this
    // would go through a null pointer.
    browser->handlers.results({{"Kitchen", std::map<std::string, std::string>{{"id", "a"}, {"host", "kitchen.local"}, {"port", "7480"}}},
                               {"Studio", std::map<std::string, std::string>{{"id", "b"}, {"host", "studio.local"}, {"port", "7480"}}}});
    loop.runUntilIdle();
    // The same host and port as the "Studio" entry just announced.
    join.setAddress("http://studio.local:7480");

    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the time zone, and the shared pointer owns the calendar.
    // Fixed zone and locale keep the dates in the picture the same on every machine.
    std::shared_ptr<const icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
    // Everything is captured by reference and read while rendering, so the models must outlive the
    // scene. The manual clock gives the same time at each render.
    ui::Scene column([&] {
        return ui::VStack({ui::view(SetupResultBlock{&home}),
                           ui::view(BackupBlock{&kept, false, [] {}, clock.now(), calendar, icu::Locale("en_US"),
                                                (dir / "home").string(), &workspace}),
                           ui::view(GoBackRow{&kept, false, [] {}}), join.body()})
            .spacing(12)
            .alignment(ui::Align::leading)
            .padding(10)
            .frame(ui::Frame{.width = 320, .alignment = ui::Align::leading});
    });
    snapshot(column, "connect-setup-column.png", 320);
}

}  // namespace
}  // namespace velto::connect
