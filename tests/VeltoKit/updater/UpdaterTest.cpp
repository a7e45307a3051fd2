/*
 * Runs an updater end to end against real signed archives and a real app folder in a temporary
 * directory, with a table in memory standing in for the network and a clock the tests move by
 * hand. A typical test publishes a release, runs a check, waits for the stage to go from
 * downloading to ready, installs, and then reads the version back from disk. Two kinds of time are
 * in play: schedules and fetch delays follow the manual clock and need an advance, while preparing
 * an archive and relaunching take real time and are waited for on the loop. The fixture's
 * defaults, file table and app folder are shared by the updaters a test makes, so what one stores
 * or installs is there for the next.
 */
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/BundleFacts.h"
#include "VeltoKit/updater/AppUpdater.h"
#include "VeltoKit/updater/UpdateCheckAlert.h"
#include "tests/VeltoKit/updater/ReleaseFixture.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::kit;
using velto::test::makeApp;
using velto::test::readWholeFile;
using Path = std::filesystem::path;
namespace platform = velto::platform;
using platform::Duration;

namespace {

const std::string connectId = "com.kestrelby.velto.connect";
const std::string connectName = "Velto Connect";
// Ends in a slash because file names are appended to it directly, as in base + "manifest.json".
const std::string base = "https://updates.example.com/r/";

// Serves files from a table; waits on the test's clock where asked.
struct FakeFetcher : UpdateFetching {
    // Held by reference, so the clock has to outlive the fetcher; the fixture declares it earlier
    // for that reason.
    platform::Clock& clock;
    std::map<std::string, std::string> files;
    int manifestCalls = 0;
    double manifestDelay = 0;
    double downloadDelay = 0;
    std::vector<std::string> downloads;

    explicit FakeFetcher(platform::Clock& c) : clock(c) {}

    asio::awaitable<platform::Result<std::string, UpdateError>> manifestData(std::string url) override {
        // Signature addresses are left out of the count, so one check adds one however many
        // signatures are read this way. The count goes up before the wait and the lookup, so a
        // check that ends in a 404 is counted too.
        if (!url.ends_with(".sig")) ++manifestCalls;
        if (manifestDelay > 0) co_await clock.sleep(Duration(manifestDelay));
        // Looked up after the wait, so the answer is what the table holds when the delay ends, not
        // when the request was made.
        auto it = files.find(url);
        if (it == files.end()) co_return UpdateError(UpdateFailure::couldntInstall("The update address answered 404, not a release."));
        co_return it->second;
    }

    asio::awaitable<platform::Result<platform::Done, UpdateError>> download(std::string url, std::filesystem::path to,
                                                                            std::optional<int64_t>, Progress progress) override {
        // Recorded before the wait, so a download that is later cancelled is listed as well.
        downloads.push_back(url);
        // A false result from the sleep means the wait was cut short. Returning here keeps a
        // dropped download from writing its file; with no delay set, the download can't be
        // cancelled at this point.
        if (downloadDelay > 0 && !co_await clock.sleep(Duration(downloadDelay)))
            co_return UpdateError::other("Cancelled.");
        auto it = files.find(url);
        if (it == files.end()) co_return UpdateError(UpdateFailure::couldntInstall("The download address answered 404. Nothing was changed."));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before progress reports 1.0 and the caller goes on to read it.
        std::ofstream(to, std::ios::binary) << it->second;
        if (progress) progress(1.0);
        co_return platform::Done{};
    }
};

// A store whose team key is held back at its first reading, which then reads a wrong key.
struct HeldKeyDefaults : platform::UserDefaults {
    std::shared_ptr<platform::MemoryDefaults> inner;
    std::shared_ptr<velto::test::Gate> gate;
    HeldKeyDefaults(std::shared_ptr<platform::MemoryDefaults> i, std::shared_ptr<velto::test::Gate> g)
        : inner(std::move(i)), gate(std::move(g)) {}
    std::optional<nlohmann::json> get(std::string_view key) const override {
        // The key name is compared first, so readings of other settings don't touch the gate. Once
        // the gate no longer answers true, the team key comes from the inner store like the rest,
        // which is how a second prepare gets the right key while the first gets the wrong one.
        if (key == "updates.teamKey" && gate->pass()) return nlohmann::json(velto::test::SigningKey().publicBase64);
        return inner->get(key);
    }
    // Writes go to the shared inner store, so the fixture's defaults and this wrapper see the same
    // settings.
    bool set(std::string_view key, nlohmann::json value) override { return inner->set(key, std::move(value)); }
    bool remove(std::string_view key) override { return inner->remove(key); }
    std::vector<std::string> keys() const override { return inner->keys(); }
};

// Gives work without a result a value to return, so that run can hand it to runOnLoop.
asio::awaitable<bool> finished(asio::awaitable<void> work) {
    co_await std::move(work);
    co_return true;
}

// Members are built in the order they are declared and destroyed in reverse. The app needs the
// directory and the marker path, the fetcher needs the clock, and the clock needs the loop, so
// moving one of these lines up can read a member that isn't built yet. In the other direction, the
// fixture lets go of its updater and fetcher before the clock and loop they were given.
struct Updater : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    velto::test::TempDir dir;
    velto::test::SigningKey key;
    // The made apps get this path, and their program leaves its version here when it runs. Tests
    // read it to tell that a new copy was really started, not just put in place.
    Path marker = dir / "ran";
    Path app = makeApp(dir / "Applications", connectName, connectId, "2026.11.8.0", marker.string());
    std::shared_ptr<platform::MemoryDefaults> defaults = std::make_shared<platform::MemoryDefaults>();
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>(clock);
    std::shared_ptr<AppUpdater> updater;
    std::vector<Path> reopened;

