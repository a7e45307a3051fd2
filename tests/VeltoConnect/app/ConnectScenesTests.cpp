// The windows as the application builds them (ConnectScenes over a central model): their views get the
// application's clock, clipboard and screen height, a wait that ends redraws them, the panel's words
// follow the clock while it shows, and the update alerts come one at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Date.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/app/ConnectModel.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/look/FoldBlock.h"
#include "VeltoConnect/panel/ProvidersBlock.h"
#include "VeltoConnect/panel/ProvidersScreen.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using platform::Duration;

// Checks what the panel built by ConnectScenes shows and when it asks to be drawn again. A test
// writes state.json, and sometimes usage.json, into the model's folder, makes the model, waits
// until a look has taken the file in, ends the first run and only then builds the scenes over that
// model. The panel is rendered through a ui::Scene of the test's own, and a press on a rendered
// node runs the real action. The redraw hook adds to redraws and the openScene hook to opened, so
// a test compares those before and after it moves the clock with advance().
struct ScenesFixture : test::ConnectModelFixture {
    std::unique_ptr<ConnectScenes> scenes;
    int redraws = 0;
    std::vector<std::string> opened;

    // An ISO 8601 time relative to the test clock: stamp(-2) is two seconds ago, stamp(245) a
    // little over four minutes ahead. The text is fixed when it is written, so a file ages as the
    // clock is advanced.
    std::string stamp(double fromNow) { return platform::iso8601::writeMillis(clock.now() + Duration(fromNow)); }

    // A computer waiting to be approved with the code "482913", past its first run.
    void waitingWithACode(double expiresIn = 245) {
        // The file's stamp is 2 s old, so the model takes the state as current.
        std::filesystem::create_directories(folder());
        std::ofstream(folder() / "state.json")
            << "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"pairing\","
               "\"running\":[],\"bots\":[],\"features\":[],\"pairing\":{\"code\":\"482913\",\"expiresAt\":\"" + stamp(expiresIn) + "\"}}";
        make();
        // Reading the file takes a look, so the panel has no code at first; the scenes are built
        // once it is there.
        ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).code.has_value(); }));
        model->setFirstRun(std::nullopt);
        // ConnectScenes is given the model itself, so a test that makes the model again has to
        // reset the scenes first.
        scenes = std::make_unique<ConnectScenes>(*model, ImageBook::shared());
        scenes->redraw = [this] { ++redraws; };
        model->openScene = [this](const std::string& id) { opened.push_back(id); };
    }

    // Members go in reverse order, so opened would be destroyed before scenes. Resetting here ends
    // the scenes while the counters their hooks write to, and the base's model, still stand.
    ~ScenesFixture() override { scenes.reset(); }
};

TEST_F(ScenesFixture, CopyingTheCodeUsesTheAppsClipboardAndCopiedGoesBackWithARedraw) {
    waitingWithACode();
    ui::Scene panel([this] { return scenes->panel(); });
    ui::Node tree = panel.render();
    ASSERT_TRUE(ui::hasText(tree, "482913")) << ui::dump(tree);
    ASSERT_TRUE(ui::press(tree, "Copy pairing code"));
    EXPECT_EQ(clipboard.text(), "482913");
    tree = panel.render();
    EXPECT_NE(ui::findButton(tree, "Copied"), nullptr);

    // Taken after the press and its renders, so a rise can come only from the wait that ends.
    const int before = redraws;
    clock.advance(Duration(1.4));
    EXPECT_NE(ui::findButton(panel.render(), "Copied"), nullptr);
    clock.advance(Duration(0.1));
    EXPECT_GT(redraws, before) << "the wait that ended changed what the window shows";
    tree = panel.render();
    EXPECT_EQ(ui::findButton(tree, "Copied"), nullptr);
    EXPECT_NE(ui::findButton(tree, "Copy pairing code"), nullptr);
}

