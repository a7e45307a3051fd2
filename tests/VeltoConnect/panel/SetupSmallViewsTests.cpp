/*
 * Checks the small views of the set-up: the launch switch with its notes, the list of test
 * results, and the two copy buttons. Views without memory are resolved once through `rendered`.
 * Those that change after a press live in a scene, which keeps their state and is rendered again
 * to see it. Time comes from a manual clock and finished launches from stored callbacks, so each
 * test decides when something ends, then runs the loop or draws again to see the result.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/panel/ConnectSetupViews.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using platform::Duration;
using ui::Node;
using Shown = std::vector<std::string>;

// Good for one look only, because the state store is gone when this returns. A view that changes
// after a press needs a scene.
Node rendered(Node tree) {
    ui::StateStore store;
    return ui::resolve(std::move(tree), store);
}

TEST(LaunchBlock, TheSwitchFollowsTheLoginItem) {
    // The launch state, the failure and being outside Applications go in; the rest is what must be
    // drawn. The last row shows that being outside wins over a login item that is on: the switch
    // stays on but can't be used.
    struct Case {
        LaunchAtLogin launch;
        bool failed, outside;
        bool on, disabled;
        std::optional<std::string> note;
        bool orange;
    } cases[] = {
        {LaunchAtLogin::on, false, false, true, false, std::nullopt, false},
        {LaunchAtLogin::onByInstaller, false, false, true, true, "Already set up when Velto Connect was installed.", false},
        {LaunchAtLogin::needsApproval, false, false, true, false, "Allow it in your desktop's autostart folder.", true},
        {LaunchAtLogin::off, false, false, false, false, "It will only run when you open it.", false},
        {LaunchAtLogin::off, true, false, false, false, "Couldn't change this. Add it to your desktop's autostart folder.", true},
        {LaunchAtLogin::on, false, true, true, true, "Drag Velto Connect into Applications, then open it from there.", true},
    };
    for (auto& c : cases) {
        std::vector<bool> set;
        // The callback only records, so the launch state doesn't change here and each case is
        // judged on a single drawing.
        Node tree = rendered(ui::view(LaunchBlock{c.launch, c.failed, c.outside, std::nullopt, [&](bool on) { set.push_back(on); }}));
        const Node* toggle = ui::findToggle(tree, "Launch at login");
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->control.isOn, c.on) << name(c.launch);
        EXPECT_EQ(ui::isDisabled(tree, *toggle), c.disabled) << name(c.launch);
        EXPECT_EQ(ui::toggle(tree, "Launch at login"), !c.disabled);
        // A usable switch reports the opposite of its drawn state, so one drawn on gives false. A
        // disabled one refuses the toggle and its callback must not run.
        EXPECT_EQ(set, c.disabled ? std::vector<bool>{} : std::vector<bool>{!c.on});
        if (c.note) {
            const Node* note = ui::findText(tree, *c.note);
            ASSERT_NE(note, nullptr) << ui::dump(tree);
            EXPECT_EQ(note->look.colour, c.orange ? Ink::attention : Ink::quiet) << *c.note;
        } else {
            // Without a note the whole list is compared, which proves that no note is drawn at
            // all.
            EXPECT_EQ(ui::texts(tree), (Shown{"Keep it in the tray after a restart", "Launch at login"}));
        }
    }
}

TEST(LaunchBlock, ActionNotesAndJobTroubleOpenTheLoginItems) {
    test::TempDir dir;
    std::vector<std::string> opened;
    // The file is made executable and its folder is the whole PATH, so that xdg-open can be found
    // whatever the computer has installed.
    dir.write("bin/xdg-open", "#!/bin/sh\n", true);
    platform::Workspace ws({{"PATH", (dir / "bin").string()}}, [&](const std::string&, const std::vector<std::string>& args, platform::Workspace::Ended) {
        // Stands in for starting a program: it keeps the first argument, which is the folder to be
        // opened, and reports success.
        opened.push_back(args.at(0));
        return true;
    });
    ui::Scene scene([&] {
        return ui::view(LaunchBlock{LaunchAtLogin::needsApproval, false, false,
                                    "Couldn't start Velto Connect's background jobs. Check them with systemctl --user status.", nullptr, &ws});
    });
    Node tree = scene.render();
    ASSERT_TRUE(ui::press(tree, "Allow it in your desktop's autostart folder."));
    ASSERT_TRUE(ui::press(tree, "Couldn't start Velto Connect's background jobs. Check them with systemctl --user status."));
    // Both notes act as buttons and each press leads to one launch. The size is asserted first
    // because the next line indexes into the list.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].ends_with("/autostart")) << opened[0];
    // A note that is no action is plain text.
    tree = rendered(ui::view(LaunchBlock{LaunchAtLogin::off, false, false, std::nullopt, nullptr, &ws}));
    EXPECT_FALSE(ui::findButton(tree, "It will only run when you open it."));
}

// The autostart folder stands in for the login items; a desktop with no way to open folders (xdg-open
// exits 3) gets the words under the note that was pressed, for a while.
TEST(LaunchBlock, ANoteWhoseFolderDidntOpenSaysSo) {
    test::TempDir dir;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    // Holds the callbacks of launches that haven't ended. The test ends one itself by calling it
    // with an exit status.
    std::vector<platform::Workspace::Ended> ends;
    dir.write("bin/xdg-open", "#!/bin/sh\n", true);
    platform::Workspace ws({{"PATH", (dir / "bin").string()}},
                           [&](const std::string&, const std::vector<std::string>&, platform::Workspace::Ended ended) {
                               ends.push_back(std::move(ended));
                               return true;
                           });
    // Answers are delivered through this loop, which is why the test has to run it after ending a
    // launch before it looks for the words.
    ws.answerOn(loop);
    const std::string trouble = "Couldn't start Velto Connect's background jobs. Check them with systemctl --user status.";
    ui::Scene scene([&] { return ui::view(LaunchBlock{LaunchAtLogin::needsApproval, false, false, trouble, nullptr, &ws}); });
    scene.environment().set(viewClock, static_cast<platform::Clock*>(&clock));
    // Draws the scene again on each call and keeps only the failure messages, so it reports what
    // is shown now.
    auto said = [&] {
        Shown out;
        for (const auto& text : ui::texts(scene.render()))
            if (text.starts_with("Couldn't open ")) out.push_back(text);
        return out;
    };
    // The second round relies on the first having cleared its message. The count of one below then
    // proves that the words belong to the note just pressed and aren't shown under both.
    for (const std::string& note : {std::string("Allow it in your desktop's autostart folder."), trouble}) {
        SCOPED_TRACE(note);
        ASSERT_TRUE(ui::press(scene.render(), note));
        // Taking the last element of an empty vector is undefined, so the test must stop here if
        // the press launched nothing.
        ASSERT_FALSE(ends.empty());
        ends.back()(3);
        loop.runUntilIdle();
        const Shown words = said();
        ASSERT_EQ(words.size(), 1u) << ui::dump(scene.render());
        EXPECT_TRUE(words[0].ends_with("autostart. Open it in your file manager.")) << words[0];
        // Moving the clock is what ends the message. The loop is run again so that work the clock
        // has released is done before the next look.
        clock.advance(Duration(10));
        loop.runUntilIdle();
        EXPECT_TRUE(said().empty());
    }
}

TEST(TestList, TheVerdictThenOneRowPerCheck) {
    // One check of concern and one that is fine under a "warn" verdict, so both symbols appear in
    // the same list.
    ConnectState::Test test{"warn", {{"warn", "npm is old", {}, {}, {}}, {"info", "Signed in", {}, {}, {}}}};
    Node tree = rendered(ui::view(TestList{test, "Codex"}));
    // The verdict comes first, then a sentence on what to do, then the checks in the order given.
    EXPECT_EQ(ui::texts(tree), (Shown{"Ready, with one thing to look at", "This needs a look, and Details says what.", "npm is old",
                                      "Signed in"}));
    EXPECT_EQ(ui::findText(tree, "Ready, with one thing to look at")->look.colour, Ink::attention);
    EXPECT_EQ(ui::findSymbol(tree, "exclamationmark.circle.fill")->look.colour, Ink::attention);
    EXPECT_EQ(ui::findSymbol(tree, "checkmark.circle.fill")->look.colour, Ink::good);
    EXPECT_TRUE(ui::findText(tree, "npm is old")->look.selectable);

    tree = rendered(ui::view(TestList{ConnectState::Test{"warn", {}}, "Codex"}));
    // The same verdict with no checks drops the second sentence, since there would be no details
    // for it to point to.
    EXPECT_EQ(ui::texts(tree), (Shown{"Ready, with one thing to look at"}));
    tree = rendered(ui::view(TestList{ConnectState::Test{"pass", {}}, "Codex"}));
    EXPECT_EQ(ui::findText(tree, "Ready")->look.colour, Ink::quiet);
}

// Holds one view in a scene with its own clock and clipboard. The loop is declared before the
// clock that uses it, and the scene last, so it is destroyed before the things it points to.
struct Copying {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    platform::Clipboard board;
    Node root;
    ui::Scene scene{[this] { return root; }};
    explicit Copying(Node r) : root(std::move(r)) {
        // The scene is given addresses of members, so this object must not be moved or copied
        // after construction.
        scene.environment().set(viewClock, static_cast<platform::Clock*>(&clock));
        scene.environment().set(viewBoard, &board);
    }
    // Renders before reading, so the title reflects the clock and presses up to now.
    std::string title() {
        Node tree = scene.render();
        return ui::textOf(tree);
    }
};

// The presses come at 0 and 1 and the title is back at 1.5, so the time counts from the first
// press and the second doesn't start it again.
TEST(CopyButton, CopiesTheCommandTwiceAndGoesBackAfterTheFirstPress) {
    Copying c(ui::view(CopyButton{"npm install -g @agentclientprotocol/codex-acp", "Codex"}));
    ASSERT_TRUE(ui::press(c.scene.render(), "Copy command for Codex"));
    EXPECT_EQ(c.board.text(), "npm install -g @agentclientprotocol/codex-acp");
    EXPECT_EQ(c.title(), "Copied");
    // Something else is put on the clipboard first, so that the check after the second press can't
    // pass on what the first one left there.
    c.board.setText("other");
    c.clock.advance(Duration(1));
    // While it says "Copied" the button is found by that word, not by its usual label, and it can
    // still be pressed.
    ASSERT_TRUE(ui::press(c.scene.render(), "Copied"));
    EXPECT_EQ(c.board.text(), "npm install -g @agentclientprotocol/codex-acp");
    c.clock.advance(Duration(0.5));
    EXPECT_EQ(c.title(), "Copy command");
}

TEST(CopyForAIButton, CopiesTheProblemWithItsSecretsHidden) {
    // The token sits in the detail and not in the words, so the test can ask that the words arrive
    // whole while the token is gone.
    Copying c(ui::view(CopyForAIButton{kit::PlainProblem{"Codex didn't finish.", "token=sk-abcdefghijklmnopqrstuvwxyz123456", std::nullopt}, "Codex"}));
    ASSERT_TRUE(ui::press(c.scene.render(), "Copy for an AI"));
    // If nothing was copied this gives an empty text, so the checks below fail with a message
    // instead of reading an unset optional.
    auto text = c.board.text().value_or("");
    EXPECT_NE(text.find("Codex didn't finish."), std::string::npos) << text;
    EXPECT_EQ(text.find("sk-abcdefghijklmnopqrstuvwxyz123456"), std::string::npos) << text;
    // The assistant is told where this copy runs, so that its advice fits this computer.
    EXPECT_NE(text.find("Connect in the tray of a Linux desktop"), std::string::npos) << text;
    EXPECT_NE(text.find(" on Linux\nBot: Codex\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("menu bar"), std::string::npos) << text;
    EXPECT_EQ(c.title(), "Copied");
    c.clock.advance(Duration(1.5));
    EXPECT_EQ(c.title(), "Copy for an AI");
}

}  // namespace
}  // namespace velto::connect