    void SetUp() override {
        // The public half of the key that publish signs with. Without the match, the updater would
        // refuse the releases the tests publish.
        defaults->set("updates.teamKey", key.publicBase64);
        defaults->set("updates.url", base + "manifest.json");
    }

    // Builds an updater over the fixture's shared state, as a launch of 2026.11.8.0 would, and
    // keeps it in the fixture too. A test that needs the updater gone therefore has to reset both
    // its own pointer and the member. Calling it again replaces the member but leaves an earlier
    // pointer valid.
    std::shared_ptr<AppUpdater> make() {
        AppUpdater::Setup setup;
        setup.kind = ReleaseFileKind::connect;
        setup.running = app;
        setup.installedVersion = "2026.11.8.0";
        setup.defaults = defaults;
        setup.handoff = UpdateHandoff(dir / "connect" / UpdateHandoff::fileName);
        setup.fetcher = fetcher;
        setup.commands = std::make_shared<SystemCommands>();
        setup.cache = dir / "cache";
        updater = std::make_shared<AppUpdater>(loop, clock, setup);
        // Takes the place of the default reopening, which would start the new copy and end the
        // process, here the test run itself. The path is only noted, so tests can check whether a
        // reopening was asked for.
        updater->onInstalled = [this](const Path& p) { reopened.push_back(p); };
        updater->exitProcess = [](int) { FAIL() << "the process would have ended"; };
        return updater;
    }

    // A signed release of `version` beside the manifest, which now lists it.
    void publish(const std::string& version) {
        auto source = dir / ("src-" + version);
        auto made = makeApp(source, connectName, connectId, version, marker.string());
        auto archive = dir / ("Velto-" + version + ".tar.xz");
        ASSERT_TRUE(velto::test::archiveApp(archive, made));
        auto bytes = readWholeFile(archive);
        const std::string name = "Velto-" + version + ".tar.xz";
        fetcher->files[base + name] = bytes;
        fetcher->files[base + name + ".sig"] = key.sign(bytes);
        fetcher->files[base + "manifest.json"] =
            writeManifest({1, version, "What's new", {}, {}, {{name, "connect", velto::test::sha256Hex(bytes), int64_t(bytes.size())}}});
    }

    // Only the loop is driven, not the clock. Work that sleeps on the manual clock is spawned
    // instead, so the test can advance the clock while it is pending.
    void run(asio::awaitable<void> work) { velto::test::runOnLoop(loop, finished(std::move(work))); }

    // For work that finishes in real time, such as unpacking or a relaunched program. The 20
    // seconds are an upper limit, and running into it fails the test without stopping it, so the
    // checks that follow still report.
    void waitFor(const std::function<bool()>& done) { EXPECT_TRUE(loop.runUntil(done, std::chrono::seconds(20))); }

