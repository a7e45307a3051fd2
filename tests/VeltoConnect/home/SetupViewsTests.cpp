// The welcome, set-up and backup views drawn from models put in each state by fake set-up tools.

#include <gtest/gtest.h>

#include <algorithm>

#include <unicode/timezone.h>

#include <tuple>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/home/BackupBlock.h"
#include "VeltoConnect/home/WelcomeView.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "tests/VeltoConnect/home/FakeSetupTool.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using Strings = std::vector<std::string>;

// Matches a whole text, not a part of one, so a line that holds the wanted words among others
// doesn't count.
bool contains(const Strings& all, const std::string& text) { return std::find(all.begin(), all.end(), text) != all.end(); }

// Records what the views would open.
// Records what the views would open; `end` plays the opener's exit.
struct Opened {
    // Each entry is the opener's file name, a space and its last argument, such as "xdg-open
    // /some/folder"; earlier arguments are not recorded.
    Strings calls;
    // One exit callback for each entry in `calls`, in the same order, held until a test decides
    // how that opener ended.
    std::vector<platform::Workspace::Ended> ends;
    int quits = 0;
    platform::Workspace workspace;
    // The callbacks handed to the workspace hold `this`, so an Opened has to stay where it was
    // built; both rigs keep it as a plain member.
    Opened(platform::Environment env, platform::MainLoop& loop)
        : workspace(std::move(env), [this](const std::string& program, const Strings& args, platform::Workspace::Ended ended) {
              // Cutting the program's path to its file name keeps the rig's temporary folder out
              // of the expected strings.
              calls.push_back(std::filesystem::path(program).filename().string() + " " + (args.empty() ? "" : args.back()));
              ends.push_back(std::move(ended));
              // Reports that the opener started. How it ended comes later through `ended`, so a
              // test can look at the page between the two.
              return true;
          }) {
        workspace.onQuit = [this] { ++quits; };
        // The opener's result is answered on this loop, which is why end() runs the loop before
        // the next drawing is checked.
        workspace.answerOn(loop);
    }
    // Ends the latest opener. Entries are not removed once answered, so a test presses first and
    // then calls this once for that press.
    void end(int status, platform::MainLoop& loop) {
        // Calling back() on an empty vector is undefined, so a press that opened nothing stops
        // here. The assertion leaves this helper, not the test that called it.
        ASSERT_FALSE(ends.empty());
        ends.back()(status);
        loop.runUntilIdle();
    }
};

// A temporary home, a hand-moved clock and a HomeSetup run against a scripted tool. Members lean
// on those above them: `home` needs `dir`, `clock` needs `loop`, and `opened` calls env(), which
// reads `dir` and `home`. Destruction runs the other way, so `setup` goes before the loop and
// clock it was given.
struct ViewsRig {
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    platform::MainLoop loop;
    // Starts at 2026-03-01 09:30:00 UTC, whatever the machine's own time is.
    platform::ManualClock clock{loop, Date::fromUnix(1772357400)};
    Opened opened{env(), loop};
    std::unique_ptr<HomeSetup> setup;

