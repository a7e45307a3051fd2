// The central model with its agents on a fake systemctl: the registration runs it starts, and what their
// answers leave in "app.json".

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/providers/ProviderLogo.h"

#include "tests/VeltoConnect/agents/AgentsFixture.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using Reply = velto::test::FakeSystemctl::Reply;

// The tests start from the state where all is well: both unit files exist and systemctl reports
// them enabled. A test that needs trouble removes the files or replaces an answer before it calls
// make().
struct ConnectModelAgentsTest : test::ConnectModelFixture {
    fixture::AgentsHere here;

    ConnectModelAgentsTest() {
        // Set before any model is made, because the model takes its agents when it is built. A
        // test that needs another setup replaces this and then calls make().
        agents = std::make_shared<AgentRegistration>(here.setup());
        for (const char* unit : {fixture::helperUnit, fixture::runnerUnit}) {
            here.writeUnit(unit);
            here.systemctl.answer(fixture::isEnabled(unit), Reply{0, "enabled\n"});
        }
    }
};

TEST_F(ConnectModelAgentsTest, TheFirstRegistrationAfterTheWelcomeWithEveryJobOnNotesThatTheJobsWork) {
    // The notes must be on disk before the model is made, as it reads them from this folder. Here
    // the welcome is over and the jobs haven't been noted as working yet.
    temp.write("connect/app.json", R"({"welcomed":true,"jobsWorked":false})");
    auto& m = make();
    // The states stay empty until the registration's answers have come back through the loop, so a
    // list that isn't empty is the sign that the run has ended.
    ASSERT_TRUE(loop.runUntil([&] { return !m.agents().empty(); }));
    EXPECT_EQ(m.agents(), (AgentStates{{ConnectAgent::helper, AgentState::on}, {ConnectAgent::runner, AgentState::on}}));
    EXPECT_TRUE(m.notes().jobsWorked);
    // The note has to reach the file as well as the model's memory, or the next launch would start
    // without it.
    EXPECT_NE(temp.read("connect/app.json").find(R"("jobsWorked":true)"), std::string::npos);
}

// The first picture waits for nothing but the folder's reading.
TEST_F(ConnectModelAgentsTest, NothingRunsBeforeTheModelStarts) {
    temp.write("connect/app.json", R"({"welcomed":true,"jobsWorked":false})");
    // Makes the model without starting it. Settling afterwards gives any work queued too early the
    // chance to run, so the checks for no calls and no autostart folder mean something.
    auto& m = make(false);
    settle();
    EXPECT_TRUE(here.systemctl.calls().empty());
    EXPECT_TRUE(m.agents().empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "home/.config/autostart"));
    m.start();
    // A second start must do no harm: the registration still ends with its answers and the note.
    m.start();
    ASSERT_TRUE(loop.runUntil([&] { return !m.agents().empty(); }));
    EXPECT_TRUE(m.notes().jobsWorked);
}

// Known before the model starts, which is before the first frame: the window's first layout already
// holds the notes it gives, rather than growing once it shows.
TEST_F(ConnectModelAgentsTest, ACopyOutsideTheApplicationsFolderMustMoveFirst) {
    // The fixture's own bundle counts as being in its proper place, which gives the contrast for
    // the copy in Downloads below.
    EXPECT_FALSE(make(false).loginNeedsApplications());
    EXPECT_FALSE(model->home().mustMove());
    // The first model goes before the agents are replaced, and the next one is made with the new
    // ones.
    model.reset();
    const auto moved = here.home() / "Downloads/Velto Connect.app";
    std::filesystem::create_directories(moved);
    std::filesystem::copy(here.bundle(), moved, std::filesystem::copy_options::recursive);
    agents = std::make_shared<AgentRegistration>(here.setup(moved));
    EXPECT_TRUE(make(false).loginNeedsApplications());
    EXPECT_TRUE(model->home().mustMove());
    settle();
    // The need to move was known without a single systemctl call, so it is worked out from where
    // the bundle lies and can be there for the first layout.
    EXPECT_TRUE(here.systemctl.calls().empty());
}

