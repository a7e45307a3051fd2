/*
 * Draws the first-run body one step at a time and checks which words, buttons and blocks appear.
 * What the pair step shows depends on the health and code in the panel, on files written to a
 * temporary directory and on the choice held by the home set-up object, so each case arranges
 * these before it draws. The blocks supplied from outside are replaced by single words, which
 * makes it plain in the drawn tree which of them was used.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/panel/FirstRunBody.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using ui::Node;

// The home set-up is built from the loop, the clock and the directory, so it is declared after
// them and destroyed before them. The button callbacks count through this, so a drawn tree may be
// pressed only while its FirstRun lives.
struct FirstRun {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    test::TempDir dir;
    std::unique_ptr<HomeSetup> home;
    int forward = 0, notNow = 0;

    // The hub file is written before HomeSetup is built, so the set-up finds it from its first
    // look. An empty file is enough to count as installed here. HOME also points into the
    // temporary directory, which keeps the real home out of the test.
    explicit FirstRun(bool hubInstalled = false) {
        if (hubInstalled) dir.write("home/.velto/app/hub.mjs", "");
        home = std::make_unique<HomeSetup>(loop, clock, std::nullopt, dir / "home", platform::Environment{{"HOME", (dir / "home").string()}});
    }
    // The name goes into the JSON unescaped, so it must hold no quote or backslash. Call this
    // before draw, which hands the same connect directory to the body.
    void hubNamed(const std::string& hub) { dir.write("connect/state.json", "{\"hub\":\"" + hub + "\"}"); }
    // Each call resolves the body with a new state store, so no view state carries over from one
    // draw to the next. The home set-up, the files and the two counters do carry over.
    Node draw(FirstRunStep step, Panel panel, LaunchBlock launch = {}) {
        FirstRunBody body{step, std::move(panel), home.get(), dir / "connect", std::move(launch), [this] { ++forward; }, [this] { ++notNow; },
                          [] { return ui::Text("providers"); }, [] { return ui::Text("away"); }, [] { return ui::Text("join code"); }};
        ui::StateStore store;
        return ui::resolve(ui::view(body), store);
    }
    static Panel healthy(Health h, std::optional<CodeToApprove> code = std::nullopt) {
        Panel p;
        p.health = h;
        p.code = code;
        return p;
    }
};

TEST(FirstRunBody, ThePairStepByWhereVeltoIs) {
    const std::string network =
        "Velto Connect finds your Velto on this network through the Avahi daemon. The desktop asks nothing.";
    {
        // With the hub installed here, the step shows the hosting block and says Velto is running,
        // even though the health is only waiting.
        FirstRun f(true);
        Node tree = f.draw(FirstRunStep::pair, FirstRun::healthy(Health::waiting));
        EXPECT_TRUE(ui::hasText(tree, "Your Velto is running"));
        EXPECT_TRUE(ui::find(tree, [](const Node& n) { return n.madeBy == "HostingBlock"; }));
        EXPECT_TRUE(ui::hasText(tree, "The desktop asks nothing here."));
        EXPECT_TRUE(ui::findButton(tree, "Continue"));

        // Jobs that couldn't be started: the hub here isn't running, and the step says why.
        LaunchBlock failing;
        failing.jobsTrouble = "Couldn't start Velto Connect's background jobs. Check them with systemctl --user status.";
        tree = f.draw(FirstRunStep::pair, FirstRun::healthy(Health::notSetUp), failing);
        // The reason must be drawn word for word in orange, not merely passed along.
        const Node* why = ui::findText(tree, *failing.jobsTrouble);
        ASSERT_TRUE(why) << ui::dump(tree);
        EXPECT_EQ(why->look.colour, ui::Colour::orange);
    }
    {
        // No hub file and no named hub, but the agents are online: being connected is enough for
        // the step to read as finished and to offer a plain Continue.
        FirstRun f;
        Node tree = f.draw(FirstRunStep::pair, FirstRun::healthy(Health::online));
        EXPECT_TRUE(ui::hasText(tree, "Added to your Velto"));
        EXPECT_TRUE(ui::hasText(tree, "This computer is in your Velto and connected."));
        EXPECT_TRUE(ui::findButton(tree, "Continue"));
    }
    {
        FirstRun f;
        f.hubNamed("http://192.168.1.20:7480");
        // The join choice brings up the join code block although a hub is already named; the next
        // case names the same hub without that choice and waits for a code instead.
        f.home->start(HomeChoice::join);
        Node tree = f.draw(FirstRunStep::pair, FirstRun::healthy(Health::connecting));
        EXPECT_TRUE(ui::hasText(tree, "join code"));
        EXPECT_TRUE(ui::hasText(tree, network));
        EXPECT_TRUE(ui::findButton(tree, "Continue without adding"));
    }
    {
        FirstRun f;
        f.hubNamed("http://192.168.1.20:7480");
        Node tree = f.draw(FirstRunStep::pair, FirstRun::healthy(Health::connecting));
        EXPECT_TRUE(ui::hasText(tree, "Waiting for a code…"));
        EXPECT_TRUE(ui::hasText(tree, "Connecting"));
        EXPECT_TRUE(ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::progress; }));
        // The same fixture drawn again, now with a code: only the panel passed in has changed, and
        // the wait gives way to the code itself.
        tree = f.draw(FirstRunStep::pair, FirstRun::healthy(Health::waiting, CodeToApprove{"482913", "Expires in 2m"}));
        EXPECT_TRUE(ui::hasText(tree, "One step left to add this computer."));
        EXPECT_TRUE(ui::hasText(tree, "482913"));
        EXPECT_TRUE(ui::findButton(tree, "Continue without adding"));
    }
    {
        // No code comes from a stopped hub: its sentence stands where the spinner would.
        FirstRun f;
        f.hubNamed("http://192.168.1.20:7480");
        Panel stopped = FirstRun::healthy(Health::notRunning);
        stopped.line = "Velto on this computer has stopped. Last heard 3 minutes ago";
        Node tree = f.draw(FirstRunStep::pair, stopped);
        const Node* sentence = ui::findText(tree, stopped.line);
        ASSERT_TRUE(sentence);
        EXPECT_EQ(sentence->look.colour, ui::Colour::orange);
        // The stopped sentence takes the place of the short health word as well as of the spinner,
        // so the trouble isn't told twice.
        EXPECT_FALSE(ui::hasText(tree, "Not running"));
        EXPECT_FALSE(ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::progress; }));
    }
    {
        // With no hub named there is nothing to wait for, so the step offers the join code without
        // the join choice having been made.
        FirstRun f;
        Node tree = f.draw(FirstRunStep::pair, FirstRun::healthy(Health::connecting));
        EXPECT_TRUE(ui::hasText(tree, "Add to your Velto"));
        EXPECT_TRUE(ui::hasText(tree, "join code"));
    }
}

TEST(FirstRunBody, TheOtherStepsAndTheButtons) {
    FirstRun f;
    Node tree = f.draw(FirstRunStep::launch, FirstRun::healthy(Health::online));
    EXPECT_TRUE(ui::hasText(tree, "Launch at login"));
    EXPECT_TRUE(ui::findToggle(tree, "Launch at login"));
    EXPECT_FALSE(ui::hasText(tree, "The desktop asks nothing here."));
    // Each button must reach its own callback: a swap or a double call would show in the two
    // counters below, which must both stand at exactly 1.
    ASSERT_TRUE(ui::press(tree, "Done"));
    ASSERT_TRUE(ui::press(tree, "Not now"));
    EXPECT_EQ(f.forward, 1);
    EXPECT_EQ(f.notNow, 1);
    // Comparing the whole list of texts, not just looking for one, proves the step draws the
    // supplied block and no other words.
    EXPECT_EQ(ui::texts(f.draw(FirstRunStep::away, FirstRun::healthy(Health::online))), std::vector<std::string>{"away"});
    // Without the set-up tool nothing can be set up here: the providers show.
    EXPECT_EQ(ui::texts(f.draw(FirstRunStep::scan, FirstRun::healthy(Health::online))), std::vector<std::string>{"providers"});
    // Changes the home set-up between two draws of the same step: the scan step then goes beyond
    // the bare providers and tells of the systemd service.
    f.home->setMustMove(true);
    tree = f.draw(FirstRunStep::scan, FirstRun::healthy(Health::online));
    EXPECT_TRUE(ui::hasText(tree, "Velto starts at login as a service of your own systemd. The desktop asks nothing."));
}

}  // namespace
}  // namespace velto::connect