    ViewsRig() {
        std::filesystem::create_directories(home);
        // Scripts that do nothing, put where PATH is searched first, so that both openers exist on
        // a machine that has neither. A press is recorded by Opened's callback.
        dir.write("bin/xdg-open", "#!/bin/sh\n", true);
        dir.write("bin/gtk-launch", "#!/bin/sh\n", true);
    }
    platform::Environment env() const {
        // The rig's bin comes before the system's, so its openers win over installed ones.
        // XDG_DATA_DIRS names only the rig's share folder, where a test writes the app's desktop
        // entry when the app should be present.
        return {{"HOME", home.string()}, {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}, {"XDG_DATA_DIRS", (dir / "share").string()}};
    }
    // Builds the setup around a tool scripted with these chunks, exit status and sleep. A second
    // call replaces the first setup, so views drawn before it must not be used after it. With
    // `tool` false the script is still written, but the setup is told there is none.
    HomeSetup& make(std::vector<std::string> chunks = {}, int status = 0, double sleep = 0, bool tool = true) {
        auto path = test::fakeSetupTool(dir, chunks, status, sleep);
        setup = std::make_unique<HomeSetup>(loop, clock, tool ? std::optional(path) : std::nullopt, home, env());
        return *setup;
    }
    void finish() {
        // Pumps the loop until the run is over, for at most 20 seconds, so a tool that hangs fails
        // the test instead of blocking it. The loop is then drained so that work queued by the
        // ending is done before the next drawing.
        ASSERT_TRUE(loop.runUntil([&] { return !setup->busy(); }, 20s));
        loop.runUntilIdle();
    }
    // The views tell what is installed from files under ~/.velto; the content "x" is a mere
    // filler. A helper file makes this an added computer, and app/hub.mjs makes it one that has
    // its own Velto.
    void install(const std::string& rel) { dir.write("home/.velto/" + rel, "x"); }
    // The scene ends with the call, so what a view keeps in its scene is not carried to the next
    // drawing. Tests that need that state across a press hold a Scene of their own.
    ui::Node welcome() {
        return ui::Scene([this] { return ui::view(WelcomeView{setup.get(), nullptr, &opened.workspace}); }).render();
    }
    // Draws the choices without the page around them, again in a scene that lasts for this call
    // alone.
    ui::Node choices(bool centered = false) {
        return ui::Scene([this, centered] { return ui::view(SetupChoices{setup.get(), centered, &opened.workspace}); })
            .render();
    }
};

TEST(WelcomeView, NothingInstalledOffersBothChoices) {
    ViewsRig rig;
    // No install() comes first, so the home has no ~/.velto files and the page is in its first
    // state.
    rig.make();
    auto texts = ui::texts(rig.welcome());
    EXPECT_TRUE(contains(texts, "Add this computer to your Velto"));
    EXPECT_TRUE(contains(texts, "It shows up in Devices in the Velto app."));
    ui::Node tree = rig.welcome();
    EXPECT_TRUE(ui::findButton(tree, "Add this computer"));
    EXPECT_TRUE(ui::findButton(tree, "Set up a new Velto here"));
    // No run has ended yet, so there is no result for a check to follow.
    EXPECT_FALSE(ui::findButton(tree, "Check this computer"));
}

// The page's picture is the application's icon: the menu-bar mark's house on its tile, which speech passes by.
TEST(WelcomeView, ThePageOpensWithTheApplicationsIcon) {
    ViewsRig rig;
    rig.make();
    const ui::Node tree = rig.welcome();
    // Nodes carry the name of the view that made them, so the icon is found by its maker and the
    // two checks below look inside it alone.
    const ui::Node* icon = ui::find(tree, [](const ui::Node& n) { return n.madeBy == "AppIcon"; });
    ASSERT_NE(icon, nullptr) << ui::dump(tree);
    EXPECT_NE(ui::findSymbol(*icon, "house.fill"), nullptr) << ui::dump(*icon);
    // Passes when some node within the icon is hidden from accessibility, wherever in the icon
    // that is.
    EXPECT_NE(ui::find(*icon, [](const ui::Node& n) { return n.access.hidden; }), nullptr) << ui::dump(*icon);
}