TEST_F(ConnectModelAgentsTest, TheLoginItemIsTakenOnceOnACopyThatMayRegister) {
    const auto entry = temp / "home/.config/autostart/com.kestrelby.velto.connect.desktop";
    auto& m = make();
    // The note is set as the entry is written, and it goes to the file too. It records that the
    // login item was taken once, whatever happens to the entry later.
    ASSERT_TRUE(loop.runUntil([&] { return m.notes().loginTaken; }));
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(m.login().launch(), LaunchAtLogin::on);
    EXPECT_NE(temp.read("connect/app.json").find(R"("loginTaken":true)"), std::string::npos);

    model.reset();
    // Removing the entry stands for the user switching it off outside the application. The second
    // model reads the note from the same folder and so leaves the entry away instead of writing it
    // again.
    std::filesystem::remove(entry);
    auto& again = make();
    ASSERT_TRUE(loop.runUntil([&] { return again.login().launch() == LaunchAtLogin::off; }));
    settle();
    EXPECT_FALSE(std::filesystem::exists(entry)) << "the user's choice stands";
}

TEST_F(ConnectModelAgentsTest, ACopyOutsideTheApplicationsFolderLeavesTheLoginItemAlone) {
    const auto moved = here.home() / "Downloads/Velto Connect.app";
    std::filesystem::create_directories(moved);
    std::filesystem::copy(here.bundle(), moved, std::filesystem::copy_options::recursive);
    agents = std::make_shared<AgentRegistration>(here.setup(moved));
    auto& m = make();
    ASSERT_TRUE(loop.runUntil([&] { return m.login().launch() == LaunchAtLogin::off; }));
    // Off is also what the model reports before it would take the item, so the loop has to settle
    // before the missing note and the missing folder prove that nothing was taken.
    settle();
    EXPECT_FALSE(m.notes().loginTaken);
    EXPECT_FALSE(std::filesystem::exists(temp / "home/.config/autostart"));
}

TEST_F(ConnectModelAgentsTest, TheOlderInstallersAgentStandsForTheLoginItemUnlessItIsDisabled) {
    const auto entry = temp / "home/.config/autostart/com.kestrelby.velto.connect.desktop";
    here.writeUnit("com.kestrelby.velto.connect.service");
    struct Case {
        const char* listing;
        LaunchAtLogin launch;
        bool taken;
    };
    // With an empty listing the older unit isn't disabled, so it stands for the login item and no
    // entry is written. Once it is listed as disabled it no longer counts, and the model takes the
    // login item itself.
    const Case cases[] = {
        {"", LaunchAtLogin::onByInstaller, false},
        {"com.kestrelby.velto.connect.service disabled enabled\n", LaunchAtLogin::on, true},
    };
    for (const Case& c : cases) {
        // Clears the notes of the case before, so that each case begins with a login item not yet
        // taken.
        std::filesystem::remove_all(folder());
        here.systemctl.answer("list-unit-files --state=disabled,masked", Reply{0, c.listing});
        auto& m = make();
        ASSERT_TRUE(loop.runUntil([&] { return m.login().launch() == c.launch; })) << c.listing;
        settle();
        EXPECT_EQ(m.notes().loginTaken, c.taken) << c.listing;
        EXPECT_EQ(std::filesystem::exists(entry), c.taken) << c.listing;
        // Each case asks for the opposite of what it has. The first asks for on, which must not
        // write an entry beside the older agent; the second asks for off, which removes the entry.
        // Either way no entry is left.
        m.switchLoginItem(!c.taken);
        EXPECT_FALSE(std::filesystem::exists(entry)) << "switching does nothing while the older agent stands for it";
        EXPECT_EQ(m.login().launch(), c.taken ? LaunchAtLogin::off : LaunchAtLogin::onByInstaller);
        model.reset();
        // Lets work still queued by the old model finish before the next case changes the folder
        // and the answers.
        loop.runUntilIdle();
    }
}

