/*
 * Draws the panel from a real model and checks the tree that comes out: its words, its buttons and
 * what a press does. A test writes the files first and then calls make(), because no test here
 * runs the loop for a later look. draw() renders the one scene, which remembers what was opened
 * between draws while the model, host and time are taken afresh. A tree is a snapshot, so after a
 * press or a change to the model the test must draw again to see the effect.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/foundation/Date.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/app/ConnectPanel.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/connect/AgoText.h"
#include "VeltoConnect/look/FoldBlock.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using platform::Duration;
using ui::Node;

// The scene belongs to the derived fixture, so it is destroyed before the model, clock and folder
// it draws from.
struct PanelFixture : test::ConnectModelFixture {
    std::optional<float> screen = 900;
    // Asks for the model at each render, so a test can call make() again and draw the new one with
    // the same scene. The first make() has to come before the first draw().
    ui::Scene scene{[this] { return ui::view(ConnectPanel{model.get(), host()}); }};

    // The blocks the application would supply are plain sentences here, so a test can tell from
    // the text alone whether the panel placed one. `now` is read at each render and follows the
    // manual clock.
    PanelHost host() {
        PanelHost h;
        h.now = clock.now();
        h.joinCode = [] { return ui::Text("join code block"); };
        h.providersScreen = [] { return ui::Text("providers screen"); };
        h.awayStep = [] { return ui::Text("away step"); };
        h.version = "2026.11.8.0";
        return h;
    }
    std::string stamp(double ago) { return platform::iso8601::writeMillis(clock.now() - Duration(ago)); }
    // Stamped 2 s ago, which is fresh enough to count as running. `extra` is pasted in after the
    // last field, so it has to begin with a comma. The stream is a temporary and closes at the end
    // of the statement, so the file is complete before make() reads it.
    void state(const std::string& connection, const std::string& extra = "") {
        std::filesystem::create_directories(folder());
        std::ofstream(folder() / "state.json") << "{\"at\":\"" + stamp(2) + "\",\"machine\":\"Studio Mac\",\"hub\":\"http://127.0.0.1:7480\","
                                                     "\"connection\":\"" + connection + "\",\"lastContact\":\"" + stamp(20) + "\",\"running\":[],\"bots\":[],\"features\":[]" +
                                                         extra + "}";
    }
    // The environment is set at each draw, so a test can change `screen` between two of them. The
    // folds aren't forced open: "More" starts closed and a press opens it.
    Node draw() {
        scene.environment().set(visibleScreenHeight, screen);
        scene.environment().set(viewClock, static_cast<platform::Clock*>(&clock));
        scene.environment().set(openAllFoldsOverride, std::optional<bool>(false));
        return scene.render();
    }
    // The result points into `tree`, so it holds only as long as that tree does.
    const Node* scroll(const Node& tree) {
        return ui::find(tree, [](const Node& n) { return n.madeBy == "CappedScroll"; });
    }
};

TEST_F(PanelFixture, OnlineShowsRunningAndOpenVeltoWithTheUpdatesUnderMore) {
    state("connected");
    make();
    Node tree = draw();
    EXPECT_TRUE(ui::hasText(tree, "Studio Mac"));
    EXPECT_TRUE(ui::hasText(tree, "Running"));
    EXPECT_TRUE(ui::findButton(tree, "Open Velto"));
    EXPECT_FALSE(ui::hasText(tree, "Updates"));
    ASSERT_TRUE(ui::press(tree, "More"));
    tree = draw();
    EXPECT_TRUE(ui::hasText(tree, "Updates"));
    // Where news moves it to the top, the view follows it.
    const Node* updates = ui::find(tree, [](const Node& n) { return n.id == "updates"; });
    ASSERT_TRUE(updates);
    EXPECT_TRUE(updates->revealedWhenMoved);
    // The fixture's desktop has no opener to hand the address to: the button says so.
    EXPECT_FALSE(ui::hasText(tree, "Couldn't open Velto in a browser. Its address is http://127.0.0.1:7480."));
    EXPECT_TRUE(ui::press(tree, "Open Velto"));
    EXPECT_TRUE(ui::hasText(draw(), "Couldn't open Velto in a browser. Its address is http://127.0.0.1:7480."));
    // It is said for a while, not for as long as the panel stays open.
    clock.advance(Duration(9.9));
    EXPECT_TRUE(ui::hasText(draw(), "Couldn't open Velto in a browser. Its address is http://127.0.0.1:7480."));
    // 9.9 s and 0.1 s make 10 s, the moment at which the words go.
    clock.advance(Duration(0.1));
    EXPECT_FALSE(ui::hasText(draw(), "Couldn't open Velto in a browser. Its address is http://127.0.0.1:7480."));
    // Without an opener in the test's folder the workspace has nothing to run, so the recording
    // stays empty.
    EXPECT_TRUE(started.empty());
}

TEST_F(PanelFixture, OpenVeltoHandsTheHubsAddressToTheDesktopsOpener) {
    // It only has to exist and be executable: the fixture records the call instead of running the
    // program.
    temp.write("bin/xdg-open", "#!/bin/sh\n", true);
    state("connected");
    make();
    Node tree = draw();
    ASSERT_TRUE(ui::press(tree, "Open Velto"));
    EXPECT_FALSE(ui::hasText(draw(), "Couldn't open Velto in a browser. Its address is http://127.0.0.1:7480."));
    // The opener is called once, by its full path, with the address as a single argument.
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{(temp / "bin/xdg-open").string(), "http://127.0.0.1:7480"}}));
}

TEST_F(PanelFixture, AnEmptyHomeSaysWhetherThisCopyCanSetVeltoUp) {
    const std::string noTool(HomeSetup::noTool);
    make();
    Node tree = draw();
    EXPECT_TRUE(ui::hasText(tree, "Not set up"));
    EXPECT_TRUE(ui::hasText(tree, noTool)) << ui::dump(tree);
    EXPECT_FALSE(ui::findButton(tree, "Add this computer"));

    setupTool = temp.write("tool/velto-setup", "#!/bin/sh\n", true);
    // The tool is handed over when a model is built, so setting `setupTool` has no effect until
    // make() is called again.
    make();
    tree = draw();
    EXPECT_FALSE(ui::hasText(tree, noTool));
    EXPECT_TRUE(ui::findButton(tree, "Add this computer"));

    // Something installed here: not a copy that can't set up, whatever the connect folder says.
    setupTool.reset();
    temp.write("home/.velto/helper/chat-helper.mjs", "");
    make();
    EXPECT_FALSE(ui::hasText(draw(), noTool));
}

TEST_F(PanelFixture, AFailedSaveNeedsAttentionWithoutTheSentence) {
    state("connected");
    make();
    model->setCopyNotice(std::nullopt);
    EXPECT_FALSE(model->needsAttention());
    model->setHealNote(HealNote{"Couldn't repair the helper.", "x", false, false});
    // The third field of the note decides: false, a repair that didn't work, needs attention,
    // while the "Repaired." note below with true does not.
    EXPECT_TRUE(model->needsAttention());
    Node tree = draw();
    EXPECT_TRUE(ui::hasText(tree, "Needs attention"));
    // The time of the last contact would read as good news, so it gives way while something needs
    // attention.
    EXPECT_FALSE(ui::hasText(tree, "Last heard " + agoText(clock.now() - Duration(20), clock.now())));
    EXPECT_TRUE(ui::hasText(tree, "Couldn't repair the helper."));

    model->setHealNote(HealNote{"Repaired.", "x", true, false});
    model->setLoginNeedsApplications(true);
    model->home().setMustMove(true);
    // The login notice is set but held back as long as the application must be moved first. Once
    // that is lifted it counts, with nothing else changed.
    EXPECT_FALSE(model->needsAttention());
    model->home().setMustMove(false);
    EXPECT_TRUE(model->needsAttention());
}

TEST_F(PanelFixture, WaitingShowsTheLineAndTheCodeWhenAHubIsKnown) {
    state("pairing", ",\"pairing\":{\"code\":\"482913\",\"expiresAt\":\"" +
                         platform::iso8601::writeMillis(clock.now() + Duration(121)) + "\"}");
    make();
    // A computer past its first run: a waiting one would otherwise be shown the first run.
    model->endFirstRun();
    Node tree = draw();
    EXPECT_TRUE(ui::hasText(tree, "This computer isn't approved yet"));
    EXPECT_TRUE(ui::hasText(tree, "482913"));
    // The minutes are rounded up: 121 s is just over two minutes and shows as 3m.
    EXPECT_TRUE(ui::hasText(tree, "Expires in 3m"));
    EXPECT_TRUE(ui::findButton(tree, "Type a code instead"));
    // With a hub known, its approval code comes first and the join code stays behind the button.
    EXPECT_FALSE(ui::hasText(tree, "join code block"));
    EXPECT_FALSE(ui::findButton(tree, "Open Velto"));
}

TEST_F(PanelFixture, WaitingWithoutAHubShowsOnlyTheJoinCode) {
    std::filesystem::create_directories(folder());
    // Written by hand because state() always names a hub and a machine.
    std::ofstream(folder() / "state.json") << "{\"at\":\"" + stamp(2) + "\",\"machine\":\"\",\"hub\":\"\",\"connection\":\"pairing\",\"running\":[],\"bots\":[],\"features\":[]}";
    make();
    model->endFirstRun();
    Node tree = draw();
    EXPECT_TRUE(ui::hasText(tree, "join code block"));
    // The join code is already in view, so there is nothing for the button to open.
    EXPECT_FALSE(ui::findButton(tree, "Type a code instead"));
    EXPECT_TRUE(ui::hasText(tree, "Getting a new code") == false);
}

TEST_F(PanelFixture, TheFirstRunTakesTheMainBodysPlaceWithItsOwnCap) {
    state("connected");
    make();
    screen = 700;
    // The connection is healthy, yet the step is shown: a first run takes the place of the main
    // body whatever the state says.
    model->setFirstRun(FirstRunStep::launch);
    Node tree = draw();
    EXPECT_TRUE(ui::hasText(tree, "Launch at login"));
    // On a screen 700 high, the scrolling part may take at most 440.
    EXPECT_EQ(scroll(tree)->layout.frame->height.value_or(0) <= 440, true);
    EXPECT_FALSE(ui::findButton(tree, "More"));
    model->setFirstRun(std::nullopt);
    tree = draw();
    EXPECT_TRUE(ui::findButton(tree, "More"));
    EXPECT_FALSE(ui::hasText(tree, "Launch at login"));
}

}  // namespace
}  // namespace velto::connect