// Without a tray there is no item for Velto Connect to stay in: the page doesn't promise one.
TEST(WelcomeView, OnlyADesktopWithATrayIsToldTheAppStaysThere) {
    // Two kinds of install, each with and without a tray, make four pages, and each page gets a
    // fresh rig.
    for (const char* installed : {"helper/chat-helper.mjs", "app/hub.mjs"})
        for (bool tray : {true, false}) {
            SCOPED_TRACE(std::string(installed) + (tray ? " with a tray" : " without one"));
            ViewsRig rig;
            rig.install(installed);
            rig.make();
            const ui::Node tree =
                ui::Scene([&] { return ui::view(WelcomeView{rig.setup.get(), nullptr, &rig.opened.workspace, tray}); }).render();
            const auto texts = ui::texts(tree);
            // The promise is looked for as a fragment, so the words around it may change without
            // breaking this check.
            const bool promised = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
                return t.find("stays in the tray") != std::string::npos;
            });
            EXPECT_EQ(promised, tray) << ui::dump(tree);
            // The page must still say how things stand when the promise is left out. rfind with
            // position 0 tests only the start of the text, which lets the tray words follow in the
            // same line.
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
                return t.rfind("It's running on this computer.", 0) == 0 || t.rfind("It shows up in Devices", 0) == 0;
            })) << ui::dump(tree);
        }
}

// Where the background jobs can't run, the page never says Velto runs here: it names what stops it, and
// an added computer's line stays as it was.
TEST(WelcomeView, WhereTheJobsCantRunThePageSaysSoInsteadOfRunning) {
    const std::string trouble = "This desktop has no user systemd, so Velto can't run in the background.";
    struct Case {
        const char* installed;
        // Empty when the background jobs can run; otherwise the words that tell what stops them.
        std::optional<std::string> jobs;
        const char* title;
        const char* line;
    } cases[] = {
        {"app/hub.mjs", std::nullopt, "Your Velto is ready", "It's running on this computer."},
        {"app/hub.mjs", trouble, "Velto is set up here", "It's set up on this computer."},
        {"helper/chat-helper.mjs", trouble, "This computer is added", "It shows up in Devices in the Velto app."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + (c.jobs ? " with the jobs down" : ""));
        ViewsRig rig;
        rig.install(c.installed);
        rig.make();
        const ui::Node tree = ui::Scene([&] {
                                  return ui::view(WelcomeView{rig.setup.get(), nullptr, &rig.opened.workspace, false, c.jobs});
                              }).render();
        EXPECT_TRUE(ui::hasText(tree, c.title)) << ui::dump(tree);
        EXPECT_TRUE(ui::hasText(tree, c.line)) << ui::dump(tree);
        // The trouble is expected only when there is trouble and the hub is installed: false,
        // true, false for the three cases in order.
        EXPECT_EQ(ui::hasText(tree, trouble), c.jobs.has_value() && std::string(c.installed) == "app/hub.mjs") << ui::dump(tree);
        // With no trouble the right side is false, so the first case may say it is running; the
        // other two may not.
        EXPECT_FALSE(ui::hasText(tree, "It's running on this computer.") && c.jobs) << ui::dump(tree);
    }
}