TEST_F(ConnectModelAgentsTest, AJobWaitingForApprovalIsTroubleAndShowingThePanelRegistersAgain) {
    // Replaces the fixture's "enabled" for the runner alone. One masked job is enough to give the
    // trouble text, although the helper is on.
    here.systemctl.answer(fixture::isEnabled(fixture::runnerUnit), Reply{0, "masked\n"});
    auto& m = make();
    ASSERT_TRUE(loop.runUntil([&] { return !m.agents().empty(); }));
    EXPECT_EQ(m.jobsTrouble(),
              "Velto Connect's background jobs are off: systemd has them masked. Unmask them with systemctl --user unmask.")
        << "a runner the user masked waits for approval";
    // The calls of the first registration are dropped, so the wait below can be ended just by
    // calls made after the panel appeared.
    here.systemctl.forgetCalls();
    m.panelAppeared();
    ASSERT_TRUE(loop.runUntil([&] { return !here.systemctl.calls().empty(); }));
}

// A desktop whose session bus can't start the user's systemd: the jobs can't be registered, the hub never
// writes its state, and the first run's providers search would spin for good. It says why instead.
TEST_F(ConnectModelAgentsTest, JobsThatCouldntBeRegisteredAreSaidWhereTheProvidersSearchWouldSpin) {
    // Without the unit files the registration has to write them and have systemd reload, and the
    // reload is the step that fails here.
    for (const char* unit : {fixture::helperUnit, fixture::runnerUnit}) std::filesystem::remove(here.unitPath(unit));
    here.systemctl.answer("daemon-reload", Reply{1, "Reload daemon failed: Process org.freedesktop.systemd1 exited with status 1\n"});
    auto& m = make();
    m.setFirstRun(FirstRunStep::scan);
    ASSERT_TRUE(loop.runUntil([&] { return m.jobsTrouble().has_value(); }));
    ConnectScenes scenes(m, ImageBook::shared());
    const ui::Node tree = ui::Scene([&] { return scenes.panel(); }).render();
    // The panel must show the very sentence the model holds. The search text and the progress mark
    // must both be gone, as either would promise a result that can't come.
    EXPECT_TRUE(ui::hasText(tree, *m.jobsTrouble())) << ui::dump(tree);
    EXPECT_FALSE(ui::hasText(tree, "Looking for Providers on this computer…"));
    EXPECT_FALSE(ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::progress; }));
    // Nothing is left behind for a manager that never heard of it.
    for (const char* unit : {fixture::helperUnit, fixture::runnerUnit}) EXPECT_FALSE(std::filesystem::exists(here.unitPath(unit))) << unit;
}

// A copy that starts no job (here a debug build) over a home where nothing ever wrote the state: the first
// run's providers search would spin for good. It says why nothing is looked for instead.
TEST_F(ConnectModelAgentsTest, NoJobTriedAndNoStateAreSaidWhereTheProvidersSearchWouldSpin) {
    for (const char* unit : {fixture::helperUnit, fixture::runnerUnit}) {
        std::filesystem::remove(here.unitPath(unit));
        here.systemctl.answer(fixture::isEnabled(unit), Reply{1, "disabled\n"});
    }
    auto setup = here.setup();
    // A debug setup tries no registration, so the states come back as off with no failure to
    // report. That is why this case needs a sentence of its own rather than one made from a
    // systemctl error.
    setup.debug = true;
    agents = std::make_shared<AgentRegistration>(setup);
    auto& m = make();
    m.setFirstRun(FirstRunStep::scan);
    // A list with both jobs off differs from an empty one: it says that an answer has come, while
    // an empty one would leave the panel still waiting.
    ASSERT_TRUE(loop.runUntil([&] { return !m.agents().empty(); }));
    ASSERT_EQ(m.agents(), (AgentStates{{ConnectAgent::helper, AgentState::off}, {ConnectAgent::runner, AgentState::off}}));
    ConnectScenes scenes(m, ImageBook::shared());
    const ui::Node tree = ui::Scene([&] { return scenes.panel(); }).render();
    EXPECT_TRUE(ui::hasText(tree, "Velto Connect's background jobs aren't running here, so nothing looks for providers."))
        << ui::dump(tree);
    EXPECT_FALSE(ui::hasText(tree, "Looking for Providers on this computer…"));
    EXPECT_FALSE(ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::progress; }));
}