    // Read from the app's folder on each call, so it shows what an install really left on disk and
    // not what the updater believes.
    std::string appVersion() { return platform::BundleFacts::at(app).info.text("CFBundleShortVersionString").value_or(""); }
};

}  // namespace

// The launch check comes 8 s after start and the first wake 1800 s later, at 1808 s. At launch a
// check is made if the last one is at least 300 s old; at a wake it must be nearly as old as the
// interval, with a minute's allowance: 24 × 3600 − 60 = 86,340 s. The counts are running totals,
// so 1 then 2 means one check at each point.
TEST_F(Updater, ScheduleAtLaunchAndOnWakes) {
    struct Case {
        std::string what;
        // The offsets subtract the time until the moment under test. A last check 300 − 8 = 292 s
        // old at start is exactly 300 s old at launch, and one 86340 − 1808 = 84,532 s old at
        // start reaches 86,340 s at the wake.
        std::optional<double> ago;  // of the stored last check, at start
        int64_t everyHours;
        std::string url;
        int atLaunch;
        int atFirstWake;
    } cases[] = {
        {"never checked", std::nullopt, 24, base + "manifest.json", 1, 2},
        {"299 s at launch", 299 - 8, 24, base + "manifest.json", 0, 0},
        {"300 s at launch", 300 - 8, 24, base + "manifest.json", 1, 1},
        // The launch check fails (nothing published), so the last check stays put until the wake.
        {"86,339 s at the wake", 86339 - 1808, 24, base + "manifest.json", 1, 1},
        {"86,340 s at the wake", 86340 - 1808, 24, base + "manifest.json", 1, 2},
        {"only when asked", std::nullopt, 0, base + "manifest.json", 0, 0},
        {"no address", std::nullopt, 24, "", 0, 0},
        {"the clock went back", -600, 24, base + "manifest.json", 1, 1},
    };
    for (const auto& c : cases) {
        fetcher->manifestCalls = 0;
        defaults->set("updates.url", c.url);
        defaults->set("updates.everyHours", c.everyHours);
        if (c.ago)
            defaults->set("updates.lastCheck", nlohmann::json{{"date", (clock.now() - Duration(*c.ago)).sinceReference}});
        else
            defaults->remove("updates.lastCheck");
        auto u = make();
        u->start();
        // The second start must not begin a second schedule, or the counts below would double.
        u->start();
        // Stopping a tenth of a second short shows that the launch check waits the full 8 s.
        clock.advance(Duration(7.9));
        EXPECT_EQ(fetcher->manifestCalls, 0) << c.what;
        clock.advance(Duration(0.1));
        EXPECT_EQ(fetcher->manifestCalls, c.atLaunch) << c.what;
        clock.advance(Duration(1800));
        EXPECT_EQ(fetcher->manifestCalls, c.atFirstWake) << c.what;
        // Nothing holds the loop's updater: the loop ends at its next wake.
        u.reset();
        updater.reset();
        clock.advance(Duration(1800));
        EXPECT_EQ(clock.pendingTimers(), 0u) << c.what;
    }
}