// Each row is a screen height and the cap it must give: 500 gives 300 and 700 gives 420. At 300
// the cap is 160, and with no screen known it is 420, as for the 700 screen.
TEST_F(ScenesFixture, ThePanelsCapsFollowTheScreensHeight) {
    waitingWithACode();
    std::optional<float> height;
    // Reads the local variable at each call, so a case only has to set height before it renders.
    scenes->screenHeight = [&] { return height; };
    const struct {
        std::optional<float> screen;
        std::string cap;
    } cases[] = {{500, "300"}, {700, "420"}, {300, "160"}, {std::nullopt, "420"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen ? std::to_string(*c.screen) : "no screen");
        height = c.screen;
        // A new scene for each case, so no content height measured under the last cap is carried
        // over.
        ui::Scene panel([this] { return scenes->panel(); });
        // The body measures far taller than any cap.
        const ui::Node first = panel.render();
        // The scrolling node is known by its handler for the content's height. The pointer leads
        // into first, which therefore has to stay alive until the handler has been called.
        const ui::Node* scroll = ui::find(first, [](const ui::Node& n) { return static_cast<bool>(n.scroll.onContentHeight); });
        ASSERT_NE(scroll, nullptr);
        // No layout runs here, so the test reports the measured height itself; the next render
        // then has content of 2000 to cap.
        scroll->scroll.onContentHeight(2000);
        const ui::Node tree = panel.render();
        auto scrolls = ui::madeBy(tree, "CappedScroll");
        ASSERT_FALSE(scrolls.empty());
        // The space after the number ends the match: without it a cap of 300 would also be found
        // in a height of 3000.
        EXPECT_NE(ui::dump(*scrolls.front()).find("frame=height:" + c.cap + " "), std::string::npos) << ui::dump(*scrolls.front());
    }
}

// The code has 30 s left and the test uses 8 of them, 3 with the panel shown and 5 after it is
// closed. The quiet at the end therefore comes from closing the panel, not from a code that ran
// out.
TEST_F(ScenesFixture, WhileThePanelShowsItsClockWordsAreRedrawnEachSecondAndClosedItRests) {
    waitingWithACode(30);
    scenes->panelShown();
    EXPECT_TRUE(scenes->ticking());
    // The code's countdown moves on: a redraw each second.
    for (int second = 1; second <= 3; ++second) {
        const int before = redraws;
        clock.advance(Duration(1));
        // Exactly one more: a second without a redraw fails, and so does one with two.
        EXPECT_EQ(redraws, before + 1) << second;
    }
    scenes->panelClosed();
    const int settled = redraws;
    EXPECT_FALSE(scenes->ticking());
    // Counted after the close. Five seconds later there may be fewer timers but not more, so a
    // tick that kept setting itself again without drawing would still have to fit within this
    // number.
    const std::size_t pending = clock.pendingTimers();
    clock.advance(Duration(5));
    EXPECT_EQ(redraws, settled);
    EXPECT_LE(clock.pendingTimers(), pending);
}

// The counterpart of the countdown: here the words that change with the clock are help text, so
// even a shown panel must ask for no redraw as they move.
TEST_F(ScenesFixture, AnOnlineComputersLastHeardIsOnlyHelpTextAndDrawsNothingEachSecond) {
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / "state.json")
        << "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"connected\","
           "\"lastContact\":\"" + stamp(-6) + "\",\"running\":[],\"features\":[],\"bots\":[]}";
    make();
    ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).health == Health::online; }));
    model->setFirstRun(std::nullopt);
    scenes = std::make_unique<ConnectScenes>(*model, ImageBook::shared());
    scenes->redraw = [this] { ++redraws; };
    scenes->panelShown();
    const std::string before = model->panel(clock.now()).line;
    clock.advance(Duration(3));
    // Without this check the zero below would prove nothing, as the words might simply have stood
    // still.
    ASSERT_NE(model->panel(clock.now()).line, before) << "the help text moved on";
    EXPECT_EQ(redraws, 0);
    scenes->panelClosed();
}