TEST(WelcomeView, TitlesAndActionsFollowTheInstall) {
    {
        // Once the helper is there, joining is done and its choice goes, while starting a new
        // Velto here is still offered.
        ViewsRig rig;
        rig.install("helper/chat-helper.mjs");
        rig.make();
        EXPECT_TRUE(ui::hasText(rig.welcome(), "This computer is added"));
        EXPECT_FALSE(ui::findButton(rig.choices(), "Add this computer"));
        EXPECT_TRUE(ui::findButton(rig.choices(), "Set up a new Velto here"));
    }
    {
        ViewsRig rig;
        rig.install("app/hub.mjs");
        rig.make();
        ui::Node tree = rig.welcome();
        EXPECT_TRUE(ui::hasText(tree, "Your Velto is ready"));
        // Checked before the desktop entry is written below, since that entry is what makes the
        // app count as present.
        EXPECT_TRUE(ui::hasText(tree, "The Velto app isn't on this computer yet. It's in the same download as Velto Connect."));
        EXPECT_FALSE(ui::findButton(rig.choices(), "Set up a new Velto here"));
        rig.dir.write("share/applications/com.kestrelby.velto.mac.desktop", "[Desktop Entry]\n");
        int dismissed = 0;
        // Drawn after the entry exists, so this page has the button that opens the app.
        ui::Scene scene([&] { return ui::view(WelcomeView{rig.setup.get(), [&] { ++dismissed; }, &rig.opened.workspace}); });
        ASSERT_TRUE(ui::press(scene.render(), "Open Velto"));
        // gtk-launch is given the entry's file name without ".desktop".
        EXPECT_EQ(rig.opened.calls, Strings{"gtk-launch com.kestrelby.velto.mac"});
        EXPECT_EQ(dismissed, 0) << "not before the desktop has started it";
        // An exit status of 0 is what closes the page; starting the opener was not enough.
        rig.opened.end(0, rig.loop);
        EXPECT_EQ(dismissed, 1);
    }
    {
        ViewsRig rig;
        rig.make();
        rig.setup->setMustMove(true);
        // Kept while its buttons are pressed: they keep their words in the scene's state.
        ui::Scene scene([&] { return ui::view(WelcomeView{rig.setup.get(), nullptr, &rig.opened.workspace}); });
        ui::Node tree = scene.render();
        EXPECT_TRUE(ui::hasText(tree, "Add this computer to your Velto"));
        // The title stays the same, but the line about Devices gives way while the copy must be
        // moved.
        EXPECT_FALSE(ui::hasText(tree, "It shows up in Devices in the Velto app."));
        ASSERT_TRUE(ui::press(tree, "Quit"));
        EXPECT_EQ(rig.opened.quits, 1);
    }
    {
        // Nothing here and no set-up tool: nothing is added, and the page says what the panel says.
        ViewsRig rig;
        // The last argument leaves the setup without a tool. The desktop entry is written too, to
        // show that an app being present adds nothing to this page.
        rig.make({}, 0, 0, false);
        rig.dir.write("share/applications/com.kestrelby.velto.mac.desktop", "[Desktop Entry]\n");
        ui::Node tree = rig.welcome();
        // Comparing the whole list proves that no other text is on the page. The extra parentheses
        // keep the macro from splitting its arguments at the commas inside the braces.
        EXPECT_EQ(ui::texts(tree), (Strings{"Velto isn't set up here", std::string(HomeSetup::noTool)})) << ui::dump(tree);
        // title() is asked directly, without drawing, and must agree with the heading above.
        EXPECT_EQ((WelcomeView{rig.setup.get(), nullptr, &rig.opened.workspace}.title()), "Velto isn't set up here");
    }
}

// Where this copy goes: the system's Applications folder when the user may put it there, else the one in
// the home folder, made when it is shown. The notice names it.
TEST(WelcomeView, TheMoveNoticeShowsTheFolderItWouldBeMovedTo) {
    ViewsRig rig;
    rig.make();
    rig.setup->setMustMove(true);
    // The folder doesn't exist yet, so the first drawing falls back to the one in the home folder.
    rig.setup->systemApplications = rig.dir / "Applications";
    ui::Scene scene([&] { return ui::view(WelcomeView{rig.setup.get(), nullptr, &rig.opened.workspace}); });
    ui::Node tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Move Velto Connect to Applications first. From here, the desktop won't start it at login. "
                                  "Quit, drag it into ~/Applications, then open it again."))
        << ui::dump(tree);
    ASSERT_TRUE(ui::press(tree, "Show Applications"));
    EXPECT_EQ(rig.opened.calls, Strings{"xdg-open " + (rig.home / "Applications").string()});
    // Pressing the button made the folder; the rig had created only the home itself.
    EXPECT_TRUE(std::filesystem::is_directory(rig.home / "Applications"));

    // Once the system folder exists, the same scene names it at the next drawing, so the choice
    // isn't fixed by the first one. It lies outside the rig's home and is therefore written as a
    // full path, without "~".
    std::filesystem::create_directories(rig.dir / "Applications");
    tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Move Velto Connect to Applications first. From here, the desktop won't start it at login. "
                                  "Quit, drag it into " + (rig.dir / "Applications").string() + ", then open it again."));
    ASSERT_TRUE(ui::press(tree, "Show Applications"));
    EXPECT_EQ(rig.opened.calls.back(), "xdg-open " + (rig.dir / "Applications").string());
}