TEST_F(Updater, StatusLineAndAddress) {
    defaults->remove("updates.url");
    auto u = make();
    EXPECT_TRUE(u->isOff());
    EXPECT_EQ(u->statusLine(), "No update address is set, so Velto won't check for updates.");
    run(u->checkNow());
    EXPECT_EQ(u->outcome(), UpdateOutcome::off());
    EXPECT_EQ(fetcher->manifestCalls, 0);

    // A lone line break counts as an address, so the updater isn't off, yet the check still ends
    // with the off outcome. The status line then speaks of a changed address instead of a missing
    // one.
    u->setUrl("\n");
    EXPECT_FALSE(u->isOff());
    EXPECT_EQ(u->statusLine(), "Not checked yet");
    run(u->checkNow());
    EXPECT_EQ(u->outcome(), UpdateOutcome::off());
    EXPECT_EQ(u->statusLine(), "Not checked since the address changed");

    // The stored address loses its trailing space, while url() gives back the text as typed, so a
    // field bound to it doesn't change under the user's hands.
    u->setUrl(base + "manifest.json ");
    EXPECT_EQ(defaults->getString("updates.url"), base + "manifest.json");
    EXPECT_EQ(u->url(), base + "manifest.json ");
    // The clock moves 10 s before the failing check, so a date stamped by it would differ from
    // this one. Only the successful check further down moves the last check to the present.
    const auto before = u->lastCheck();
    clock.advance(Duration(10));
    run(u->checkNow());
    EXPECT_EQ(u->statusLine(), "The update address answered 404, not a release.");
    EXPECT_EQ(u->lastCheck(), before);
    publish("2026.11.8.0");
    run(u->checkNow());
    EXPECT_EQ(u->statusLine(), "Up to date (2026.11.8.0)");
    EXPECT_EQ(u->lastCheck(), clock.now());
    u->setUrl(base + "other.json");
    EXPECT_EQ(u->statusLine(), "Not checked since the address changed");
    // The 5 is stored as given, but a new updater reading the same store reports 24. What is
    // stored is therefore not always the interval in use.
    u->setEveryHours(5);
    EXPECT_EQ(defaults->getInt("updates.everyHours"), 5);
    EXPECT_EQ(make()->everyHours(), 24);
    // Off is an address of blanks alone, Unicode's included; a line break is not one.
    u->setUrl("\u00a0\u3000\t");
    EXPECT_TRUE(u->isOff());
    u->setUrl("\u2028");
    EXPECT_FALSE(u->isOff());
}

// Before the first check of a run, a check of an earlier run is the last word; the address didn't change.
TEST_F(Updater, ALaunchAfterAnEarlierCheckSaysWhenItWas) {
    defaults->set("updates.lastCheck", nlohmann::json{{"date", (clock.now() - Duration(7200)).sinceReference}});
    auto u = make();
    // The off outcome is also what an updater holds before its first check, so the status line
    // can't go by the outcome alone. Here it uses the stored date, 7200 s back, which gives 2
    // hours.
    EXPECT_EQ(u->outcome(), UpdateOutcome::off());
    EXPECT_EQ(u->statusLine(), "Checked 2 hours ago");
    u->setUrl(base + "other.json");
    EXPECT_EQ(u->statusLine(), "Not checked since the address changed");
}

TEST_F(Updater, ConcurrentChecksRunOnce) {
    publish("2026.11.9.0");
    auto u = make();
    // Keeps the stage at found once the check ends; otherwise a download would start and the last
    // expectation would fail.
    u->setAutoDownload(false);
    fetcher->manifestDelay = 5;
    auto first = platform::spawn(loop, u->checkNow());
    auto second = platform::spawn(loop, u->checkNow());
    loop.runUntilIdle();
    EXPECT_EQ(u->phase(), UpdaterPhase::checking());
    // The second call returns at once instead of waiting for the first one's result, so a caller
    // that needs the outcome has to watch the phase.
    EXPECT_TRUE(second.done());
    EXPECT_EQ(fetcher->manifestCalls, 1);
    clock.advance(Duration(5));
    EXPECT_TRUE(first.done());
    EXPECT_EQ(u->statusLine(), "Update available: 2026.11.9.0");
    EXPECT_EQ(u->stage(), UpdateStage::found(*u->outcome().offer));
}