// A new Velto set up here on a desktop whose user systemd never answers: its jobs can't run, so no state
// comes. The header and the step tell one state, and the cause, with no systemctl advice.
TEST_F(ConnectModelAgentsTest, AVeltoSetUpWhereNoUserSystemdAnswersIsNotRunningAndSaysWhy) {
    for (const char* unit : {fixture::helperUnit, fixture::runnerUnit}) std::filesystem::remove(here.unitPath(unit));
    // The reply for commands that have no answer of their own. The reload gets the same failure by
    // name, so the registration meets the missing bus there too.
    here.systemctl.otherwise(Reply{1, "Failed to connect to bus: No medium found\n"});
    here.systemctl.answer("daemon-reload", Reply{1, "Failed to connect to bus: No medium found\n"});
    // The hub file makes this a Velto that is set up but not running. Without it the header would
    // have reason to say "Not set up", which is one of the texts ruled out below.
    temp.write("home/.velto/app/hub.mjs", "");
    auto& m = make();
    m.setFirstRun(FirstRunStep::pair);
    ASSERT_TRUE(loop.runUntil([&] { return m.jobsTrouble().has_value(); }));
    const std::string why = "This desktop has no user systemd, so Velto can't run in the background.";
    EXPECT_EQ(m.jobsTrouble(), why);
    // The health and the line are worked out for the time passed in, so the manual clock's time is
    // given and not the real one.
    EXPECT_EQ(m.panel(clock.now()).health, Health::notRunning);
    EXPECT_EQ(m.panel(clock.now()).line, "Velto on this computer isn't running");
    ConnectScenes scenes(m, ImageBook::shared());
    const ui::Node tree = ui::Scene([&] { return scenes.panel(); }).render();
    EXPECT_TRUE(ui::hasText(tree, "Needs attention")) << ui::dump(tree);
    EXPECT_TRUE(ui::hasText(tree, "Your Velto isn't running"));
    EXPECT_TRUE(ui::hasText(tree, why));
    for (const char* contrary : {"Not set up", "Your Velto is running"}) EXPECT_FALSE(ui::hasText(tree, contrary)) << contrary;
    // Goes through every text of the panel, since advice to run systemctl could stand in any row
    // and would be useless where no user systemd answers.
    for (const auto& text : ui::texts(tree)) EXPECT_EQ(text.find("systemctl"), std::string::npos) << text;
}

// The start ask on that desktop: the refusal says Velto is set up here, never that it runs under the
// sentence that says it can't, and nothing promises that the desktop asks nothing.
TEST_F(ConnectModelAgentsTest, AStartAskWhereNoUserSystemdAnswersNeverSaysVeltoIsRunning) {
    for (const char* unit : {fixture::helperUnit, fixture::runnerUnit}) std::filesystem::remove(here.unitPath(unit));
    here.systemctl.otherwise(Reply{1, "Failed to connect to bus: No medium found\n"});
    here.systemctl.answer("daemon-reload", Reply{1, "Failed to connect to bus: No medium found\n"});
    temp.write("home/.velto/app/hub.mjs", "");
    auto& m = make();
    ASSERT_TRUE(loop.runUntil([&] { return m.jobsTrouble().has_value(); }));
    // The call is the start ask itself: it returns false for the refusal and leaves the reason in
    // the model, which the panels below draw.
    EXPECT_FALSE(m.home().startWhenAsked());
    ConnectScenes scenes(m, ImageBook::shared());
    // The same refusal is looked at in two places. No step gives the panel's main body, where the
    // sentence about the set-up must stand; in the pair step just the cause is required. The
    // contrary sentences are ruled out in both.
    for (std::optional<FirstRunStep> step : {std::optional<FirstRunStep>(), std::optional<FirstRunStep>(FirstRunStep::pair)}) {
        SCOPED_TRACE(step ? "the pair step" : "the main body");
        m.setFirstRun(step);
        const ui::Node tree = ui::Scene([&] { return scenes.panel(); }).render();
        EXPECT_TRUE(ui::hasText(tree, std::string(noUserSystemd))) << ui::dump(tree);
        if (!step) EXPECT_TRUE(ui::hasText(tree, "Velto is already set up on this computer.")) << ui::dump(tree);
        for (const char* contrary : {"Velto is already running on this computer.", "The desktop asks nothing here."})
            EXPECT_FALSE(ui::hasText(tree, contrary)) << contrary << "\n" << ui::dump(tree);
    }
}