// The limits show only inside "More": while it is open a window that resets is redrawn at once; while it
// is closed the resets draw nothing.
TEST_F(ScenesFixture, ALimitThatResetsWhileItShowsIsRedrawnAtOnce) {
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / "state.json")
        << "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"connected\","
           "\"lastContact\":\"" + stamp(-6) + "\",\"running\":[],\"features\":[],\"bots\":[]}";
    // The two limits reset 5 s apart, at 20.5 s and 25.5 s, so that one falls while "More" is open
    // and the other after it is closed.
    std::ofstream(folder() / "usage.json")
        << "{\"accounts\":[{\"bot\":\"claude\",\"limits\":[{\"id\":\"five_hour\",\"label\":\"5 hours\",\"usedPercent\":82,"
           "\"resetsAt\":\"" + stamp(20.5) + "\"},{\"id\":\"seven_day\",\"label\":\"7 days\",\"usedPercent\":41,"
           "\"resetsAt\":\"" + stamp(25.5) + "\"}]}]}";
    make();
    ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).health == Health::online && model->usage(); }));
    model->setFirstRun(std::nullopt);
    scenes = std::make_unique<ConnectScenes>(*model, ImageBook::shared());
    scenes->redraw = [this] { ++redraws; };
    ui::Scene panel([this] { return scenes->panel(); });
    scenes->panelShown();
    // Pressing a node of the test's own scene doesn't go through the redraw hook, so redraws is
    // still 0 when the waiting begins.
    ASSERT_TRUE(ui::press(panel.render(), "More"));
    const ui::Node open = panel.render();
    ASSERT_TRUE(ui::hasText(open, "Plan limits")) << ui::dump(open);
    // Stops half a second short of the first reset. The next step, to 21 s, passes it, and the one
    // redraw must come from there.
    clock.advance(Duration(20));
    EXPECT_EQ(redraws, 0);
    clock.advance(Duration(1));
    EXPECT_EQ(redraws, 1) << "the window reset";

    // A second press closes the fold again; the check after it makes sure the limits are really
    // out of sight before the second reset.
    ASSERT_TRUE(ui::press(panel.render(), "More"));
    ASSERT_FALSE(ui::hasText(panel.render(), "Plan limits"));
    // Still online (the state is under 30 s old) when the second window resets.
    clock.advance(Duration(6));
    // 27 s have passed by now, beyond the reset at 25.5 s. The state was stamped 2 s before the
    // start and is 29 s old, so the quiet isn't due to the computer having gone offline.
    EXPECT_EQ(redraws, 1) << "the second window reset where nothing shows it";
    scenes->panelClosed();
}