TEST_F(Updater, FoundReadyInstalledThenTheNewCopyRuns) {
    publish("2026.11.9.0");
    auto u = make();
    std::vector<std::string> lines;
    // Repeated lines are dropped because a change can be announced without the phase line being
    // different, for instance when only the stage moves.
    u->onChange([&] {
        std::string line = u->phase().kind == UpdaterPhase::Kind::idle ? "idle" : u->phase().line;
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    });
    run(u->checkNow());
    // With automatic download on, the check returns as soon as the download has begun. Preparing
    // the archive goes on afterwards, hence the wait that follows.
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::downloading);
    waitFor([&] { return u->stage().kind != UpdateStage::Kind::downloading; });
    ASSERT_EQ(u->stage().kind, UpdateStage::Kind::ready) << u->stageProblem().value_or("");
    EXPECT_EQ(u->statusLine(), "Update 2026.11.9.0 is ready. Restart to Update.");
    EXPECT_FALSE(u->offer());
    // A check finding the same version keeps the ready update, and so does one saying it's up to date.
    run(u->checkNow());
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::ready);

    u->onInstalled = nullptr;
    // Besides noting the path, this really relaunches the app, so the marker can show that the new
    // copy runs. The process isn't ended, since the fixture's exit hook would fail the test.
    u->onInstalled = [&](const Path& a) { reopened.push_back(a); AppUpdateInstaller::relaunch(a, std::nullopt, "/bin/sh"); };
    lines.clear();
    run(u->install());
    EXPECT_EQ(u->installMessage(), "Updated to 2026.11.9.0. Reopening.");
    EXPECT_FALSE(u->installFailed());
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::installed);
    // After an install the updater counts the new version as the one installed, though this
    // process was set up as 2026.11.8.0.
    EXPECT_EQ(u->outcome(), UpdateOutcome::upToDate("2026.11.9.0", "2026.11.9.0"));
    EXPECT_EQ(lines, (std::vector<std::string>{"Starting", "Replacing the app", "idle"}));
    EXPECT_EQ(reopened, std::vector<Path>{app});
    EXPECT_EQ(appVersion(), "2026.11.9.0");
    // Installing leaves a note with the new version and the address it came from, read back here
    // through a separate handoff object on the same file.
    EXPECT_EQ((UpdateHandoff(dir / "connect" / UpdateHandoff::fileName).read()),
              (UpdateHandoff::Note{"2026.11.9.0", base + "manifest.json"}));
    // The relaunch script waits a second, then runs the new copy's program.
    waitFor([&] { return readWholeFile(marker) == "2026.11.9.0\n"; });
}

TEST_F(Updater, DefaultReopenEndsTheProcessOrSaysToOpenAgain) {
    publish("2026.11.9.0");
    std::vector<int> exits;
    // The default reopen, with the shell and the process's end injected.
    auto fresh = std::make_shared<AppUpdater>(loop, clock, AppUpdater::Setup{ReleaseFileKind::connect, app, "2026.11.8.0", defaults,
                                                                            {}, UpdateHandoff(dir / "h.json"), fetcher,
                                                                            std::make_shared<SystemCommands>(), dir / "cache", {}});
    // With a shell that doesn't exist the relaunch can't start. The install still counts as a
    // success and the process must stay alive, because ending it would leave the user with no app
    // open.
    fresh->relaunchShell = "/no/such/shell";
    fresh->exitProcess = [&](int status) { exits.push_back(status); };
    run(fresh->checkNow());
    run(fresh->install());
    EXPECT_EQ(fresh->installMessage(), "Updated to 2026.11.9.0. Open the app again to use it.");
    EXPECT_FALSE(fresh->installFailed());
    EXPECT_TRUE(exits.empty());

    publish("2026.11.10.0");
    // Plays the next launch: the app on disk is already 2026.11.9.0 from the first half, so the
    // installed version given here has to match it.
    auto next = std::make_shared<AppUpdater>(loop, clock, AppUpdater::Setup{ReleaseFileKind::connect, app, "2026.11.9.0", defaults,
                                                                           {}, UpdateHandoff(dir / "h.json"), fetcher,
                                                                           std::make_shared<SystemCommands>(), dir / "cache", {}});
    // The stage is only found when install is called, so install has to fetch and prepare the
    // release itself.
    next->setAutoDownload(false);
    next->exitProcess = [&](int status) { exits.push_back(status); };
    run(next->checkNow());
    run(next->install());
    EXPECT_EQ(exits, std::vector<int>{0});
    waitFor([&] { return readWholeFile(marker) == "2026.11.10.0\n"; });
}

TEST_F(Updater, NewerVersionMidDownload) {
    publish("2026.11.9.0");
    auto u = make();
    fetcher->downloadDelay = 100;
    run(u->checkNow());
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::downloading);
    // The first download is still asleep on the clock. The next check has to drop it and start
    // over with the newer release, while the stage reads downloading throughout.
    publish("2026.11.10.0");
    run(u->checkNow());
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::downloading);
    EXPECT_EQ(u->stage().offer()->version, "2026.11.10.0");
    clock.advance(Duration(100));
    waitFor([&] { return u->stage().kind != UpdateStage::Kind::downloading; });
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::ready);
    EXPECT_EQ(u->readyOffer()->version, "2026.11.10.0");
    // The dropped version's cache folder must be gone, so that old releases don't pile up.
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.9.0"));
}

