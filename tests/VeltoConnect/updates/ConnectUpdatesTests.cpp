/*
 * Runs ConnectUpdates and the kit's AppUpdater together against a scripted set-up tool, a clock
 * moved by hand and a main loop that the test itself turns, so the minutes between attempts take
 * no real time. A case calls make() with a tool's path, or with nullopt where the bundle carries
 * none, then start(), after which clock.advance() and loop.runUntil() carry the work on. Results
 * are read from the updater's stage and message, from files on disk, and from the relaunches,
 * terminations, fallbacks and manifest fetches that the fixture records. The handoff cases follow
 * a note in the Connect folder through its attempts.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cstdlib>
#include <map>

#include "Platform/defaults/FileDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/EndingSignals.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Termination.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/updates/ConnectUpdates.h"
#include "VeltoKit/updater/AppUpdates.h"
#include "tests/VeltoConnect/home/FakeSetupTool.h"
#include "tests/VeltoConnect/updates/UpdatesFixture.h"
#include "tests/support/RunOnLoop.h"

namespace velto::connect {
namespace {

using kit::AppUpdater;
using Path = std::filesystem::path;
using platform::Duration;

// The address expected after --manifest in the tool's arguments. No test here passes it on, so it
// has to equal the one the fixture gives the updater.
const std::string manifest = "https://updates.example.com/r/manifest.json";

// Calls updateWithSetupTool() directly, so the verdict is seen before the updater turns it into a
// stage. The last line that carries a done decides, and later say lines don't undo it. A non-zero
// exit overrules a done that claims success, but a done of false keeps its own words, even with
// exit 127.
TEST_F(UpdatesFixture, TheSetupToolsLastVerdictDecides) {
    struct Case {
        const char* what;
        // Pieces of the tool's output in order. A line counts only with its line feed, so a
        // closing done without one is the same as no done at all.
        std::vector<std::string> chunks;
        int status;
        // Seconds the tool lingers after its output; above zero it also shortens the limit set in
        // the loop below.
        double sleepAfter;
        bool ok;
        std::string text;
        bool relaunch;
        // The say lines passed on, in order; done lines never appear here, even when they carry a
        // text.
        std::vector<std::string> said;
    } cases[] = {
        {"say, then done", {"{\"say\":\"Stopping Velto\"}\n", "{\"done\":true}\n"}, 0, 0, true, "Updated.", false,
         {"Stopping Velto"}},
        {"done with text and relaunch", {"{\"done\":true,\"text\":\"Velto is 2.0 now.\",\"relaunch\":true}\n"}, 0, 0,
         true, "Velto is 2.0 now.", true, {}},
        {"done, exit 1", {"{\"done\":true}\n"}, 1, 0, false, std::string(ConnectUpdates::didntFinish), false, {}},
        {"no done", {"{\"say\":\"Working\"}\n"}, 0, 0, false, std::string(ConnectUpdates::didntFinish), false, {"Working"}},
        {"the last line without a line feed", {"{\"say\":\"a\"}\n", "{\"done\":true}"}, 0, 0, false,
         std::string(ConnectUpdates::didntFinish), false, {"a"}},
        {"done, then only a say", {"{\"done\":true,\"text\":\"First\"}\n{\"say\":\"later\"}\n"}, 0, 0, true, "First",
         false, {"later"}},
        {"done false, then done true", {"{\"done\":false,\"text\":\"no\"}\n{\"done\":true}\n"}, 0, 0, true, "Updated.",
         false, {}},
        {"a line that doesn't decode", {"not json\n{\"done\":true,\"relaunch\":\"yes\"}\n{\"done\":true}\n"}, 0, 0, true,
         "Updated.", false, {}},
        {"127 with lines", {"{\"done\":false,\"text\":\"The hub said no.\"}\n"}, 127, 0, false, "The hub said no.", false,
         {}},
        {"time-out after done", {"{\"done\":true,\"relaunch\":true}\n"}, 0, 30, false,
         std::string(SetupEnding::tookTooLong), false, {}},
    };
    for (auto& c : cases) {
        // A folder for each row, so that no row meets the script or the recorded arguments of the
        // row before.
        test::TempDir toolDir;
        auto tool = test::fakeSetupTool(toolDir, c.chunks, c.status, c.sleepAfter);
        make(tool);
        // The row that lingers for 30 seconds gets a limit of 1.5, so the time-out has to end it
        // although its done has already arrived. The other rows get 20 seconds, enough for a slow
        // machine.
        updates->setupLimit = Duration(c.sleepAfter > 0 ? 1.5 : 20);
        std::vector<std::string> said;
        auto result = test::runOnLoop(loop, updates->updateWithSetupTool(tool, offer("2026.11.9.0"),
                                                                          [&](const std::string& s) { said.push_back(s); }));
        EXPECT_EQ(result.ok, c.ok) << c.what;
        EXPECT_EQ(result.text, c.text) << c.what;
        EXPECT_EQ(result.relaunch, c.relaunch) << c.what;
        EXPECT_EQ(said, c.said) << c.what;
    }
}

// The path leads into a folder that doesn't exist, so the start itself fails. That must come back
// as an ordinary result with its own words, apart from those for a tool that ran and didn't
// finish.
TEST_F(UpdatesFixture, ASetupToolThatCantStartSaysSo) {
    make(dir / "nowhere" / "velto-setup");
    auto result = test::runOnLoop(loop, updates->updateWithSetupTool(dir / "nowhere" / "velto-setup", offer("2026.11.9.0"), nullptr));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, SetupEnding::couldNotStart);
    EXPECT_FALSE(result.relaunch);
}

// The fake tool writes the arguments it was given to a file, one to a line, and the whole file is
// compared, so an extra argument or another order fails too.
TEST_F(UpdatesFixture, TheToolGetsTheRootOnlyWhenThePlacesHaveOne) {
    auto tool = test::fakeSetupTool(dir, {"{\"done\":true}\n"});
    // The environment is replaced before make(), so that the objects built there work from the new
    // one.
    auto argsFor = [&](platform::Environment e) {
        environment = std::move(e);
        make(tool);
        test::runOnLoop(loop, updates->updateWithSetupTool(tool, offer("2026.11.9.0"), nullptr));
        return dir.read("tool/velto-setup.args");
    };
    const std::string home = (dir / "home").string();
    // Copied out now because argsFor() replaces the whole environment, and the new one must still
    // have a PATH.
    const std::string path = environment["PATH"];
    // A marker of the standard layout: no root.
    std::filesystem::create_directories(dir / "home/.local/share/velto");
    // With only HOME set, the command comes first and no --root is passed, even though the
    // standard folder exists.
    EXPECT_EQ(argsFor({{"HOME", home}, {"PATH", path}}),
              "update\n--json\n--manifest\n" + manifest + "\n--connect-app\n" + app.string() + "\n");
    // --root goes ahead of the update command. The space in "my root" shows that the path arrives
    // as one argument and isn't split.
    EXPECT_EQ(argsFor({{"HOME", home}, {"PATH", path}, {"VELTO_ROOT", (dir / "my root").string()}}),
              "--root\n" + (dir / "my root").string() + "\nupdate\n--json\n--manifest\n" + manifest +
                  "\n--connect-app\n" + app.string() + "\n");
}

// VELTO_ROOT decides here over both HOME and VELTO_CONNECT_DIR, so the note's place depends on the
// root alone when one is set.
TEST_F(UpdatesFixture, TheHandoffFileLiesInThePlacesConnectFolder) {
    EXPECT_EQ(ConnectUpdates::handoffFile({{"HOME", "/h"}, {"VELTO_ROOT", "/r"}, {"VELTO_CONNECT_DIR", "/elsewhere"}}),
              Path("/r/run/connect/update-handoff.json"));
}

// The running replies are asked for through the callback each time, so changing runningNow after
// start() is enough to change the answer.
TEST_F(UpdatesFixture, AnInstallWaitsWhileAReplyRuns) {
    make(std::nullopt);
    updates->start(*home, [this] { return runningNow; });
    EXPECT_EQ(updater->waitReason(), std::nullopt);
    runningNow = {"Claude"};
    EXPECT_EQ(updater->waitReason(), std::string(ConnectUpdates::replyRunning));
}

// start() is what hands installing over to the tool: customInstall stays empty without one and is
// set with one. The words shown before a restart follow the same choice, since only the tool
// updates Velto as well.
TEST_F(UpdatesFixture, TheToolInstallsOnlyWhenTheBundleCarriesIt) {
    make(std::nullopt);
    updates->start(*home, {});
    EXPECT_FALSE(updater->customInstall);
    EXPECT_EQ(ConnectUpdates::restartWords(*home), "Connect closes and opens again as the new version. Nothing else restarts.");

    make(test::fakeSetupTool(dir, {"{\"done\":true}\n"}));
    updates->start(*home, {});
    EXPECT_TRUE(updater->customInstall);
    EXPECT_TRUE(ConnectUpdates::restartWords(*home).starts_with("On this computer, Velto is updated first"));
}

TEST_F(UpdatesFixture, QuittingWithAReadyUpdateInstallsItWhereTheKitInstalls) {
    struct Case {
        std::string what;
        bool tool;
        std::string after;
    } cases[] = {
        {"without the set-up tool: the kit's installer puts the ready copy in place", false, "2026.11.9.0"},
        // The tool updates Velto on this Mac first; the app alone is never swapped behind its back.
        {"with the set-up tool: nothing is installed at quit", true, "2026.11.8.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first row replaces the app on disk and leaves a cache, so both are made afresh.
        // Otherwise the second row could start from the new version and prove nothing.
        std::filesystem::remove_all(app);
        std::filesystem::remove_all(dir / "cache");
        test::makeApp(dir / "Applications", "Velto Connect", "com.kestrelby.velto.connect", "2026.11.8.0");
        publish("2026.11.9.0");
        std::optional<Path> tool;
        if (c.tool) tool = test::fakeSetupTool(dir, {"{\"done\":true}\n"});
        make(tool);
        updates->start(*home, [this] { return runningNow; });
        // The updater is passed as an argument rather than captured. A coroutine keeps its
        // parameters in its own frame, so the updater lives as long as the check does, whatever
        // becomes of the temporary lambda.
        test::runOnLoop(loop, [](std::shared_ptr<AppUpdater> u) -> asio::awaitable<bool> {
            co_await u->checkNow();
            co_return true;
        }(updater));
        // The check can return before the download is done, so the loop is turned until the copy
        // is ready; quitting sooner would have nothing to install.
        ASSERT_TRUE(loop.runUntil([&] { return updater->stage().kind == kit::UpdateStage::Kind::ready; },
                                  std::chrono::seconds(20)));

        // How the application ends, whatever asked it to quit: its main loop stops, then it announces its end.
        platform::Termination::announce();
        // Read from the bundle on disk, so the row fails if the stage says installed but the copy
        // wasn't put in place.
        EXPECT_EQ(platform::BundleFacts::at(app).info.text("CFBundleShortVersionString"), c.after);
        EXPECT_EQ(updater->stage().kind,
                  c.tool ? kit::UpdateStage::Kind::ready : kit::UpdateStage::Kind::installed);
        // The fake tool writes this file when it runs, so its absence shows that quitting didn't
        // start the tool.
        if (tool) EXPECT_FALSE(std::filesystem::exists(tool->string() + ".args"));
        // Nothing reopens at quit.
        EXPECT_TRUE(relaunched.empty());
        EXPECT_EQ(terminated, 0);
        EXPECT_TRUE(fallbacks.empty());
    }
    // An updater that is gone is no longer told.
    updates.reset();
    updater.reset();
    platform::Termination::announce();
}

// After an ending signal, the last steps past the loop's end have their own time only when a ready update
// goes in at quit; otherwise a teardown that stalls is ended at the ordinary grace.
TEST_F(UpdatesFixture, OnlyAnUpdateThatGoesInAtQuitGivesTheEndItsOwnTime) {
    using namespace std::chrono_literals;
    struct Case {
        std::string what;
        bool ready;
        bool tool;
        // Whether the end is expected to get the 3 seconds given to allowQuitInstall() instead of
        // the ordinary 0.1 second grace.
        bool ownTime;
    } cases[] = {
        {"nothing ready", false, false, false},
        {"a ready update", true, false, true},
        {"a ready update that the set-up tool installs", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "cache");
        publish("2026.11.9.0");
        std::optional<Path> tool;
        if (c.tool) tool = test::fakeSetupTool(dir, {"{\"done\":true}\n"});
        make(tool);
        // Without automatic download the check finds the same release but stages nothing, so the
        // first row has an update on offer and still nothing that could go in at quit.
        updater->setAutoDownload(c.ready);
        updates->start(*home, {});
        test::runOnLoop(loop, [](std::shared_ptr<AppUpdater> u) -> asio::awaitable<bool> {
            co_await u->checkNow();
            co_return true;
        }(updater));
        if (c.ready)
            ASSERT_TRUE(loop.runUntil([&] { return updater->stage().kind == kit::UpdateStage::Kind::ready; }, 20s));

        // The exit callback comes while this thread is blocked in wait_for(), so it runs on
        // another thread; the lock and the condition variable carry the time across.
        std::mutex lock;
        std::condition_variable exited;
        std::optional<std::chrono::steady_clock::time_point> exitAt;
        bool ended = false;
        std::chrono::steady_clock::time_point loopEnded;
        {
            // The exit callback only notes the time, which keeps the test process alive. The short
            // grace puts an ordinary end far from the 3 seconds of the other case.
            platform::EndingSignals ending(loop, {.grace = Duration(0.1),
                                                  .onEnding = [&] { ended = true; },
                                                  .exit = [&](int) {
                                                      std::lock_guard guard(lock);
                                                      exitAt = std::chrono::steady_clock::now();
                                                      exited.notify_all();
                                                  }});
            // A real signal to this very process. The EndingSignals object has to exist by now,
            // because SIGTERM's default action would end the test run.
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
            ASSERT_TRUE(loop.runUntil([&] { return ended; }, 30s));
            loopEnded = std::chrono::steady_clock::now();
            // Asked for only once the loop has ended, as the time is meant for the steps after it.
            // Whether it is granted depends on a ready update that the kit itself installs.
            updates->allowQuitInstall(ending, Duration(3));
            // The teardown stalls here: nothing ends the process but the watch.
            std::unique_lock guard(lock);
            // The lock above is declared after the ending object and so is released before that
            // object is destroyed; its exit callback can't be left waiting for it.
            ASSERT_TRUE(exited.wait_for(guard, 30s, [&] { return exitAt.has_value(); }));
        }
        const auto took = *exitAt - loopEnded;
        // The two limits lie well apart: an own time of 3 seconds must last at least 2.95, while a
        // grace of 0.1 second must be over within 1.5, even on a busy machine.
        if (c.ownTime)
            EXPECT_GE(took, 3s - 50ms);
        else
            EXPECT_LT(took, 1500ms) << "the quit install's time was given with nothing to install";
    }
}

// The order is the point: the new copy is asked to open first, then the farewell passes, and only
// then does the application quit. The clock hasn't moved when the relaunch is checked.
TEST_F(UpdatesFixture, AnInstallThatAsksForARelaunchQuitsAndEndsTheProcessEightSecondsLater) {
    make(test::fakeSetupTool(dir, {"{\"done\":true,\"relaunch\":true}\n"}));
    publishManifest("2026.11.9.0");
    updates->start(*home, {});
    test::runOnLoop(loop, [](std::shared_ptr<AppUpdater> u) -> asio::awaitable<bool> {
        co_await u->checkNow();
        co_await u->install();
        co_return true;
    }(updater));
    loop.runUntilIdle();
    EXPECT_EQ(relaunched, std::vector<Path>{app});
    // The install's words stay on screen a moment first.
    EXPECT_EQ(updater->installMessage(), std::optional<std::string>("Updated."));
    EXPECT_EQ(terminated, 0);
    // Stops a tenth of a second short of the farewell and then adds that tenth, which pins the
    // moment of quitting from both sides.
    clock.advance(ConnectUpdates::farewell - Duration(0.1));
    loop.runUntilIdle();
    EXPECT_EQ(terminated, 0);
    clock.advance(Duration(0.1));
    loop.runUntilIdle();
    EXPECT_EQ(terminated, 1);
    // The fallback waits on a thread of its own, which neither a stopped main loop nor a hung exit stops.
    ASSERT_EQ(fallbacks.size(), 1u);
    EXPECT_EQ(fallbacks[0].first.count(), 8);
    EXPECT_EQ(fallbacks[0].second, 0);
}

TEST_F(UpdatesFixture, TheHandoffWatchComesBackWithTheConnectFolder) {
    make(std::nullopt);
    // The manifest stays behind the note written at the end, so the attempts can't finish by
    // installing and handoffRunning() holds still long enough to be seen.
    updater->setAutoDownload(false);
    publishManifest("2026.11.8.1");
    const Path folder = handoffPath().parent_path();
    // Missing at start, then made; removed later, then made again.
    updates->start(*home, {});
    EXPECT_FALSE(updates->listening());
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(loop.runUntil([&] { return updates->listening(); }, std::chrono::seconds(5)));
    // Removes the parent as well, so the watch has to recover from losing more than the one folder
    // it listens to.
    std::filesystem::remove_all(folder.parent_path());
    ASSERT_TRUE(loop.runUntil([&] { return !updates->listening(); }, std::chrono::seconds(5)));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(loop.runUntil([&] { return updates->listening(); }, std::chrono::seconds(5)));
    // The folder's return alone starts nothing; it takes a note in it.
    EXPECT_FALSE(updates->handoffRunning());
    writeNote("2026.11.9.0");
    EXPECT_TRUE(loop.runUntil([&] { return updates->handoffRunning(); }, std::chrono::seconds(5)));
}

// When the new copy can't be opened, quitting would leave no Connect running at all. So neither
// the quit nor the fallback that ends the process may be set going, however far the clock moves.
TEST_F(UpdatesFixture, ARelaunchThatDoesntStartKeepsTheAppRunning) {
    make(test::fakeSetupTool(dir, {"{\"done\":true,\"relaunch\":true}\n"}));
    relaunchStarts = false;
    updates->start(*home, {});
    updates->relaunchAfterInstall(app);
    loop.runUntilIdle();
    clock.advance(Duration(10));
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(fallbacks.empty());
}

TEST_F(UpdatesFixture, ANewerHandoffIsInstalledAtTheFirstAttemptAndTheNewCopyDeletesIt) {
    make(test::fakeSetupTool(dir, {"{\"done\":true,\"relaunch\":true}\n"}));
    publishManifest("2026.11.9.0");
    writeNote("2026.11.9.0");
    updates->start(*home, {});
    // True straight after start(), before the loop has turned: the note is read during the start
    // and not at a later notice.
    EXPECT_TRUE(updates->handoffRunning());
    ASSERT_TRUE(loop.runUntil([&] { return !relaunched.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(fetcher->manifestCalls, 1);
    // The copy that installs leaves the note where it is. Deleting it falls to a copy whose own
    // version has reached the note's, as the second half shows.
    EXPECT_TRUE(std::filesystem::exists(handoffPath()));

    // The reopened copy has caught up.
    make(test::fakeSetupTool(dir, {"{\"done\":true}\n"}), "2026.11.9.0");
    updates->start(*home, {});
    EXPECT_FALSE(updates->handoffRunning());
    EXPECT_FALSE(std::filesystem::exists(handoffPath()));
}

// The note is judged during start(), so it is gone before the loop turns, and no manifest is
// fetched for it.
TEST_F(UpdatesFixture, AnOlderHandoffIsDeletedAndStartsNothing) {
    make(std::nullopt);
    writeNote("2026.11.8.0");
    updates->start(*home, {});
    EXPECT_FALSE(updates->handoffRunning());
    EXPECT_FALSE(std::filesystem::exists(handoffPath()));
    loop.runUntilIdle();
    EXPECT_EQ(fetcher->manifestCalls, 0);
}

TEST_F(UpdatesFixture, AManifestBehindIsAskedAgainSixtySecondsApartThirtyTimes) {
    make(test::fakeSetupTool(dir, {"{\"done\":true,\"relaunch\":true}\n"}));
    updater->setAutoDownload(false);
    // Behind the note's 2026.11.9.0, so each attempt ends without an install and waits for the
    // next one.
    publishManifest("2026.11.8.1");
    writeNote("2026.11.9.0");
    updates->start(*home, {});
    loop.runUntilIdle();
    EXPECT_EQ(fetcher->manifestCalls, 1);
    // The first attempt is made at 0 seconds and the second at 60: nothing happens at 59, and one
    // second more brings it.
    clock.advance(Duration(59));
    EXPECT_EQ(fetcher->manifestCalls, 1);
    clock.advance(Duration(1));
    EXPECT_EQ(fetcher->manifestCalls, 2);
    // Two fetches so far and 28 more make 30, the last of them at 1740 seconds. The task counts as
    // running until 1800, when it ends without a fetch.
    for (int i = 0; i < 28; ++i) clock.advance(Duration(60));
    EXPECT_EQ(fetcher->manifestCalls, 30);
    EXPECT_TRUE(updates->handoffRunning());
    clock.advance(Duration(60));
    EXPECT_FALSE(updates->handoffRunning());
    clock.advance(Duration(600));
    EXPECT_EQ(fetcher->manifestCalls, 30);
    EXPECT_TRUE(relaunched.empty());
    // The note stays for a later notice.
    EXPECT_TRUE(std::filesystem::exists(handoffPath()));
}

// Attempts at 0 and 60 seconds find the manifest behind. It catches up between the second and the
// third, so the one at 120 installs, which makes three fetches.
TEST_F(UpdatesFixture, TheAttemptsInstallOnceTheManifestCatchesUp) {
    make(test::fakeSetupTool(dir, {"{\"done\":true,\"relaunch\":true}\n"}));
    updater->setAutoDownload(false);
    publishManifest("2026.11.8.1");
    writeNote("2026.11.9.0");
    updates->start(*home, {});
    loop.runUntilIdle();
    clock.advance(Duration(60));
    publishManifest("2026.11.9.0");
    clock.advance(Duration(60));
    ASSERT_TRUE(loop.runUntil([&] { return !relaunched.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(fetcher->manifestCalls, 3);
}

TEST_F(UpdatesFixture, AReplyRunningHoldsTheHandoffInstallBack) {
    make(test::fakeSetupTool(dir, {"{\"done\":true,\"relaunch\":true}\n"}));
    updater->setAutoDownload(false);
    publishManifest("2026.11.9.0");
    writeNote("2026.11.9.0");
    runningNow = {"Codex"};
    updates->start(*home, [this] { return runningNow; });
    loop.runUntilIdle();
    // The tool was never started. The attempt is held back rather than failed, so the next one, 60
    // seconds later, can still install.
    EXPECT_FALSE(std::filesystem::exists(dir / "tool/velto-setup.args"));
    runningNow.clear();
    clock.advance(Duration(60));
    ASSERT_TRUE(loop.runUntil([&] { return !relaunched.empty(); }, std::chrono::seconds(20)));
}

// A refusal from the tool is final for this note: two more minutes bring no second fetch. The
// offer and the tool's words remain, so a person can still try by hand.
TEST_F(UpdatesFixture, AFailedHandoffInstallEndsTheAttempts) {
    make(test::fakeSetupTool(dir, {"{\"done\":false,\"text\":\"No room.\"}\n"}));
    updater->setAutoDownload(false);
    publishManifest("2026.11.9.0");
    writeNote("2026.11.9.0");
    updates->start(*home, {});
    ASSERT_TRUE(loop.runUntil([&] { return !updates->handoffRunning(); }, std::chrono::seconds(20)));
    EXPECT_EQ(updater->installMessage(), "No room.");
    EXPECT_TRUE(updater->offer());
    clock.advance(Duration(120));
    EXPECT_EQ(fetcher->manifestCalls, 1);
}

TEST_F(UpdatesFixture, TwoNoticesMakeOneTask) {
    make(std::nullopt);
    updater->setAutoDownload(false);
    publishManifest("2026.11.8.1");
    // The folder is made before start(), so the watch listens at once and the note's arrival can't
    // be missed.
    std::filesystem::create_directories(handoffPath().parent_path());
    updates->start(*home, {});
    ASSERT_TRUE(updates->listening());
    EXPECT_FALSE(updates->handoffRunning());

    // The note's arrival is its notice.
    writeNote("2026.11.9.0");
    ASSERT_TRUE(loop.runUntil([&] { return updates->handoffRunning() && fetcher->manifestCalls == 1; }));
    writeNote("2026.11.9.0");
    // A condition that is never true keeps the loop turning for the full 300 milliseconds, so that
    // the second notice has time to arrive before the fetches are counted.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
    updates->checkHandoff();
    loop.runUntilIdle();
    EXPECT_EQ(fetcher->manifestCalls, 1);
}

// The variable is set before make(). A note already there is still followed, because start() reads
// it itself and doesn't need the watch for that.
TEST_F(UpdatesFixture, TheTestDesktopFollowsAWaitingNoteWithoutListening) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    make(std::nullopt);
    updater->setAutoDownload(false);
    publishManifest("2026.11.8.1");
    writeNote("2026.11.9.0");
    updates->start(*home, {});
    EXPECT_FALSE(updates->listening());
    EXPECT_TRUE(updates->handoffRunning());
}

TEST(UpdateDefaults, TheTestDesktopRunsOnItsOwnSuiteWithTheTestAddress) {
    test::TempDir dir;
    {
        // The inner block closes the earlier store before updateDefaultsFor() opens the same suite
        // in the same folder.
        platform::FileDefaults earlier(std::string(ConnectUpdates::testSuite), dir.path());
        earlier.set(kit::AppUpdates::lastCheckKey, 800000000.0);
        earlier.set("other", "kept");
    }
    auto store = ConnectUpdates::updateDefaultsFor(
        {{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_UPDATES_URL", "http://127.0.0.1:9/m.json"}}, dir.path());
    EXPECT_EQ(store->getString(kit::AppUpdates::urlKey), "http://127.0.0.1:9/m.json");
    // The time of the last check is dropped from the earlier run while the unrelated key stays, so
    // the suite is adjusted and not wiped.
    EXPECT_FALSE(store->get(kit::AppUpdates::lastCheckKey));
    EXPECT_EQ(store->getString("other"), "kept");

    // The test address alone changes nothing; it counts only together with VELTO_BOT_DESKTOP.
    auto own = ConnectUpdates::updateDefaultsFor({{"VELTO_TEST_UPDATES_URL", "http://127.0.0.1:9/m.json"}}, dir.path());
    EXPECT_FALSE(own->get(kit::AppUpdates::urlKey));
}

}  // namespace
}  // namespace velto::connect
