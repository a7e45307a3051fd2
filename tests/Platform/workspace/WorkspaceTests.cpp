/*
 * Checks how Workspace hands folders, web addresses, scripts and applications to the desktop's own
 * programs, and how it finds an application and tells whether one is running. Most tests go
 * through Rig, whose fake launcher notes each call in place of starting a program, while small
 * executables written to a temporary folder on PATH decide which programs can be found. The exit
 * status test leaves the fake out and starts real shell scripts. It gives the workspace a MainLoop
 * with answerOn before the first call, and the answers arrive as that loop runs.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/workspace/Workspace.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

using Calls = std::vector<std::vector<std::string>>;

// Holds the temporary folder and the calls noted so far. The launcher given to each workspace
// points back at the rig, so a workspace must not be used once its rig is gone.
struct Rig {
    test::TempDir dir;
    Calls calls;
    Workspace make(Environment env) {
        // The launcher drops the Ended callback, so no exit status ever comes back through it. A
        // test that needs one has to build its Workspace without this launcher.
        return Workspace(std::move(env), [this](const std::string& program, const std::vector<std::string>& args, Workspace::Ended) {
            // Only the program's file name is kept, as the temporary folder in front of it differs
            // from run to run. Returning true below tells the workspace that the program started.
            std::vector<std::string> call{std::filesystem::path(program).filename().string()};
            call.insert(call.end(), args.begin(), args.end());
            calls.push_back(call);
            return true;
        });
    }
};

TEST(Workspace, OpensWithTheDesktopsOpenerWhenThereIsOne) {
    Rig rig;
    // Nothing has been written to this bin folder yet, so the search of PATH finds no opener and
    // open must refuse without calling the launcher.
    auto none = rig.make({{"PATH", (rig.dir / "bin").string()}});
    EXPECT_FALSE(none.open("/Applications"));
    EXPECT_TRUE(rig.calls.empty());
    rig.dir.write("bin/xdg-open", "#!/bin/sh\n", true);
    auto ws = rig.make({{"PATH", (rig.dir / "bin").string()}});
    EXPECT_TRUE(ws.reveal("/home/ana/Backups/2026-03-01"));  // the folder that holds it
    EXPECT_EQ(rig.calls, (Calls{{"xdg-open", "/home/ana/Backups"}}));
}

// The desktop's opener starts and then fails: a missing folder (2), no way to open it (3). Only its end
// tells whether anything was opened.
TEST(Workspace, TellsWhetherTheOpenerTookItByItsExitStatus) {
    test::TempDir dir;
    MainLoop loop;
    const struct {
        int status;
        bool opened;
    } cases[] = {{0, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The script writes its first argument to a file beside itself, "xdg-open.asked", and then
        // ends with the status of the case. It is written anew for each case.
        dir.write("bin/xdg-open", "#!/bin/sh\necho \"$1\" > \"$0.asked\"\nexit " + std::to_string(c.status) + "\n", true);
        Workspace ws({{"PATH", (dir / "bin").string()}});
        ws.answerOn(loop);
        std::vector<bool> told;
        EXPECT_TRUE(ws.open(dir / "Applications", [&](bool opened) { told.push_back(opened); }));
        // A true result from open means only that the opener was started. The callback must not
        // have run by then, since the exit status isn't known yet.
        EXPECT_TRUE(told.empty()) << "told only once it has ended";
        ASSERT_TRUE(loop.runUntil([&] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<bool>{c.opened});
        EXPECT_EQ(test::readWholeFile(dir / "bin/xdg-open.asked"), (dir / "Applications").string() + "\n");
        // Emptied so that the next wait is for openURL's own answer; with the old one still there,
        // runUntil would be satisfied at once.
        told.clear();
        EXPECT_TRUE(ws.openURL("https://velto.test/", [&](bool opened) { told.push_back(opened); }));
        ASSERT_TRUE(loop.runUntil([&] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<bool>{c.opened});
    }
    // No opener, or an address it must not be given: told at once.
    Workspace none({{"PATH", (dir / "nothing").string()}});
    none.answerOn(loop);
    std::vector<bool> told;
    EXPECT_FALSE(none.open(dir / "x", [&](bool opened) { told.push_back(opened); }));
    EXPECT_FALSE(none.openApplication(dir / "a.desktop", [&](bool opened) { told.push_back(opened); }));
    EXPECT_FALSE(none.openURL("file:///etc/passwd", [&](bool opened) { told.push_back(opened); }));
    // The loop isn't run after these three calls, so the callbacks must have been called before
    // each one returned. A refusal is told twice: by the false result and by the callback.
    EXPECT_EQ(told, (std::vector<bool>{false, false, false}));
}

TEST(Workspace, OpensOnlyWebAddressesInTheBrowser) {
    Rig rig;
    rig.dir.write("bin/xdg-open", "#!/bin/sh\n", true);
    auto ws = rig.make({{"PATH", (rig.dir / "bin").string()}});
    EXPECT_TRUE(ws.openURL("https://sign.test/oauth/authorize?a=1"));
    // The scheme is matched whatever its case, and the address is handed on as it was written, not
    // put in lower case.
    EXPECT_TRUE(ws.openURL("HTTP://example.test/"));
    for (const char* refused : {"file:///etc/passwd", "/etc/passwd", "--help", "javascript:alert(1)", ""})
        EXPECT_FALSE(ws.openURL(refused)) << refused;
    EXPECT_EQ(rig.calls, (Calls{{"xdg-open", "https://sign.test/oauth/authorize?a=1"}, {"xdg-open", "HTTP://example.test/"}}));
}

TEST(Workspace, RunsAScriptInTheDesktopsTerminalOnlyWhenThereIsOne) {
    Rig rig;
    auto none = rig.make({{"PATH", (rig.dir / "bin").string()}});
    EXPECT_FALSE(none.terminal());
    EXPECT_FALSE(none.openInTerminal("/run/user/1000/velto-connect-steps/codex-1.command"));
    EXPECT_TRUE(rig.calls.empty());
    rig.dir.write("bin/x-terminal-emulator", "#!/bin/sh\n", true);
    auto ws = rig.make({{"PATH", (rig.dir / "bin").string()}});
    EXPECT_TRUE(ws.openInTerminal("/run/user/1000/velto-connect-steps/codex-1.command"));
    // The terminal is told to run /bin/zsh with the script as its argument, so the script file
    // needs no execute permission of its own.
    EXPECT_EQ(rig.calls, (Calls{{"x-terminal-emulator", "-e", "/bin/zsh",
                                 "/run/user/1000/velto-connect-steps/codex-1.command"}}));
}

TEST(Workspace, FindsAnApplicationByItsDesktopEntry) {
    Rig rig;
    Environment env{{"HOME", (rig.dir / "home").string()},
                    {"XDG_DATA_DIRS", (rig.dir / "usr").string()},
                    {"PATH", (rig.dir / "bin").string()}};
    auto ws = rig.make(env);
    EXPECT_EQ(ws.application("com.kestrelby.velto.mac"), std::nullopt);
    auto system = rig.dir.write("usr/applications/com.kestrelby.velto.mac.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(ws.application("com.kestrelby.velto.mac"), system);
    // With entries in both places, the one under the home folder wins over the one from
    // XDG_DATA_DIRS.
    auto own = rig.dir.write("home/.local/share/applications/com.kestrelby.velto.mac.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(ws.application("com.kestrelby.velto.mac"), own);
    EXPECT_FALSE(ws.openApplication(own));  // no launcher here
    rig.dir.write("bin/gtk-launch", "#!/bin/sh\n", true);
    // The same workspace refused a moment ago and now succeeds, so the launcher is looked for at
    // the call and not once when the workspace is made.
    EXPECT_TRUE(ws.openApplication(own));
    // gtk-launch takes the entry's name, so both the folder and the ".desktop" ending are taken
    // off the path.
    EXPECT_EQ(rig.calls, (Calls{{"gtk-launch", "com.kestrelby.velto.mac"}}));
    int quits = 0;
    ws.onQuit = [&] { ++quits; };
    ws.quit();
    EXPECT_EQ(quits, 1);
}

TEST(Workspace, TellsARunningApplicationByTheBundleOfItsProgram) {
    Rig rig;
    // Lays out an application bundle with its identifier in Info.plist, and returns the path of
    // the program inside it.
    auto bundle = [&](const std::string& name, const std::string& id) {
        rig.dir.write(name + "/Contents/Info.plist",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" + id +
                          "</string></dict></plist>");
        return rig.dir.write(name + "/Contents/MacOS/program", "", true);
    };
    // Imitates one process as Linux shows it under /proc: a folder named by its number, with "exe"
    // linking to the program that runs.
    auto process = [&](const std::string& pid, const std::filesystem::path& program) {
        std::filesystem::create_directories(rig.dir / "proc" / pid);
        std::filesystem::create_symlink(program, rig.dir / "proc" / pid / "exe");
    };
    auto ws = rig.make({});
    ws.proc = rig.dir / "proc";
    std::filesystem::create_directories(ws.proc / "self");
    EXPECT_FALSE(ws.isRunning("com.kestrelby.velto.mac"));
    process("12", bundle("Other.app", "com.example.other"));
    // This program lies in a Contents/MacOS folder with no Info.plist, so there is no identifier
    // to read and it must be passed over.
    process("13", rig.dir.write("loose/Contents/MacOS/program", "", true));
    // The wanted application is reachable here only through "self", which is no process number. It
    // must not count; the same program under "14" does.
    std::filesystem::create_symlink(bundle("Velto.app", "com.kestrelby.velto.mac"), ws.proc / "self" / "exe");
    EXPECT_FALSE(ws.isRunning("com.kestrelby.velto.mac"));
    process("14", rig.dir / "Velto.app/Contents/MacOS/program");
    EXPECT_TRUE(ws.isRunning("com.kestrelby.velto.mac"));
    // The identifier has to match whole: "com.kestrelby.velto" is only the beginning of the one
    // that runs.
    EXPECT_FALSE(ws.isRunning("com.kestrelby.velto"));

    // This test's own process runs outside any bundle.
    EXPECT_FALSE(Workspace(Environment{}).isRunning("com.kestrelby.velto.mac"));
}

}  // namespace
}  // namespace velto::platform