TEST_F(Updater, InstallWaitsForTheDownloadInFlight) {
    publish("2026.11.9.0");
    auto u = make();
    fetcher->downloadDelay = 50;
    run(u->checkNow());
    // Spawned because it can't end until the clock moves: it waits for the 50 s download and then
    // goes on to install by itself.
    auto installing = platform::spawn(loop, u->install());
    loop.runUntilIdle();
    EXPECT_EQ(u->phase(), UpdaterPhase::installing("Finishing the download"));
    run(u->install());  // a second one changes nothing
    clock.advance(Duration(50));
    waitFor([&] { return installing.done(); });
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::installed);
    EXPECT_EQ(appVersion(), "2026.11.9.0");
}

TEST_F(Updater, HooksHoldBackOrReplaceTheInstall) {
    publish("2026.11.9.0");
    auto u = make();
    run(u->checkNow());
    waitFor([&] { return u->stage().kind == UpdateStage::Kind::ready; });

    u->waitReason = [] { return std::optional<std::string>("Velto is writing a reply."); };
    // A wait reason stops the install before it begins. It is reported as a failure with the
    // reason as its message, but the ready update is kept, so trying again needs no new download.
    run(u->install());
    EXPECT_EQ(u->installMessage(), "Velto is writing a reply.");
    EXPECT_TRUE(u->installFailed());
    EXPECT_EQ(u->phase(), UpdaterPhase::idle());
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::ready);
    u->waitReason = nullptr;

    AppUpdater::Reporter kept;
    std::vector<std::string> shown;
    u->onChange([&] {
        if (u->phase().kind == UpdaterPhase::Kind::installing && (shown.empty() || shown.back() != u->phase().line))
            shown.push_back(u->phase().line);
    });
    u->customInstall = [&](UpdateOffer, AppUpdater::Reporter progress) -> asio::awaitable<AppUpdater::CustomResult> {
        // Keeps the reporter past the end of the install, to call it when its install is long
        // over.
        kept = progress;
        progress("one");
        progress("two");
        co_await clock.sleep(Duration(1));
        co_return AppUpdater::CustomResult{false, "The set-up tool couldn't update Velto.", false};
    };
    auto task = platform::spawn(loop, u->install());
    clock.advance(Duration(1));
    EXPECT_TRUE(task.done());
    // Both lines reach the observer in order, although they are reported without a pause between
    // them.
    EXPECT_EQ(shown, (std::vector<std::string>{"Starting", "one", "two"}));
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::ready);
    EXPECT_TRUE(u->installFailed());
    EXPECT_EQ(u->installMessage(), "The set-up tool couldn't update Velto.");
    EXPECT_EQ(u->outcome().kind, UpdateOutcome::Kind::available);
    // A report from a finished install must be ignored, or the phase would go back to installing
    // with nothing left to end it.
    kept("late");
    loop.runUntilIdle();
    EXPECT_EQ(u->phase(), UpdaterPhase::idle());

    // With a custom install, nothing is installed at quit.
    u->installOnQuit();
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::ready);
    u->customInstall = nullptr;
    // Runs to its end within the call, as a quitting process has no loop to come back to. The app
    // is replaced and the handoff note written, but the reopening hook isn't called.
    u->installOnQuit();
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::installed);
    EXPECT_EQ(appVersion(), "2026.11.9.0");
    EXPECT_TRUE(reopened.empty());
    EXPECT_TRUE(UpdateHandoff(dir / "connect" / UpdateHandoff::fileName).read());
}

TEST_F(Updater, FailedInstallAtQuitKeepsTheApp) {
    publish("2026.11.9.0");
    auto u = make();
    run(u->checkNow());
    waitFor([&] { return u->stage().kind == UpdateStage::Kind::ready; });
    // Changes the cached archive after it was found good and became ready. The install has to look
    // at the archive again, and on a mismatch it falls back to found with the old app in place and
    // no message to show.
    std::ofstream(dir / "cache" / "2026.11.9.0" / ("Velto-2026.11.9.0.tar.xz"), std::ios::app) << "tampered";
    u->installOnQuit();
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::found);
    EXPECT_FALSE(u->installMessage());
    EXPECT_EQ(appVersion(), "2026.11.8.0");
}