// The desktop's opener starts and then fails (xdg-open exits 3 when it has no way to open a thing): each
// button says so under itself, and a later press that works takes the words away.
TEST(WelcomeView, AnOpenerThatFailsAfterStartingIsSaid) {
    struct Case {
        const char* name;
        // Runs after the rig's first make() and before the page is drawn, to bring it to the state
        // that has the button.
        std::function<void(ViewsRig&)> put;
        const char* button;
        std::function<std::string(ViewsRig&)> words;
    };
    const Case cases[] = {
        {"move notice",
         [](ViewsRig& rig) {
             rig.setup->setMustMove(true);
             // This folder is not created, so the expected words name ~/Applications.
             rig.setup->systemApplications = rig.dir / "Applications";
         },
         "Show Applications", [](ViewsRig&) { return std::string("Couldn't show ~/Applications. Open it in your file manager."); }},
        {"open the app",
         [](ViewsRig& rig) {
             rig.install("app/hub.mjs");
             // Makes the setup again now that the hub's file is there. The scene below reads the
             // pointer when it draws, so it gets the new setup.
             rig.make();
             rig.dir.write("share/applications/com.kestrelby.velto.mac.desktop", "[Desktop Entry]\n");
         },
         "Open Velto", [](ViewsRig&) { return std::string("Couldn't open the Velto app. Open it from your desktop's applications."); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewsRig rig;
        rig.make();
        c.put(rig);
        int dismissed = 0;
        // One scene serves the whole case, because the failure words must last from one drawing to
        // the next until a later press clears them.
        ui::Scene scene([&] { return ui::view(WelcomeView{rig.setup.get(), [&] { ++dismissed; }, &rig.opened.workspace}); });
        ASSERT_TRUE(ui::press(scene.render(), c.button));
        EXPECT_FALSE(ui::hasText(scene.render(), c.words(rig))) << "nothing is known before the opener ends";
        // The opener did start, so the failure is known only from this non-zero exit.
        rig.opened.end(3, rig.loop);
        ui::Node tree = scene.render();
        const ui::Node* said = ui::findText(tree, c.words(rig));
        ASSERT_TRUE(said) << ui::dump(tree);
        EXPECT_EQ(said->look.colour, Ink::attention);
        EXPECT_EQ(dismissed, 0) << "the window stays to say it";
        ASSERT_TRUE(ui::press(tree, c.button));
        // Answers the second press: end() takes the last callback, and the first one has already
        // been told 3.
        rig.opened.end(0, rig.loop);
        EXPECT_FALSE(ui::hasText(scene.render(), c.words(rig)));
    }
}

TEST(WelcomeView, WhileARunLastsItsTitleFollowsTheChoice) {
    const std::tuple<HomeChoice, const char*, const char*> cases[] = {
        {HomeChoice::join, "Add this computer to your Velto", "Adding this computer to your Velto"},
        {HomeChoice::start, "Set up a new Velto here", "Starting a new Velto on this computer"},
    };
    for (const auto& [choice, title, spinner] : cases) {
        SCOPED_TRACE(title);
        ViewsRig rig;
        // The sleep makes the tool last a little, so the run is still going when the page is
        // drawn.
        rig.make({"{\"done\":true}\n"}, 0, 0.3);
        rig.setup->start(choice);
        // The loop has not been run since start(), so the title and spinner come from the choice
        // alone, before the tool has said a thing.
        ui::Node tree = rig.welcome();
        const ui::Node* heading = ui::findText(tree, title);
        ASSERT_TRUE(heading);
        EXPECT_TRUE(heading->access.heading);
        EXPECT_TRUE(ui::hasText(tree, spinner));
        // Lets the run end before the rig and its loop are destroyed.
        rig.finish();
    }
}

TEST(WelcomeView, ARunShowsItsTitleThenItsResult) {
    ViewsRig rig;
    // The tool exits with 0, so it is "done":false in its output that makes this a failure, and
    // its text becomes the words shown.
    rig.make({"{\"done\":false,\"text\":\"The code was wrong.\"}\n"}, 0, 0.3);
    rig.setup->start(HomeChoice::join);
    ui::Node tree = rig.welcome();
    EXPECT_TRUE(ui::hasText(tree, "This takes a minute or two."));
    EXPECT_TRUE(ui::hasText(tree, "Adding this computer to your Velto"));  // the spinner's words before any progress
    rig.finish();
    tree = rig.welcome();
    // Nothing is installed, so the choices stay, with the failure and a check under them.
    EXPECT_TRUE(ui::findButton(tree, "Add this computer"));
    const ui::Node* words = ui::findText(tree, "The code was wrong.");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->look.colour, ui::Colour::orange);
    ASSERT_TRUE(ui::press(tree, "Check this computer"));
    // The press starts the check at once: busy() already names it though the loop hasn't run
    // since.
    EXPECT_EQ(rig.setup->busy(), "Checking this computer");
    rig.finish();
}

TEST(WelcomeView, AFailedRunWithTheHelperShowsOnlyItsWords) {
    ViewsRig rig;
    rig.install("helper/chat-helper.mjs");
    rig.make({"{\"done\":false,\"text\":\"No luck.\"}\n"});
    // This computer is already added, so the run that fails is the other choice. Unlike the case
    // with nothing installed, the choice isn't offered again beside the failure.
    rig.setup->start(HomeChoice::start);
    rig.finish();
    ui::Node tree = rig.welcome();
    EXPECT_TRUE(ui::hasText(tree, "No luck."));
    EXPECT_TRUE(ui::findButton(tree, "Check this computer"));
    EXPECT_FALSE(ui::findButton(tree, "Set up a new Velto here"));
}

TEST(SetupViews, ResultLineOffersACheckOnlyAfterAChoiceOrAnInstall) {
    ViewsRig rig;
    rig.make({"{\"done\":false,\"text\":\"Broken.\"}\n"});
    // A plain check, not a choice, with nothing installed: its words are shown, but a button to
    // check once more is not.
    rig.setup->check();
    rig.finish();
    auto block = ui::Scene([&] { return ui::view(SetupResultBlock{rig.setup.get()}); }).render();
    EXPECT_TRUE(ui::hasText(block, "Broken."));
    EXPECT_FALSE(ui::findButton(block, "Check this computer"));
    EXPECT_TRUE(ui::hasText(ui::Scene([&] { return ui::view(HostingBlock{rig.setup.get()}); }).render(), "Broken."));
    // A leftover marker from a start that was cut short. It is written after the setup was made,
    // and the next drawing picks it up.
    rig.install("hub-setup-unfinished");
    EXPECT_TRUE(ui::hasText(rig.choices(), "Starting didn't finish. Start again."));
}

// What the backup views need: a ConnectKept filled from a tool's output, a fixed calendar and a
// recording workspace. /Users/ana is only a text for paths to be compared with; the files the rig
// writes are in `dir`.
struct KeptRig {
    test::TempDir dir;
    platform::MainLoop loop;
    ConnectKept kept{loop, {{"HOME", "/Users/ana"}, {"PATH", "/usr/bin:/bin"}}};
    std::shared_ptr<icu::Calendar> calendar;
    Opened opened{{{"PATH", (dir / "bin").string()}}, loop};
    // Counts of the callbacks, which do nothing else: no backup is made and no version is changed.
    int backUps = 0, goBacks = 0;
    KeptRig() {
        // ICU calls do nothing when handed a status that already holds a failure, so it has to
        // start as zero.
        UErrorCode status = U_ZERO_ERROR;
        // The zone is fixed so that "today" and "yesterday" don't depend on the machine. The
        // calendar takes over the zone object, and the shared pointer owns the calendar.
        calendar.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("America/New_York"),
                                                     icu::Locale("en_US"), status));
        dir.write("bin/xdg-open", "#!/bin/sh\n", true);
    }
    // Feeds one JSON line to `kept` through a real script. The line sits in single quotes in the
    // shell, so it must not hold one itself. Each call overwrites the script and refreshes again.
    void status(const std::string& line) {
        auto tool = dir.write("velto-setup", "#!/bin/sh\necho '" + line + "'\n", true);
        bool done = false;
        // The coroutine takes parameters and captures nothing, because the lambda object is gone
        // after this statement while the coroutine is still running. The path is copied into it;
        // `kept` and `done` are references that stay alive while the loop is run below.
        auto task = platform::spawn(loop, [](ConnectKept& k, std::filesystem::path t, bool& d) -> asio::awaitable<void> {
            co_await k.refresh(t);
            d = true;
        }(kept, tool, done));
        ASSERT_TRUE(loop.runUntil([&] { return done; }, 20s));
    }
    // The scene lives until the next drawing, so that its buttons can be pressed.
    std::unique_ptr<ui::Scene> scene;
    ui::Node block(Date now, bool blocked = false) {
        // `now` and `blocked` are copied because the scene draws again after this function has
        // returned. Each call replaces the scene, so a button has to be pressed before the next
        // call.
        scene = std::make_unique<ui::Scene>([&, now, blocked] {
            return ui::view(BackupBlock{&kept, blocked, [this] { ++backUps; }, now, calendar, icu::Locale("en_US"),
                                        "/Users/ana/", &opened.workspace});
        });
        return scene->render();
    }
    // The scene isn't kept here: the question is held by `kept` and the count by the rig, and both
    // outlast it.
    ui::Node row(bool blocked = false) {
        return ui::Scene([&, blocked] { return ui::view(GoBackRow{&kept, blocked, [this] { ++goBacks; }}); }).render();
    }
};