// A fresh desktop, then "Set up a new Velto here" with a tool that installs no jobs: what the desktop can
// do is told one way before and after the set-up, and a note is a button only where it opens something
// that helps. However no job came, the header never says "Not set up" after a set-up that worked.
TEST_F(ConnectModelAgentsTest, WhatTheDesktopCanDoIsToldOneWayBeforeAndAfterASetUp) {
    const std::string noSystemd(noUserSystemd);
    const std::string promise = "Velto starts at login as a service of your own systemd. The desktop asks nothing.";
    struct Case {
        const char* what;
        bool systemd;
        bool tray;
    } cases[] = {
        {"no user systemd and no tray", false, false},
        {"a user systemd and a tray", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has to begin as a fresh desktop. A hub file, notes, units or agent files left
        // by the first case would make the second one look set up before its start.
        std::filesystem::remove_all(temp / "home");
        std::filesystem::remove_all(folder());
        for (const char* unit : {fixture::helperUnit, fixture::runnerUnit}) std::filesystem::remove(here.unitPath(unit));
        for (const char* agent : {"helper", "runner"}) std::filesystem::remove(here.home() / ".velto/agents" / agent);
        // Decides whether a user systemd is there: a reply with exit code 0 and a version line, or
        // the failure to reach the bus.
        here.systemctl.otherwise(c.systemd ? Reply{0, "Version=252\n"} : Reply{1, "Failed to connect to bus: No medium found\n"});
        setupTool = temp.write("tool/velto-setup",
                               "#!/bin/sh\ncase \"$1\" in start-hub)\n"
                               "  mkdir -p \"$HOME/.velto/app\" && : > \"$HOME/.velto/app/hub.mjs\";;\nesac\n"
                               "echo '{\"done\":true}'\n",
                               true);
        {
            // The scenes end before the model they draw.
            auto& m = make();
            const bool noTray = !c.tray;
            m.panelIsTheApplication = [noTray] { return noTray; };
            m.setFirstRun(FirstRunStep::scan);
            ConnectScenes scenes(m, ImageBook::shared());
            // Renders the panel afresh on each call, so a wait that uses it sees the model as it
            // is now and not an earlier picture.
            auto draw = [&] { return ui::Scene([&] { return scenes.panel(); }).render(); };
            const std::string& before = c.systemd ? promise : noSystemd;
            EXPECT_TRUE(lookUntil([&] { return ui::hasText(draw(), before); })) << ui::dump(draw());
            // The promise and the sentence about the missing systemd exclude each other, so the
            // one that doesn't fit the case must be absent already before the set-up.
            EXPECT_FALSE(ui::hasText(draw(), c.systemd ? noSystemd : promise));

            m.home().start(HomeChoice::start);
            // Waits for both the end of the set-up and the agents' answer. With just the first,
            // the panel could be drawn before it is known that no job runs.
            ASSERT_TRUE(lookUntil([&] { return !m.home().busy() && !m.agents().empty(); }));
            settle();
            // Makes sure that the set-up worked. The checks below are about a hub that is
            // installed but not running, and would say nothing if the tool had failed.
            ASSERT_EQ(m.home().installed(), HomeInstall::hub) << m.home().result().value_or("");
            // The providers' search would wait for good: it says why, by the cause.
            const std::string why =
                c.systemd ? "Velto Connect's background jobs aren't running here, so nothing looks for providers." : noSystemd;
            EXPECT_TRUE(ui::hasText(draw(), why)) << ui::dump(draw());
            // Leaves the first run, so the panel shows its main body with the header instead of
            // the scan step.
            m.setFirstRun(std::nullopt);
            ui::Node tree = draw();
            EXPECT_FALSE(ui::hasText(tree, "Not set up")) << ui::dump(tree);
            EXPECT_TRUE(ui::hasText(tree, "Needs attention")) << ui::dump(tree);
            EXPECT_TRUE(ui::hasText(tree, "Velto on this computer isn't running")) << ui::dump(tree);
            // One comparison covers both cases: the sentence must be there without a user systemd
            // and absent with one.
            EXPECT_EQ(ui::hasText(tree, noSystemd), !c.systemd) << ui::dump(tree);
            // The autostart folder can't give the desktop a systemd: nothing to press.
            EXPECT_FALSE(ui::findButton(tree, noSystemd));
            EXPECT_FALSE(ui::findSymbol(tree, "arrow.up.forward")) << ui::dump(tree);

            m.setFirstRun(FirstRunStep::launch);
            tree = draw();
            // Where there is no tray the step can't offer to keep the application in it, so it
            // offers to open it after a restart. Just one of the two wordings may show.
            EXPECT_EQ(ui::hasText(tree, "Keep it in the tray after a restart"), c.tray) << ui::dump(tree);
            EXPECT_EQ(ui::hasText(tree, "Open it after a restart"), !c.tray) << ui::dump(tree);
            EXPECT_FALSE(ui::findButton(tree, noSystemd));
        }
        // The model goes after the block above has ended the scenes that draw it, and the loop is
        // emptied before the next case clears the folders.
        model.reset();
        loop.runUntilIdle();
    }
}

TEST_F(ConnectModelAgentsTest, OnTheTestDesktopNothingIsRegisteredOrRepaired) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    auto& m = make();
    settle();
    // Five minutes on the manual clock give timed work the chance to come due, so the checks below
    // cover later repairs as well as the work at start.
    clock.advance(platform::Duration(300));
    settle();
    EXPECT_TRUE(m.agents().empty());
    EXPECT_FALSE(m.repairs().healing());
    EXPECT_TRUE(here.systemctl.calls().empty());
}