// The first version given to upToDate is the one shown, and the second steps in when it is absent.
// For an offer, notes and restart text are joined by a blank line, and an empty one leaves no
// stray gap. Being ready changes the buttons from Install and Not Now to Restart to Update and
// Later.
TEST(UpdateCheckWords, Table) {
    UpdateOffer offer{"2.1.0", "Faster.", {}, "", ""};
    struct Case {
        UpdateOutcome outcome;
        std::string restart;
        bool ready;
        UpdateCheckWords words;
        std::vector<std::string> buttons;
    } cases[] = {
        {UpdateOutcome::upToDate("2.0.0", "2.1.0"), "", false, {"You're up to date", "Velto 2.0.0 is the newest version.", false, false}, {"OK"}},
        {UpdateOutcome::upToDate(std::nullopt, "2.1.0"), "", false, {"You're up to date", "Velto 2.1.0 is the newest version.", false, false}, {"OK"}},
        {UpdateOutcome::available(offer), "Velto restarts.", true, {"Update ready: 2.1.0", "Faster.\n\nVelto restarts.", true, true}, {"Restart to Update", "Later"}},
        {UpdateOutcome::available(offer), "", false, {"Update available: 2.1.0", "Faster.", true, false}, {"Install", "Not Now"}},
        {UpdateOutcome::available(UpdateOffer{"2.1.0", "", {}, "", ""}), "", false, {"Update available: 2.1.0", "", true, false}, {"Install", "Not Now"}},
        {UpdateOutcome::failed("No."), "", false, {"Couldn't check for updates", "No.", false, false}, {"OK"}},
        {UpdateOutcome::off(), "", false, {"Updates are turned off", "No update address is set, so Velto can't look for updates.", false, false}, {"OK"}},
    };
    for (const auto& c : cases) {
        auto words = UpdateCheckWords::of(c.outcome, "Velto", c.restart, c.ready);
        EXPECT_EQ(words, c.words) << c.words.title;
        EXPECT_EQ(words.buttons(), c.buttons) << c.words.title;
    }
}

TEST_F(Updater, CheckAlert) {
    publish("2026.11.9.0");
    auto u = make();
    u->setAutoDownload(false);
    struct Shown {
        std::string title, body;
        std::vector<std::string> buttons;
    };
    std::vector<Shown> shown;
    std::vector<int> answers;
    // Stands in for the dialog: it records what would be shown and answers with a button's index,
    // 0 being the first, also when no answers are left. A coroutine lambda reaches its captures
    // through the closure, so this object must live until the alert has finished.
    UpdateCheckAlert::Show present = [&](const std::string& title, const std::string& body,
                                         const std::vector<std::string>& buttons) -> asio::awaitable<int> {
        shown.push_back({title, body, buttons});
        int answer = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        co_return answer;
    };
    auto alert = [&] { return UpdateCheckAlert::run(*u, "Velto", "Velto restarts to finish.", clock, present); };

    // Index 1 is Not Now, so the alert ends after one dialog and the app is untouched.
    answers = {1};
    run(alert());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Update available: 2026.11.9.0");
    EXPECT_EQ(shown[0].body, "What's new\n\nVelto restarts to finish.");
    EXPECT_EQ(appVersion(), "2026.11.8.0");

    shown.clear();
    u->waitReason = [] { return std::optional<std::string>("A reply is running."); };
    // The first 0 chooses Install and the second dismisses the dialog that gives the reason for
    // waiting.
    answers = {0, 0};
    run(alert());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Install once the reply finishes");
    EXPECT_EQ(shown[1].body, "A reply is running.");
    EXPECT_EQ(appVersion(), "2026.11.8.0");
    u->waitReason = nullptr;

    // A check running elsewhere that outlasts the 120 polls: the alert doesn't show a stale outcome.
    shown.clear();
    fetcher->manifestDelay = 1000;
    auto elsewhere = platform::spawn(loop, u->checkNow());
    loop.runUntilIdle();
    auto waiting = platform::spawn(loop, alert());
    // 120 steps of 0.25 s make 30 s, far short of the 1000 s the other check needs. The earlier
    // outcome still offers 2026.11.9.0, and showing it would pass off an old answer as a new one.
    for (int i = 0; i < 120; ++i) clock.advance(Duration(0.25));
    EXPECT_TRUE(waiting.done());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Couldn't check for updates");
    EXPECT_EQ(shown[0].body, "Couldn't check for updates right now, and Velto will try again later.");
    // Lets the other check end before the last part, which needs a check of its own to go through.
    clock.advance(Duration(1000));
    EXPECT_TRUE(elsewhere.done());
    fetcher->manifestDelay = 0;

    shown.clear();
    answers = {0, 0};
    run(alert());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Installed");
    EXPECT_EQ(shown[1].body, "Updated to 2026.11.9.0. Reopening.");
    EXPECT_EQ(appVersion(), "2026.11.9.0");
}