TEST(BackupViews, NothingKnown) {
    KeptRig rig;
    // status() has not been called, so there is no backup to tell of and no version to go back to.
    ui::Node tree = rig.block(Date::fromUnix(1772427620));
    EXPECT_TRUE(ui::hasText(tree, "No backup made yet"));
    EXPECT_TRUE(ui::hasText(tree, "Copies are kept 30 days."));
    const ui::Node* button = ui::findButton(tree, "Back up now");
    ASSERT_TRUE(button);
    EXPECT_FALSE(ui::isDisabled(tree, *button));
    ASSERT_TRUE(ui::press(tree, "Back up now"));
    EXPECT_EQ(rig.backUps, 1);
    // Blocked, the button is still drawn but disabled.
    tree = rig.block(Date::fromUnix(1772427620), true);
    EXPECT_TRUE(ui::isDisabled(tree, *ui::findButton(tree, "Back up now")));
    EXPECT_TRUE(ui::texts(rig.row()).empty());
}

TEST(BackupViews, TheLastBackupsWordsCrossMidnightAtTheNextRedraw) {
    KeptRig rig;
    // 2026-03-01 23:59:30 in New York.
    rig.status(R"({"done":true,"backupAt":"2026-03-02T04:59:30Z","backupFolder":"/Users/ana/Velto Backups/2026-03-01","version":"1.9","previous":"1.8"})");
    // The backup is 20 seconds old and on the same New York day.
    const Date beforeMidnight = Date::fromUnix(1772427590);  // 23:59:50
    ui::Node tree = rig.block(beforeMidnight);
    EXPECT_TRUE(ui::hasText(tree, "Last backup today at 11:59 PM"));
    // The tool names the folder of a single backup; the line shows its parent, with "/Users/ana/"
    // shortened to "~/".
    EXPECT_TRUE(ui::hasText(tree, "Saved in ~/Velto Backups. Kept 30 days."));
    // 23:59:50 plus 30 seconds is 00:00:20 on 2 March. The backup is only 50 seconds old, yet it
    // reads "yesterday", because calendar days count and not the hours between.
    tree = rig.block(beforeMidnight + platform::Duration(30));
    EXPECT_TRUE(ui::hasText(tree, "Last backup yesterday at 11:59 PM"));
    ASSERT_TRUE(ui::press(tree, "Show the last backup in the file manager"));
    // The opener gets the full path of the parent folder; the "~" form is only for reading.
    EXPECT_EQ(rig.opened.calls, Strings{"xdg-open /Users/ana/Velto Backups"});

    // Outside the home the parent folder is written in full: /Volumes/Disk/velto/one gives
    // /Volumes/Disk/velto.
    rig.status(R"({"done":true,"backupAt":"2026-03-02T04:59:30Z","backupFolder":"/Volumes/Disk/velto/one"})");
    EXPECT_TRUE(ui::hasText(rig.block(beforeMidnight), "Saved in /Volumes/Disk/velto. Kept 30 days."));
}

