/*
 * Checks a small JSON note that tells of an available release, from being written to being
 * cleared, and the relaunch of an app through a shell. The note is matched against the running
 * version, and the relaunch is observed from outside through a marker file the started app writes,
 * since it runs in another process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "VeltoKit/updater/AppUpdateInstaller.h"
#include "VeltoKit/updater/UpdateHandoff.h"
#include "tests/VeltoKit/updater/ReleaseFixture.h"

using namespace velto::kit;
using velto::test::readWholeFile;

TEST(UpdateHandoff, PendingUntilCaughtUp) {
    velto::test::TempDir dir;
    // Neither folder above the file exists yet, so announce has to create them.
    UpdateHandoff handoff(dir / "connect" / "not-yet" / UpdateHandoff::fileName);
    EXPECT_FALSE(handoff.read());
    ASSERT_TRUE(handoff.announce("2026.11.9.0", "https://updates.example.com/r/manifest.json"));
    // Compared as exact bytes, so the order of the keys and the escaped slashes are part of the
    // format.
    EXPECT_EQ(readWholeFile(handoff.file()),
              R"({"version":"2026.11.9.0","manifestURL":"https:\/\/updates.example.com\/r\/manifest.json"})");
    const UpdateHandoff::Note note{"2026.11.9.0", "https://updates.example.com/r/manifest.json"};
    // The note stays pending for an older version and for an unknown one. Once the version asked
    // about equals the note's, pending gives nothing and deletes the file.
    EXPECT_EQ(handoff.pending("2026.11.8.0"), note);
    EXPECT_EQ(handoff.pending(std::nullopt), note);
    EXPECT_TRUE(std::filesystem::exists(handoff.file()));
    EXPECT_FALSE(handoff.pending("2026.11.9.0"));
    EXPECT_FALSE(std::filesystem::exists(handoff.file()));

    // A note that isn't a release version is never taken, and never deleted by reading.
    dir.write("connect/not-yet/update-handoff.json", R"({"version":"1.2","manifestURL":"x","more":1})");
    EXPECT_FALSE(handoff.read());
    EXPECT_FALSE(handoff.pending("1.0.0"));
    EXPECT_TRUE(std::filesystem::exists(handoff.file()));
    dir.write("connect/not-yet/update-handoff.json", R"({"version":"2026.11.9.0"})");
    EXPECT_FALSE(handoff.read());
    handoff.clear();
    // The second call finds no file and must pass quietly.
    handoff.clear();
    EXPECT_FALSE(std::filesystem::exists(handoff.file()));

    // A place that can't be written announces nothing.
    dir.write("blocked", "a file, not a folder");
    UpdateHandoff blocked(dir / "blocked" / UpdateHandoff::fileName);
    EXPECT_FALSE(blocked.announce("2026.11.9.0", "https://h/m.json"));
}

TEST(Relaunch, OpensTheNewCopyOnceTheOldProcessHasEnded) {
    velto::test::TempDir dir;
    auto marker = dir / "ran";
    auto app = velto::test::makeApp(dir.path(), "Velto Connect", "com.kestrelby.velto.connect", "2026.11.9.0", marker.string());
    auto waitForMarker = [&] {
        // Polls up to 100 times at 50 ms, about five seconds. If the marker never appears, the
        // comparison of its content fails.
        for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return readWholeFile(marker);
    };

    ASSERT_TRUE(AppUpdateInstaller::relaunch(app, std::nullopt, "/bin/sh"));
    EXPECT_EQ(AppUpdateInstaller::takeLastRelaunch(), AppUpdateInstaller::RelaunchRecord::started);
    // Taking the record also resets it, so an outcome is reported once.
    EXPECT_EQ(AppUpdateInstaller::takeLastRelaunch(), AppUpdateInstaller::RelaunchRecord::unset);
    EXPECT_EQ(waitForMarker(), "2026.11.9.0\n");

    // A process that has already ended isn't waited for.
    std::filesystem::remove(marker);
    // The child exits at once and is reaped, so its number belongs to no running process when
    // relaunch is asked to wait for it.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    ASSERT_TRUE(AppUpdateInstaller::relaunch(app, gone, "/bin/sh"));
    EXPECT_EQ(waitForMarker(), "2026.11.9.0\n");

    EXPECT_FALSE(AppUpdateInstaller::relaunch(app, std::nullopt, "/no/such/shell"));
    // A shell that can't start leaves a record too, not just a false result.
    EXPECT_EQ(AppUpdateInstaller::takeLastRelaunch(), AppUpdateInstaller::RelaunchRecord::failedToStart);
}