TEST_F(Updater, CustomInstallCancelsTheDownloadInFlight) {
    publish("2026.11.9.0");
    auto u = make();
    fetcher->downloadDelay = 100;
    run(u->checkNow());
    ASSERT_EQ(u->stage().kind, UpdateStage::Kind::downloading);
    std::optional<UpdateOffer> handed;
    u->customInstall = [&](UpdateOffer offer, AppUpdater::Reporter) -> asio::awaitable<AppUpdater::CustomResult> {
        // Install goes straight to the custom tool instead of waiting for the download, which
        // would take another 100 s on a clock that isn't moving.
        handed = offer;
        co_return AppUpdater::CustomResult{true, "Velto was updated by the set-up tool.", false};
    };
    run(u->install());
    EXPECT_EQ(handed->version, "2026.11.9.0");
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::installed);
    EXPECT_EQ(u->installMessage(), "Velto was updated by the set-up tool.");
    loop.runUntilIdle();
    EXPECT_EQ(clock.pendingTimers(), 0u);  // the download's wait was cancelled
    // Passes the moment the dropped download would have finished, to show that it can't move the
    // stage back from installed.
    clock.advance(Duration(100));
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::installed);
    // No handoff note is written here, unlike after the updater's own install.
    EXPECT_FALSE(UpdateHandoff(dir / "connect" / UpdateHandoff::fileName).read());
}

TEST_F(Updater, ACancelledPrepareLeavesTheNewerOneAlone) {
    publish("2026.11.9.0");
    auto gate = std::make_shared<velto::test::Gate>();
    AppUpdater::Setup setup{ReleaseFileKind::connect, app, "2026.11.8.0", std::make_shared<HeldKeyDefaults>(defaults, gate),
                            {}, UpdateHandoff(dir / "h.json"), fetcher, std::make_shared<SystemCommands>(), dir / "cache", {}};
    auto u = std::make_shared<AppUpdater>(loop, clock, setup);
    u->exitProcess = [](int) { FAIL() << "the process would have ended"; };
    run(u->checkNow());
    // The first prepare's worker is held at the team key, then its download is dropped and the same
    // release is prepared anew.
    waitFor([&] { return gate->held(); });
    // Changing the address drops the prepare in progress, and changing it back lets the next check
    // find the same release. Both prepares then work on the same version's cache folder, which is
    // what makes the older one's cleanup a danger to the newer.
    u->setUrl(base + "other.json");
    u->setUrl(base + "manifest.json");
    run(u->checkNow());
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::downloading);
    // The held worker now fails its signature check.
    gate->release();
    waitFor([&] { return gate->left() && u->stage().kind == UpdateStage::Kind::ready; });
    // The condition is never true, so the loop runs for the full 300 ms and anything the old
    // worker still sends has time to arrive. Its result is ignored, since running out of time is
    // the plan.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::ready);
    // The failed worker must not have removed the unpacked app that the newer prepare left in the
    // shared folder; the install below depends on it.
    EXPECT_TRUE(std::filesystem::exists(dir / "cache" / "2026.11.9.0" / "app" / (connectName + ".app") / "Contents" / "Info.plist"));
    u->installOnQuit();
    EXPECT_EQ(u->stage().kind, UpdateStage::Kind::installed);
    EXPECT_EQ(appVersion(), "2026.11.9.0");
}
