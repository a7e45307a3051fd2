/*
 * Checks when the companion app is opened, by hand or at login, and what is logged about it. Each
 * test builds a small desktop in a temporary folder, with its own applications, search path and
 * process list, and a launcher that only counts its calls. The workspace made from it goes to the
 * functions under test, and the test then compares the launch count and the lines logged under
 * "login".
 */
#include <gtest/gtest.h>

#include "Platform/log/LogCapture.h"
#include "VeltoConnect/home/MainApp.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using Messages = std::vector<std::string>;

// A desktop with or without the companion app's entry, a launcher that starts or fails, and a /proc
// whose processes the test sets.
struct Desktop {
    test::TempDir dir;
    // Read at each launch, not when the workspace is made, because the launcher captures this
    // desktop. The desktop must therefore outlive its workspace.
    bool starts = true;
    int opened = 0;
    platform::LogCapture log;

    // The companion counts as installed through its desktop entry in the data folder. The data and
    // program paths point into the temporary folder, so nothing from the real computer can be
    // found. The process list starts empty.
    platform::Workspace make(bool installed) {
        if (installed) dir.write("data/applications/com.kestrelby.velto.mac.desktop", "[Desktop Entry]\n");
        dir.write("bin/gio", "#!/bin/sh\n", true);
        std::filesystem::create_directories(dir / "proc");
        platform::Workspace ws({{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", (dir / "data").string()},
                                {"XDG_DATA_DIRS", (dir / "none").string()}, {"PATH", (dir / "bin").string()}},
                               [this](const std::string&, const std::vector<std::string>&, platform::Workspace::Ended) {
                                   ++opened;
                                   return starts;
                               });
        ws.proc = dir / "proc";
        return ws;
    }
    // Makes the companion look running: a process entry whose exe link leads into an app bundle,
    // with the identifier in the bundle's Info.plist. The number 41 is arbitrary.
    void runCompanion() {
        dir.write("Velto.app/Contents/Info.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                  "<string>com.kestrelby.velto.mac</string></dict></plist>");
        auto program = dir.write("Velto.app/Contents/MacOS/Velto", "", true);
        std::filesystem::create_directories(dir / "proc/41");
        std::filesystem::create_symlink(program, dir / "proc/41/exe");
    }
    Messages login() const { return log.messages("login"); }
};

// A missing companion is a normal state, so neither way of opening treats it as an error.
TEST(MainApp, AnAbsentCompanionIsNeitherOpenedNorLogged) {
    Desktop d;
    auto ws = d.make(false);
    openMainApp(ws);
    openMainAppAtLogin(ws);
    EXPECT_EQ(d.opened, 0);
    EXPECT_TRUE(d.login().empty());
}

TEST(MainApp, AFailedOpenLogsOneLineOfItsKind) {
    Desktop d;
    // The launcher is still called but reports that it couldn't start.
    d.starts = false;
    auto ws = d.make(true);
    openMainAppAtLogin(ws);
    ASSERT_EQ(d.login().size(), 1u);
    EXPECT_TRUE(d.login()[0].starts_with("Couldn't open Velto at login: ")) << d.login()[0];
    // Cleared so that the next count covers only the second kind of opening.
    d.log.clear();
    openMainApp(ws);
    ASSERT_EQ(d.login().size(), 1u);
    EXPECT_TRUE(d.login()[0].starts_with("Couldn't open Velto: ")) << d.login()[0];
    EXPECT_EQ(d.log.entries()[0].level, platform::LogLevel::error);
}

// The rows after the second each change one thing from "all allow", so a refusal can be laid to
// that one condition. A helper alone is enough to open.
TEST(MainApp, AtLoginItOpensOnlyWhenEverythingAllows) {
    struct Case {
        const char* what;
        AtLoginFacts facts;
        bool installed;
        bool running;
        bool opens;
    } cases[] = {
        {"all allow", {false, std::nullopt, HomeInstall::hub}, true, false, true},
        {"the helper only", {false, std::nullopt, HomeInstall::helper}, true, false, true},
        {"nothing of the hub", {false, std::nullopt, HomeInstall::none}, true, false, false},
        {"the test desktop", {true, std::nullopt, HomeInstall::hub}, true, false, false},
        {"registration refused", {false, "a debug build", HomeInstall::hub}, true, false, false},
        {"no companion", {false, std::nullopt, HomeInstall::hub}, false, false, false},
        {"already running", {false, std::nullopt, HomeInstall::hub}, true, true, false},
    };
    for (auto& c : cases) {
        Desktop d;
        auto ws = d.make(c.installed);
        if (c.running) d.runCompanion();
        EXPECT_EQ(openMainAppIfDueAtLogin(c.facts, ws), c.opens) << c.what;
        EXPECT_EQ(d.opened, c.opens ? 1 : 0) << c.what;
        // The decision is logged as a single line whether or not it opens, so a companion that
        // stayed closed can be explained from the log.
        EXPECT_EQ(d.login(), Messages{std::string("At login: opening Velto ") + (c.opens ? "true" : "false")}) << c.what;
    }
}

}  // namespace
}  // namespace velto::connect