// Both jobs answer as running from this bundle's helper program.
struct HealingModelTest : ConnectModelAgentsTest {
    static constexpr pid_t helperPid = 4242;
    static constexpr pid_t runnerPid = 4343;

    // The status reply and the process lookup have to agree: the program in ExecStart is also what
    // the process behind MainPID runs. With that, the routine check finds both jobs well, and a
    // reset can come just from an ask.
    HealingModelTest() {
        const std::string program = (here.bundle() / "Contents/MacOS/Velto Connect Helper").string();
        for (const auto& [unit, pid] : {std::pair{fixture::helperUnit, helperPid}, std::pair{fixture::runnerUnit, runnerPid}})
            here.systemctl.answer(fixture::show(unit),
                                  Reply{0, "LoadState=loaded\nActiveState=active\nSubState=running\nResult=success\n"
                                           "ExecMainStatus=0\nExecMainCode=0\nNRestarts=0\nFragmentPath=/x\nExecStart={ path=" +
                                               program + " ; argv[]=" + program + " ; ignore_errors=no }\nMainPID=" +
                                               std::to_string(pid) + "\n"});
        here.systemctl.otherwise(Reply{0, ""});
        AgentsSetup s = here.setup();
        // The program path is captured by value, because the setup keeps this function after the
        // constructor has returned. Any other process has no path.
        s.processPath = [program](pid_t pid) -> std::optional<std::string> {
            if (pid == helperPid || pid == runnerPid) return program;
            return std::nullopt;
        };
        agents = std::make_shared<AgentRegistration>(std::move(s));
        std::filesystem::create_directories(folder());
        ::chmod(folder().c_str(), 0700);
    }