// The last backup's words ("today at …") move on at midnight: the open "More" is redrawn then, and
// not before.
TEST_F(ScenesFixture, TheLastBackupsWordsAreRedrawnAtMidnight) {
    // 23:59:30 in the tests' zone (UTC); a backup made a minute before.
    clock.advance(Duration(1741132800 - 30 - 1741082400));
    // Written after the clock was moved, because the backup's time is put into the script as text:
    // 23:58:30, still on the day that is about to end. The script answers whatever it is asked
    // with the same line of JSON.
    setupTool = temp.write("tool/velto-setup",
                           "#!/bin/sh\necho '{\"done\":true,\"backupAt\":\"" + stamp(-60) +
                               "\",\"backupFolder\":\"/backups/one\"}'\n",
                           true);
    temp.write("home/.velto/app/hub.mjs", "");
    make(false);
    // Guards the rest of the test: the backup's words are looked for only where backups apply to
    // this model.
    ASSERT_TRUE(model->backupsApply());
    model->setFirstRun(std::nullopt);
    scenes = std::make_unique<ConnectScenes>(*model, ImageBook::shared());
    scenes->redraw = [this] { ++redraws; };
    ui::Scene panel([this] { return scenes->panel(); });
    scenes->panelShown();
    // The answer comes from the script by way of the loop, so this waits for it while the test
    // clock stays at 23:59:30.
    ASSERT_TRUE(loop.runUntil([&] { return model->kept().facts().backupAt.has_value(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(ui::press(panel.render(), "More"));
    ASSERT_NE(ui::dump(panel.render()).find("Last backup today"), std::string::npos) << ui::dump(panel.render());
    // Counted once "More" is open and the words are on show, so redraws from the tool's answer are
    // left out.
    const int before = redraws;
    // To 23:59:59, where the words must still say today; one second more is midnight exactly, with
    // a single redraw and "yesterday".
    clock.advance(Duration(29));
    EXPECT_EQ(redraws, before) << "nothing the panel shows moved";
    clock.advance(Duration(1));
    EXPECT_EQ(redraws, before + 1) << "midnight";
    EXPECT_NE(ui::dump(panel.render()).find("Last backup yesterday"), std::string::npos);
    scenes->panelClosed();
}

// Two tasks ask at once. The first alert shows and the second waits its turn; pressing OK ends the
// first task's wait, and only then does the second alert take its place.
TEST_F(ScenesFixture, AlertsComeOneAtATimeAndASecondCheckBringsTheFirstForward) {
    waitingWithACode();
    ui::Scene panel([this] { return scenes->panel(); });
    auto show = scenes->alerts();
    std::vector<int> answers;
    auto ask = [&](std::string title) {
        // The coroutine's lambda captures nothing and takes all it needs as parameters. Those are
        // kept in the coroutine's frame, while captures would go with the temporary lambda as soon
        // as spawn's full expression ends. The answers are passed by reference and have to outlive
        // both tasks.
        return platform::spawn(loop, [](kit::UpdateCheckAlert::Show s, std::string t, std::vector<int>& out) -> asio::awaitable<void> {
            out.push_back(co_await s(t, "Body of " + t, {"OK"}));
        }(show, std::move(title), answers));
    };
    // Lets work left from building the scenes finish, so that the timer count taken next is a
    // settled one.
    loop.runUntilIdle();
    const std::size_t timers = clock.pendingTimers();
    auto first = ask("First");
    auto second = ask("Second");
    loop.runUntilIdle();
    ASSERT_TRUE(scenes->alert());
    EXPECT_EQ(scenes->alert()->title, "First");
    // Opened once, though two alerts were asked for: the one in line opens nothing yet.
    EXPECT_EQ(opened, std::vector<std::string>{"panel"});
    // Waiting for an answer costs no timers.
    EXPECT_LE(clock.pendingTimers(), timers);

    // "Check for updates…" while the alert waits brings it forward and checks nothing.
    opened.clear();
    ASSERT_TRUE(ui::press(panel.render(), "Check for updates…"));
    loop.runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{"panel"});
    EXPECT_EQ(scenes->alert()->title, "First");

    // An alert doesn't answer itself: half a minute without a press leaves both tasks waiting.
    clock.advance(Duration(30));
    EXPECT_TRUE(answers.empty());

    ASSERT_TRUE(ui::press(panel.render(), "OK"));
    loop.runUntilIdle();
    ASSERT_TRUE(scenes->alert());
    EXPECT_EQ(scenes->alert()->title, "Second");
    ASSERT_TRUE(ui::press(panel.render(), "OK"));
    loop.runUntilIdle();
    // Each answer is the index of the pressed button, so the only button, "OK", gives 0.
    EXPECT_EQ(answers, (std::vector<int>{0, 0}));
    EXPECT_TRUE(first.done());
    EXPECT_TRUE(second.done());
    EXPECT_FALSE(scenes->alert());
    EXPECT_FALSE(ui::hasText(panel.render(), "Body of Second"));
}

// With no panel open the alert has to open one to be seen; with one open it shows there, and
// openScene isn't called.
TEST_F(ScenesFixture, AnAlertShowsInThePanelThatIsOpen) {
    waitingWithACode();
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "a panel open" : "none open");
        opened.clear();
        // Captured by value, since the hook stays in the scenes after this round's open has gone.
        scenes->panelOpen = [open] { return open; };
        auto asked = platform::spawn(loop, [](kit::UpdateCheckAlert::Show s) -> asio::awaitable<void> {
            co_await s("Velto Connect is up to date", "", {"OK"});
        }(scenes->alerts()));
        loop.runUntilIdle();
        EXPECT_EQ(opened, open ? std::vector<std::string>{} : std::vector<std::string>{"panel"});
        ui::Scene panel([this] { return scenes->panel(); });
        ASSERT_TRUE(ui::press(panel.render(), "OK"));
        loop.runUntilIdle();
        // The task has to end within its round, or the next round's alert would wait behind this
        // one.
        EXPECT_TRUE(asked.done());
    }
}

// The alert adds a node above "More" and later takes it away. The fold's open state is kept by the
// scene between renders, so it must stay with the same fold though its place among its neighbours
// shifts twice.
TEST_F(ScenesFixture, AnAlertAboveThePanelLeavesItsOpenFoldOpen) {
    waitingWithACode();
    ui::Scene panel([this] { return scenes->panel(); });
    ui::Node tree = panel.render();
    ASSERT_TRUE(ui::press(tree, "More"));
    tree = panel.render();
    const ui::Node* more = ui::findButton(tree, "More");
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->access.value, "Open") << ui::dump(tree);

    std::optional<int> answer;
    auto asked = platform::spawn(loop, [](kit::UpdateCheckAlert::Show s, std::optional<int>& out) -> asio::awaitable<void> {
        out = co_await s("Velto Connect is up to date", "Build 41 is the newest.", {"OK"});
    }(scenes->alerts(), answer));
    loop.runUntilIdle();
    // The first round renders with the alert and presses OK; running the loop then ends the wait,
    // and the second round renders without it.
    for (const bool alertShown : {true, false}) {
        SCOPED_TRACE(alertShown ? "with the alert" : "after it");
        tree = panel.render();
        EXPECT_EQ(ui::hasText(tree, "Build 41 is the newest."), alertShown);
        // Looked up again after each render, because the pointer leads into the tree that was just
        // replaced.
        more = ui::findButton(tree, "More");
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->access.value, "Open") << ui::dump(tree);
        if (alertShown) ASSERT_TRUE(ui::press(tree, "OK"));
        loop.runUntilIdle();
    }
    EXPECT_EQ(answer, 0);
}