// xdg-open exits 2 for a folder that is gone (a backup disk taken away).
TEST(BackupViews, AFolderTheDesktopCouldntShowIsSaid) {
    KeptRig rig;
    rig.status(R"({"done":true,"backupAt":"2026-03-02T04:59:30Z","backupFolder":"/Users/ana/Velto Backups/2026-03-01"})");
    // Held here instead of using block(), which builds a new scene each time and would lose the
    // failure words kept in the old one.
    ui::Scene scene([&] {
        return ui::view(BackupBlock{&rig.kept, false, [] {}, Date::fromUnix(1772427590), rig.calendar, icu::Locale("en_US"),
                                    "/Users/ana/", &rig.opened.workspace});
    });
    ASSERT_TRUE(ui::press(scene.render(), "Show the last backup in the file manager"));
    rig.opened.end(2, rig.loop);
    ui::Node tree = scene.render();
    const ui::Node* said = ui::findText(tree, "Couldn't show ~/Velto Backups.");
    ASSERT_TRUE(said) << ui::dump(tree);
    EXPECT_EQ(said->look.colour, Ink::attention);
}

TEST(BackupViews, TheGoBackRowAsksFirst) {
    KeptRig rig;
    rig.status(R"({"done":true,"version":"1.9","previous":"1.8"})");
    ui::Node row = rig.row();
    EXPECT_TRUE(ui::hasText(row, "Previous version"));
    EXPECT_TRUE(ui::hasText(row, "This computer runs Velto 1.9"));
    ASSERT_TRUE(ui::press(row, "Go back to the previous version"));
    // The first press only raises the question. The answer is held in `kept`, so the row drawn
    // next in a new scene shows it.
    EXPECT_TRUE(rig.kept.asking());
    row = rig.row(true);
    EXPECT_TRUE(ui::hasText(row, "Go back to version 1.8? Velto on this computer restarts, so new messages wait a few "
                                 "minutes. Your chats and data stay, and a backup is made first. If it doesn't come "
                                 "back healthy, this version is put back."));
    EXPECT_FALSE(ui::isDisabled(row, *ui::findButton(row, "Cancel")));
    ASSERT_TRUE(ui::press(row, "Go back to 1.8"));  // never disabled by the view, even when blocked
    EXPECT_EQ(rig.goBacks, 1);
    ASSERT_TRUE(ui::press(row, "Cancel"));
    EXPECT_FALSE(rig.kept.asking());

    // Without a previous version there is nothing to go back to, so the row is empty although the
    // current version is known.
    KeptRig versionOnly;
    versionOnly.status(R"({"done":true,"version":"1.9"})");
    EXPECT_TRUE(ui::texts(versionOnly.row()).empty());
}

}  // namespace
}  // namespace velto::connect