    // Counts the calls that disable the helper, compared as whole strings, so a reset of the
    // runner doesn't show up here. One repair makes this call twice.
    std::size_t resets() const {
        const auto calls = here.systemctl.calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), std::string("disable --now -- ") + fixture::helperUnit));
    }
};

TEST_F(HealingModelTest, AnAskWrittenIntoTheFolderIsAnsweredOnceAfterThePassThatRuns) {
    auto& m = make();
    // The model begins a check by itself after the start. The test needs that pass still running
    // when the ask is written, to show that the ask waits.
    ASSERT_TRUE(loop.runUntil([&] { return m.repairs().healing(); })) << "the first check after start";
    settle();
    const std::string at = platform::iso8601::writeMillis(clock.now() - platform::Duration(10));
    // The ask names the helper and carries a time ten seconds in the past. The result repeats that
    // time, which ties the answer to this ask.
    temp.write("connect/heal.json", R"({"at":")" + at + R"(","label":")" + fixture::helperLabel + R"("})");
    ::chmod((folder() / "heal.json").c_str(), 0600);
    // A broken state file is the sign that the look took place: once the reading is unreadable,
    // the folder has been read, and the ask left alone there wasn't merely unseen.
    temp.write("connect/state.json", "{");
    m.lookSoon();
    ASSERT_TRUE(loop.runUntil([&] { return m.reading().isUnreadable(); }));
    EXPECT_EQ(m.repairs().lastHealAsk(), std::nullopt) << "left in the folder while a pass runs";

    clock.advance(platform::Duration(10));
    // The pass ends after the clock has moved on ten seconds. The 20 seconds are how long the loop
    // may take in real time. No reset and no result file show that the waiting ask didn't change
    // this pass.
    ASSERT_TRUE(loop.runUntil([&] { return !m.repairs().healing(); }, std::chrono::seconds(20)));
    EXPECT_EQ(resets(), 0u) << "the routine check found both jobs well";
    EXPECT_FALSE(std::filesystem::exists(folder() / "heal-result.json"));

    // With no pass running, the next look takes the ask and starts the repair. The wait asks for
    // the result file and for the end of the pass, so the counts below are final.
    m.lookSoon();
    ASSERT_TRUE(loop.runUntil([&] { return std::filesystem::exists(folder() / "heal-result.json") && !m.repairs().healing(); },
                              std::chrono::seconds(20)));
    EXPECT_EQ(m.repairs().lastHealAsk(), at);
    EXPECT_EQ(temp.read("connect/heal-result.json"),
              R"({"at":")" + at + R"(","details":"com.kestrelby.velto.connect.helper: reset when asked","ok":true,)"
              R"("sentence":"Velto Connect's background jobs didn't answer a restart, so they were switched off and )"
              R"(registered again, and they are running."})");
    EXPECT_EQ(resets(), 2u) << "booted out and switched off once";
    EXPECT_EQ(m.healNote(), std::nullopt) << "a repair that went well before the jobs ever worked shows nothing";

    // Takes the old answer away while the ask stays in the folder, so that a second answer to it
    // would show as a new file.
    std::filesystem::remove(folder() / "heal-result.json");
    // A readable state now serves as the sign that the folder was read again. The ask has the time
    // already noted as the last one answered, so the reset count stays at 2 and no result is
    // written.
    temp.write("connect/state.json", R"({"at":"x","machine":"m","hub":"","connection":"connecting","running":[],)"
                                     R"("bots":[],"features":[]})");
    m.lookSoon();
    ASSERT_TRUE(loop.runUntil([&] { return m.reading().stateIfAny() != nullptr; }));
    settle();
    EXPECT_FALSE(m.repairs().healing());
    EXPECT_EQ(resets(), 2u) << "the same ask seen again starts nothing";
    EXPECT_FALSE(std::filesystem::exists(folder() / "heal-result.json"));
}

}  // namespace
}  // namespace velto::connect