// The providers block goes while the hub is stopped and comes back with it; "More" below it stays as opened.
TEST_F(ScenesFixture, AnOpenMoreStaysOpenWhileTheProvidersGoAndComeBack) {
    // Called twice: the stamps are worked out at each call, so the second file is fresh again
    // after the clock has moved two minutes.
    auto writeState = [&] {
        std::filesystem::create_directories(folder());
        std::ofstream(folder() / "state.json")
            << "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"connected\","
               "\"lastContact\":\"" + stamp(-5) + "\",\"running\":[],\"features\":[],\"bots\":[{\"id\":\"claude\",\"name\":\"Claude\","
               "\"proof\":\"yes\",\"installed\":\"yes\",\"signedIn\":\"yes\"}]}";
    };
    writeState();
    make();
    ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).bots.size() == 1; }));
    model->setFirstRun(std::nullopt);
    scenes = std::make_unique<ConnectScenes>(*model, ImageBook::shared());
    ui::Scene panel([this] { return scenes->panel(); });
    ui::Node tree = panel.render();
    ASSERT_TRUE(ui::press(tree, "More"));
    // Renders again on each call, and leaves the new tree in the outer variable for the checks
    // that follow.
    auto moreIsOpen = [&](const char* when) {
        SCOPED_TRACE(when);
        tree = panel.render();
        const ui::Node* more = ui::findButton(tree, "More");
        ASSERT_NE(more, nullptr) << ui::dump(tree);
        EXPECT_EQ(more->access.value, "Open") << ui::dump(tree);
    };
    moreIsOpen("opened");

    // The stamp is now 122 s old. Nothing rewrote the file, and the model gives no providers from
    // a state that old.
    clock.advance(Duration(120));
    ASSERT_TRUE(model->panel(clock.now()).bots.empty());
    tree = panel.render();
    ASSERT_EQ(ui::findButton(tree, "Providers"), nullptr) << ui::dump(tree);
    moreIsOpen("with the hub stopped");

    writeState();
    // Asks for a look now, rather than leaving the new file to the loop's next turn.
    model->lookSoon();
    ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).bots.size() == 1; }));
    tree = panel.render();
    ASSERT_NE(ui::findButton(tree, "Providers"), nullptr) << ui::dump(tree);
    moreIsOpen("with the hub back");
}

// Where the failure line stands among the texts: after the asking provider's name, before the next one's.
void expectSaidUnder(const ui::Node& tree, const std::string& asker, const std::string& next) {
    // The position of a text's first appearance, or the number of texts when it isn't there. The
    // ASSERT below therefore fails when the failure line is missing, and a missing asker fails
    // too, as its position then comes after the line.
    const auto all = ui::texts(tree);
    auto at = [&](const std::string& text) { return std::find(all.begin(), all.end(), text) - all.begin(); };
    const auto said = at("Couldn't open Terminal");
    ASSERT_LT(said, static_cast<std::ptrdiff_t>(all.size())) << ui::dump(tree);
    EXPECT_LT(at(asker), said) << ui::dump(tree);
    EXPECT_LT(said, at(next)) << ui::dump(tree);
}

