// The home set-up on a fake set-up tool: real child processes, a manual wall clock for the records' times.

#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/dispatch/Clock.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "tests/VeltoConnect/home/FakeSetupTool.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using Stage = SetupProgress::Stage;

// Holds what a HomeSetup works on and counts its callbacks. The members build on one another in
// order: home is a path inside dir, and the clock runs on the loop. The callbacks set in make()
// capture this rig, so the rig must stay in place and outlive the HomeSetup; the tests declare it
// first for that reason.
struct HomeRig {
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    platform::MainLoop loop;
    // Nothing in these tests advances this clock, so each record bears the same time.
    platform::ManualClock clock{loop, platform::Date::fromUnix(1767225600)};  // 2026-01-01T00:00:00Z
    std::vector<SetupProgress> reports;
    int finished = 0, ready = 0, changes = 0;

    HomeRig() { std::filesystem::create_directories(home); }
    platform::Environment env() const { return {{"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}}; }

    // What is installed is read when the HomeSetup is built. Files laid down before this call are
    // seen at once, those laid down after it only when a start run has ended.
    std::unique_ptr<HomeSetup> make(std::optional<std::filesystem::path> tool) {
        auto h = std::make_unique<HomeSetup>(loop, clock, std::move(tool), home, env());
        h->onProgress = [this](const SetupProgress& p) { reports.push_back(p); };
        h->onFinished = [this] { ++finished; };
        h->onReady = [this] { ++ready; };
        h->onChange([this] { ++changes; });
        return h;
    }
    // Runs the loop until the child has ended, then once more for whatever is still queued, so
    // callbacks are counted before the test looks. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void waitIdle(HomeSetup& h) {
        ASSERT_TRUE(loop.runUntil([&] { return !h.busy(); }, 20s));
        loop.runUntilIdle();
    }
    // Each file gets the same content, so the tests tell installs apart by path alone.
    void install(const std::string& rel) { dir.write("home/.velto/" + rel, "x"); }
};

// Flattens reports for comparison. A failed report gives its error and the others their text, so
// the text of a failed one is not seen here.
std::vector<std::pair<Stage, std::optional<std::string>>> stagesOf(const std::vector<SetupProgress>& reports) {
    std::vector<std::pair<Stage, std::optional<std::string>>> out;
    for (auto& r : reports) out.emplace_back(r.stage, r.stage == Stage::failed ? r.error : r.text);
    return out;
}

// The marker file hides a hub but not a helper: app/hub.mjs with hub-setup-unfinished reads as
// none, and adding the helper's file makes it helper, still unfinished.
TEST(HomeSetup, DetectsWhatIsInstalled) {
    struct Case {
        std::vector<std::string> files;
        HomeInstall installed;
        bool unfinished;
    };
    const Case cases[] = {
        {{}, HomeInstall::none, false},
        {{"app/hub.mjs"}, HomeInstall::hub, false},
        {{"app/hub.mjs", "hub-setup-unfinished"}, HomeInstall::none, true},
        {{"app/hub.mjs", "hub-setup-unfinished", "helper/chat-helper.mjs"}, HomeInstall::helper, true},
        {{"helper/chat-helper.mjs"}, HomeInstall::helper, false},
    };
    for (const auto& c : cases) {
        HomeRig rig;
        for (auto& f : c.files) rig.install(f);
        auto tool = test::fakeSetupTool(rig.dir, {});
        auto h = rig.make(tool);
        EXPECT_EQ(h->installed(), c.installed);
        EXPECT_EQ(h->unfinished(), c.unfinished);
        // With a tool at hand, a full set-up needs an empty computer, while adding here is refused
        // only by a finished hub. A helper alone therefore gives false here and true on the next
        // line.
        EXPECT_EQ(h->canSetUp(), c.installed == HomeInstall::none);
        EXPECT_EQ(h->canAddHere(), c.installed != HomeInstall::hub);
    }
}

// Follows one join from start to end, through the reports, the final state, the callbacks and what
// the child was given.
TEST(HomeSetup, AJoinRunReportsEachSayInOrderAndEndsReady) {
    HomeRig rig;
    // The first chunk breaks off inside a word, so "Fetch" and "ing" must be joined across two
    // writes. The line also ends in CR LF, the object without "say" or "done" gives no report, and
    // whatever follows the done line is ignored.
    auto tool = test::fakeSetupTool(rig.dir,
                                    {"{\"say\":\"Fetch", "ing\"}\r\n{\"say\":\"Installing\"}\n{\"other\":1}\n",
                                     "{\"done\":true,\"text\":\"Added.\"}\n{\"say\":\"never read\"}"});
    auto h = rig.make(tool);
    // It is laid down after make(), so finding the helper below proves that a finished run looks
    // at the disk again.
    rig.install("helper/chat-helper.mjs");  // the tool installs the helper
    h->start(HomeChoice::join);
    EXPECT_EQ(h->busy(), "Adding this computer to your Velto");
    EXPECT_EQ(h->choice(), HomeChoice::join);
    rig.waitIdle(*h);
    using P = std::pair<Stage, std::optional<std::string>>;
    EXPECT_EQ(stagesOf(rig.reports), (std::vector<P>{{Stage::starting, "Adding this computer to your Velto"},
                                                     {Stage::installing, "Fetching"},
                                                     {Stage::installing, "Installing"},
                                                     {Stage::done, "Added."}}));
    for (auto& r : rig.reports) {
        EXPECT_EQ(r.choice, "join");
        // The pid is that of the process running HomeSetup, here the test itself, not the child's.
        EXPECT_EQ(r.pid, ::getpid());
        EXPECT_EQ(r.at, "2026-01-01T00:00:00.000Z");
    }
    EXPECT_FALSE(h->failed());
    EXPECT_EQ(h->result(), "Added.");
    // The progress is cleared once the run is over; the closing words live on in result().
    EXPECT_EQ(h->progress(), std::nullopt);
    EXPECT_EQ(h->installed(), HomeInstall::helper);
    EXPECT_EQ(rig.finished, 1);
    // Ready is called because the helper is there after the run. The table in the next test
    // installs nothing and expects 0.
    EXPECT_EQ(rig.ready, 1);
    // The install root's arguments come after the command's, and HOME is the one given.
    EXPECT_EQ(test::readWholeFile(tool.string() + ".args"),
              "join\n--json\n--root\n" + (rig.home / ".velto").string() + "\n");
    EXPECT_EQ(test::readWholeFile(tool.string() + ".home"), rig.home.string());
}

// Covers the ways a run can end. Success needs a complete done line that says true, an exit status
// of 0 and an end within the limit.
TEST(HomeSetup, EachRoadEndsWithItsWords) {
    const std::string didnt(HomeSetup::didntFinish);
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        int status;
        double sleep;
        bool missingTool;
        bool failed;
        std::optional<std::string> result;
    };
    // The exit status outweighs the done line: with status 1 the run has failed, yet "Added."
    // stays as its words. A final line without a line feed counts as no final line.
    const Case cases[] = {
        {"done true without text", {"{\"done\":true}\n"}, 0, 0, false, false, std::nullopt},
        {"done false with text", {"{\"done\":false,\"text\":\"No code.\"}\n"}, 0, 0, false, true, "No code."},
        {"exit 1 after done true", {"{\"done\":true,\"text\":\"Added.\"}\n"}, 1, 0, false, true, "Added."},
        {"no final line", {"{\"say\":\"a\"}\n"}, 0, 0, false, true, didnt},
        {"last line without line feed is lost", {"{\"done\":true}"}, 0, 0, false, true, didnt},
        {"time-out", {"{\"done\":true}\n"}, 0, 5, false, true, std::string(SetupEnding::tookTooLong)},
        {"tool gone", {}, 0, 0, true, true, std::string(SetupEnding::couldNotStart)},
    };
    for (const auto& c : cases) {
        HomeRig rig;
        auto tool = test::fakeSetupTool(rig.dir, c.chunks, c.status, c.sleep);
        auto h = rig.make(tool);
        // The time-out row sleeps 5 s against a limit of 0.5 s. Its done line has long been
        // printed by then, but the run still fails, because the child has not ended.
        h->limit = c.sleep > 0 ? 0.5s : 20s;
        // The tool goes after make(), so HomeSetup still holds its path and the failure comes from
        // starting it.
        if (c.missingTool) std::filesystem::remove(tool);
        h->start(HomeChoice::start);
        rig.waitIdle(*h);
        EXPECT_EQ(h->failed(), c.failed) << c.what;
        EXPECT_EQ(h->result(), c.result) << c.what;
        ASSERT_FALSE(rig.reports.empty());
        const auto& last = rig.reports.back();
        EXPECT_EQ(last.stage, c.failed ? Stage::failed : Stage::done) << c.what;
        // The words sit in error for a failed run and in text for a good one, and the other field
        // stays empty. "done true without text" leaves both empty.
        EXPECT_EQ(c.failed ? last.error : last.text, c.result) << c.what;
        EXPECT_EQ(c.failed ? last.text : last.error, std::nullopt) << c.what;
        // A failed run counts as finished too; only ready depends on what is installed.
        EXPECT_EQ(rig.finished, 1) << c.what;
        EXPECT_EQ(rig.ready, 0) << c.what;  // nothing is installed
    }
}

// A check runs the tool's repair command and keeps its words, but leaves the choice, the detected
// install and both callbacks alone.
TEST(HomeSetup, TheCheckRunCallsNeitherCallback) {
    HomeRig rig;
    auto tool = test::fakeSetupTool(rig.dir, {"{\"done\":true,\"text\":\"All good.\"}\n"});
    auto h = rig.make(tool);
    // This comes after make(), so a new detection would turn none into hub.
    rig.install("app/hub.mjs");
    h->check();
    rig.waitIdle(*h);
    EXPECT_EQ(h->result(), "All good.");
    EXPECT_EQ(h->installed(), HomeInstall::none);  // not detected again
    EXPECT_EQ(h->choice(), std::nullopt);
    EXPECT_EQ(rig.finished + rig.ready, 0);
    for (auto& r : rig.reports) EXPECT_EQ(r.choice, "check");
    // The first two arguments take 7 characters each with their line feeds, which makes 14; the
    // root that follows is not compared here.
    EXPECT_EQ(test::readWholeFile(tool.string() + ".args").substr(0, 14), "repair\n--json\n");
}

TEST(HomeSetup, OneRunAtATime) {
    HomeRig rig;
    // The 0.3 s sleep keeps the child alive while the calls below are made.
    auto tool = test::fakeSetupTool(rig.dir, {"{\"done\":true}\n"}, 0, 0.3);
    auto h = rig.make(tool);
    h->start(HomeChoice::join);
    const auto reportsBefore = rig.reports.size();
    h->start(HomeChoice::start);  // changes the choice, starts nothing
    h->check();
    EXPECT_EQ(h->choice(), HomeChoice::start);
    // The busy words still belong to the running join, although the choice has already moved to
    // start.
    EXPECT_EQ(h->busy(), "Adding this computer to your Velto");
    // While a run is on, an ask is turned down without a report, unlike the refusals in the next
    // test, which each report once.
    EXPECT_FALSE(h->startWhenAsked());
    EXPECT_EQ(rig.reports.size(), reportsBefore);
    rig.waitIdle(*h);
    // The second start and the check were dropped, not queued, so only the join finishes.
    EXPECT_EQ(rig.finished, 1);
}

// The reasons are tried in order: a hub already here, no tool, then a pending move. A row also has
// the later reasons true, so it passes only if the earlier one wins.
TEST(HomeSetup, TheStartAskRefusesInItsOrder) {
    struct Case {
        const char* what;
        bool tool;
        bool hub;
        bool mustMove;
        Stage stage;
        std::string words;
    };
    // A hub already here is reported as done, not failed, since what was asked for exists.
    const Case cases[] = {
        {"hub here, no tool", false, true, true, Stage::done, std::string(HomeSetup::alreadyRunning)},
        {"no tool, must move", false, false, true, Stage::failed, std::string(HomeSetup::noTool)},
        {"must move", true, false, true, Stage::failed, std::string(HomeSetup::moveFirst)},
    };
    for (const auto& c : cases) {
        HomeRig rig;
        if (c.hub) rig.install("app/hub.mjs");
        auto tool = test::fakeSetupTool(rig.dir, {});
        auto h = rig.make(c.tool ? std::optional(tool) : std::nullopt);
        h->setMustMove(c.mustMove);
        // Counted after setMustMove, so a change announced by that call can't stand in for the one
        // the ask must make.
        const int changes = rig.changes;
        EXPECT_FALSE(h->startWhenAsked()) << c.what;
        ASSERT_EQ(rig.reports.size(), 1u) << c.what;
        EXPECT_EQ(rig.reports[0].stage, c.stage) << c.what;
        EXPECT_EQ(rig.reports[0].choice, "start");
        EXPECT_EQ(c.stage == Stage::done ? rig.reports[0].text : rig.reports[0].error, c.words) << c.what;
        // The same words for the screen: an ask from outside gets its answer where the user looks too.
        EXPECT_GT(rig.changes, changes) << c.what;
        EXPECT_EQ(h->result(), c.words) << c.what;
        EXPECT_EQ(h->failed(), c.stage == Stage::failed) << c.what;
        EXPECT_EQ(h->choice(), std::nullopt);
    }
    // With nothing in the way the ask is accepted and a real run starts. It is waited for, so the
    // child has ended before its folder goes.
    HomeRig rig;
    auto h = rig.make(test::fakeSetupTool(rig.dir, {"{\"done\":true}\n"}));
    EXPECT_TRUE(h->startWhenAsked());
    EXPECT_EQ(h->busy(), "Starting a new Velto on this computer");
    rig.waitIdle(*h);
}

// Unlike an ask from outside, start() and check() say nothing when there is no tool: no run, no
// report.
TEST(HomeSetup, WithoutAToolNothingRuns) {
    HomeRig rig;
    auto h = rig.make(std::nullopt);
    h->start(HomeChoice::join);
    h->check();
    EXPECT_EQ(h->busy(), std::nullopt);
    EXPECT_TRUE(rig.reports.empty());
    EXPECT_FALSE(h->canSetUp());
    EXPECT_FALSE(h->canAddHere());
}

// The tool is looked for at Velto/velto-setup below the given folder. The same file is refused
// until it is written again as executable.
TEST(HomeSetup, SetupToolNeedsAnExecutableFile) {
    test::TempDir dir;
    EXPECT_EQ(setupToolURL(std::nullopt), std::nullopt);
    EXPECT_EQ(setupToolURL(dir.path()), std::nullopt);
    dir.write("Velto/velto-setup", "#!/bin/sh\n");
    EXPECT_EQ(setupToolURL(dir.path()), std::nullopt);
    auto tool = dir.write("Velto/velto-setup", "#!/bin/sh\n", true);
    EXPECT_EQ(setupToolURL(dir.path()), tool);
    // HOME is taken as it stands; a relative path is not made absolute.
    EXPECT_EQ(homeFolderURL({{"HOME", "relative/place"}}), std::filesystem::path("relative/place"));
}

}  // namespace
}  // namespace velto::connect