TEST_F(ScenesFixture, AStepThatCouldntStartIsSaidWhereItWasAskedFor) {
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / "state.json")
        << "{\"at\":\"" + stamp(-2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\",\"connection\":\"connected\","
           "\"lastContact\":\"" + stamp(-5) + "\",\"running\":[],\"features\":[],\"bots\":[{\"id\":\"hermes\",\"name\":\"Hermes\","
           "\"proof\":\"yes\",\"installed\":\"yes\",\"signedIn\":\"no\"},{\"id\":\"claude\",\"name\":\"Claude\","
           "\"proof\":\"yes\",\"installed\":\"yes\",\"signedIn\":\"no\"}]}";
    make();
    ASSERT_TRUE(lookUntil([&] { return model->panel(clock.now()).bots.size() == 2; }));
    model->setFirstRun(std::nullopt);
    scenes = std::make_unique<ConnectScenes>(*model, ImageBook::shared());
    ui::Scene panel([this] { return scenes->panel(); });
    // Opens every fold without presses, as the failure line stands inside one.
    panel.environment().set(openAllFoldsOverride, std::optional<bool>(true));
    EXPECT_FALSE(ui::hasText(panel.render(), "Couldn't open Terminal"));

    // No terminal program here: the step can't start.
    model->runStep(SetupStep{SetupStep::Kind::signIn, "Sign in", "", "hermes setup", "Sign in"}, "hermes");
    // Set by the time runStep() returns: the loop isn't run in between.
    ASSERT_TRUE(model->failedStep());
    ui::Node tree = panel.render();
    expectSaidUnder(tree, "Hermes", "Claude");
    ASSERT_TRUE(ui::press(tree, "Copy command"));
    EXPECT_EQ(clipboard.text(), "hermes setup");
    // The copy is marked, and the test's board, like a desktop without xclip or wl-copy, keeps it inside.
    tree = panel.render();
    EXPECT_NE(ui::findButton(tree, "Copied"), nullptr) << ui::dump(tree);
    EXPECT_TRUE(ui::hasText(tree, std::string(insideOnlyWords)));
    // Moves by exactly the time the mark is shown, so the button's words and the note beside it
    // must be gone at the limit itself.
    clock.advance(CopiedMark::shownFor);
    tree = panel.render();
    EXPECT_NE(ui::findButton(tree, "Copy command"), nullptr);
    EXPECT_FALSE(ui::hasText(tree, std::string(insideOnlyWords)));

    // The first run's providers screen says it under the provider's card too.
    ui::Scene screen([this] { return ui::view(ProvidersScreen{model->panel(clock.now()), model.get(), &ImageBook::shared()}); });
    expectSaidUnder(screen.render(), "Hermes", "Claude");
}

// Two ways to be unreadable: JSON cut off in the middle, and sound JSON that is a list where an
// object is expected. A file that isn't there is no failure, and neither the words nor the heading
// show.
TEST_F(ScenesFixture, AnUnreadableUsageFileIsSaidWhereTheLimitsWouldBe) {
    const struct {
        std::optional<std::string> usage;
        bool said;
    } cases[] = {{std::nullopt, false}, {"{\"accounts\": [", true}, {"[1, 2]", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage.value_or("no file"));
        // The scenes go first, because waitingWithACode() makes the model anew and they still
        // refer to the old one.
        scenes.reset();
        // Clears what the last case wrote; on the first round there is nothing to remove, which is
        // no error.
        std::filesystem::remove(folder() / "usage.json");
        if (c.usage) {
            std::filesystem::create_directories(folder());
            std::ofstream(folder() / "usage.json") << *c.usage;
        }
        waitingWithACode();
        ui::Scene panel([this] { return scenes->panel(); });
        panel.environment().set(openAllFoldsOverride, std::optional<bool>(true));
        const ui::Node tree = panel.render();
        EXPECT_EQ(ui::hasText(tree, std::string(usageUnreadableWords)), c.said) << ui::dump(tree);
        EXPECT_EQ(ui::hasText(tree, "Plan limits"), c.said);
    }
}

// Both rounds have the hub on this computer, as hubHere() confirms, so the set-up tool is the only
// difference that can bring the row in or keep it out.
TEST_F(ScenesFixture, MoreOffersAwayAccessOnlyWhereTheSetupToolCanSetItUp) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    environment["VELTO_TEST_HOSTING"] = "1";
    const std::filesystem::path tool = temp / "velto-setup";
    std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
    // A file made by ofstream isn't executable, so the script is given the right to run here.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "with the set-up tool" : "without it");
        // Set before waitingWithACode(), which makes the model that is to find the tool or not.
        setupTool = present ? std::optional(tool) : std::nullopt;
        scenes.reset();
        waitingWithACode();
        ASSERT_TRUE(model->hubHere());
        ui::Scene panel([this] { return scenes->panel(); });
        panel.environment().set(openAllFoldsOverride, std::optional<bool>(true));
        const ui::Node tree = panel.render();
        ASSERT_TRUE(ui::hasText(tree, "More"));
        EXPECT_EQ(ui::madeBy(tree, "AwayPanelRow").empty(), !present) << ui::dump(tree);
    }
}

}  // namespace
}  // namespace velto::connect
