/*
 * Draws the panel's rows, notes and footer as node trees and checks their words, colours, switch
 * states and order. The share, limits and footer views are resolved against a store that lasts for
 * one drawing, while the notes keep one store across drawings because their details open and
 * close. Tests then press or toggle nodes by label, and the callbacks write to local lists and
 * counters that are compared afterwards. A tree is a picture of one moment, so a change in state
 * shows only after drawing again.
 */
#include <gtest/gtest.h>

#include "Platform/log/LogCapture.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/panel/Footer.h"
#include "VeltoConnect/panel/LimitsRows.h"
#include "VeltoConnect/panel/Notes.h"
#include "VeltoConnect/panel/ShareRows.h"
#include "tests/VeltoConnect/updates/UpdatesFixture.h"

namespace velto::connect {
namespace {

using ui::Node;
using Shown = std::vector<std::string>;

// The store ends with this call, so use this for views whose look doesn't depend on an earlier
// press. A view that must remember something needs a store that outlives the drawing, as the Notes
// tests have.
Node render(Node tree) {
    ui::StateStore store;
    return ui::resolve(std::move(tree), store);
}

TEST(ShareRows, EachRowHasASwitchAndDetailsComeUnderThemAll) {
    std::vector<std::pair<std::string, bool>> set;
    // After the tone come the short word beside the name and the longer details. Notes has both,
    // so its details must appear after the last row, prefixed with its name, and not between the
    // Notes and Mail rows.
    ShareRows rows{{{"files", "Files", true, Tone::good, std::nullopt, std::nullopt},
                    {"notes", "Notes", true, Tone::faint, "Not checked", "Only the Notes app's own folder"},
                    {"mail", "Mail", false, Tone::faint, std::nullopt, std::nullopt}},
                   [&](const std::string& id, bool on) { set.emplace_back(id, on); }};
    Node tree = render(ui::view(rows));
    // The switches' labels are spoken, not seen.
    EXPECT_EQ(ui::texts(tree), (Shown{"This computer shares", "Files", "Share Files", "Notes", "Not checked", "Share Notes",
                                      "Mail", "Share Mail", "Notes: Only the Notes app's own folder"}));
    EXPECT_TRUE(ui::findToggle(tree, "Share Files")->control.labelsHidden);
    auto tips = ui::findAll(tree, [](const Node& n) { return n.helpText.has_value(); });
    // This must stop the test on failure, since the next lines index into the list. A row without
    // details uses its own name as its help text, as Files does, and one with details uses those.
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_EQ(*tips[0]->helpText, "Files");
    EXPECT_EQ(*tips[1]->helpText, "Only the Notes app's own folder");
    EXPECT_EQ(ui::findToggle(tree, "Share Files")->control.isOn, true);
    EXPECT_EQ(ui::findToggle(tree, "Share Mail")->control.isOn, false);
    // Both toggles act on the same drawing, and each hands over the opposite of what was drawn:
    // Files was on, so false arrives, and Mail was off, so true arrives.
    ASSERT_TRUE(ui::toggle(tree, "Share Files"));
    ASSERT_TRUE(ui::toggle(tree, "Share Mail"));
    EXPECT_EQ(set, (std::vector<std::pair<std::string, bool>>{{"files", false}, {"mail", true}}));
}

TEST(LimitsRows, AProblemComesFirstThenTheBarsThenTheNote) {
    // Each bar takes its words, an optional fraction and a tone. The problem and the note are
    // given after the bars, yet the problem must be drawn above them.
    LimitsRows rows{{{"claude", {{"5-hour: 40% used", 0.4, Tone::good}, {"Weekly: reset", std::nullopt, Tone::faint},
                                  {"Opus: full", 1.0, Tone::bad}},
                      "Couldn't read the limits", "Read 3 min ago"}}};
    Node tree = render(ui::view(rows));
    EXPECT_EQ(ui::texts(tree), (Shown{"Couldn't read the limits", "5-hour: 40% used", "Weekly: reset", "Opus: full", "Read 3 min ago"}));
    const Node* triangle = ui::findSymbol(tree, "exclamationmark.triangle.fill");
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->look.colour, Ink::attention);
    auto bars = ui::findAll(tree, [](const Node& n) { return n.kind == ui::Kind::progress; });
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0]->control.value, 0.4);
    // A limit without a fraction still gets a bar, drawn empty at 0.0, so the number of bars
    // matches the number of limits.
    EXPECT_EQ(bars[1]->control.value, 0.0);
    EXPECT_EQ(bars[2]->control.value, 1.0);
    // The bad tone goes to the bar's tint, while the words of the full limit keep the ordinary
    // text colour. Only the faint line's words turn quiet.
    EXPECT_EQ(bars[2]->control.tint, toneColour(Tone::bad));
    EXPECT_EQ(ui::findText(tree, "Weekly: reset")->look.colour, Ink::quiet);
    EXPECT_EQ(ui::findText(tree, "Opus: full")->look.colour, Ink::text);
    EXPECT_EQ(ui::findText(tree, "Read 3 min ago")->look.lineLimit, 1);
}

// Holds the store beside the drawing so that state could last between calls. Each table case makes
// its own, so nothing opened in one case can show in the next.
struct NotesCase {
    ui::StateStore store;
    std::vector<std::string> shown(const NotesFacts& facts, int* used = nullptr) {
        // The counter is optional: the pointer is captured by value and a null one is skipped, so
        // a test that only reads words can leave it out.
        Notes notes{facts, [used] {
                        if (used) ++*used;
                    }};
        // The notes give a list of items rather than one node, so a stack is needed to resolve
        // them as a single tree.
        return ui::texts(ui::resolve(ui::VStack(notes.items()), store));
    }
};

TEST(Notes, ShowInTheirOrderAndOnlyWhenTheyApply) {
    // The two repairs differ in outcome by the third field: with false the sentence and a Details
    // button are shown, with true the note stays out of the panel altogether.
    const HealNote failed{"Couldn't repair the helper.", "launchctl said 5", false, false};
    const HealNote fixed{"Repaired the helper.", "it runs", true, false};
    const CopyNotice copy{"Another copy of Velto Connect runs these jobs.", {ConnectAgent::helper}, "/Applications/Other"};
    const std::string move = "Move Velto Connect to Applications, then open it from there. Here, the desktop won't start it at login.";
    struct Case {
        const char* what;
        NotesFacts facts;
        Shown shown;
    } cases[] = {
        {"nothing", {}, {}},
        {"outside Applications", {true, false, std::nullopt, std::nullopt, std::nullopt, false}, {move}},
        {"the set-up says it itself", {true, true, std::nullopt, std::nullopt, std::nullopt, false}, {}},
        {"jobs off", {false, false, "Velto Connect's background jobs are off.", std::nullopt, std::nullopt, false},
         {"Velto Connect's background jobs are off."}},
        {"a copy and a failed repair", {false, false, std::nullopt, copy, failed, false},
         {copy.sentence, "Use this copy", "Details", failed.sentence, "Details"}},
        {"a repair that worked", {false, false, std::nullopt, std::nullopt, fixed, false}, {}},
        {"a failed save", {false, false, std::nullopt, std::nullopt, std::nullopt, true}, {"Couldn't save that change"}},
    };
    // The comparison is of the whole list, so an extra note fails a case just as a lost or
    // misplaced one does. With a copy and a failed repair together, the copy's three texts must
    // come first.
    for (auto& c : cases) {
        NotesCase n;
        EXPECT_EQ(n.shown(c.facts), c.shown) << c.what;
    }
}

TEST(Notes, DetailsOpenWithTheirWordsAndUseThisCopyActs) {
    const CopyNotice copy{"Another copy runs these jobs.", {ConnectAgent::runner}, "runner: /Applications/Other"};
    int used = 0;
    // One store serves every drawing here. The press changes what it holds, and the next call to
    // draw reads that back, which is how the details stay open.
    ui::StateStore store;
    Notes notes{{false, false, std::nullopt, copy, std::nullopt, false}, [&] { ++used; }};
    auto draw = [&] { return ui::resolve(ui::VStack(notes.items()), store); };
    Node tree = draw();
    const Node* details = ui::findButton(tree, "Background job details");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(ui::findSymbol(*details, "chevron.right"));
    ASSERT_TRUE(ui::press(tree, "Background job details"));
    // The old tree is replaced here, so the pointer found in it must not be used again; the button
    // is looked up afresh under its new label.
    tree = draw();
    details = ui::findButton(tree, "Hide background job details");
    ASSERT_NE(details, nullptr);
    // The label used for finding the button is longer than the words seen on it: it is found by
    // what it hides, but shows only "Hide details".
    EXPECT_EQ(ui::textOf(*details), "Hide details");
    EXPECT_TRUE(ui::findSymbol(*details, "chevron.down"));
    const Node* text = ui::findText(tree, "runner: /Applications/Other");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->look.font->design, ui::Design::monospaced);
    EXPECT_TRUE(text->look.selectable);
    ASSERT_TRUE(ui::press(tree, "Use this copy"));
    EXPECT_EQ(used, 1);
}

// Adds a drawn footer to the updates fixture and records what the footer asks for: the titles of
// its alerts and the number of quits.
struct FooterFixture : UpdatesFixture {
    std::vector<std::string> titles;
    int quits = 0;
    Node draw() {
        // The footer is local and gone once the tree is returned. The callbacks refer to the
        // fixture instead, so they still work when a button is pressed later.
        Footer footer{updates.get(), home.get(), &loop, &clock,
                      [this](const std::string& title, const std::string&, const std::vector<std::string>&) -> asio::awaitable<int> {
                          // The alert is answered at once with 1, so the check runs to its end
                          // without anyone choosing a button.
                          titles.push_back(title);
                          co_return 1;
                      },
                      [this] { ++quits; },
                      {}};
        return render(ui::view(footer));
    }
};

TEST_F(FooterFixture, ChecksInAnAlertAndQuits) {
    make(std::nullopt);
    publishManifest("2026.11.8.0");
    Node tree = draw();
    EXPECT_EQ(ui::texts(tree), (Shown{"Check for updates…", "Quit"}));
    EXPECT_EQ(ui::findButton(tree, "Quit Velto Connect")->control.buttonStyle->name, MenuRowStyle::style().name);
    ASSERT_TRUE(ui::press(tree, "Check for updates…"));
    // The press only starts the work. No alert may have been asked for until the loop has run, so
    // the order of these two checks around runUntilIdle matters.
    EXPECT_TRUE(titles.empty());
    loop.runUntilIdle();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(fetcher->manifestCalls, 1);
    // The capture starts after the update check, so that only what quitting logs is compared with
    // the exact list below.
    platform::LogCapture log;
    ASSERT_TRUE(ui::press(tree, "Quit Velto Connect"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Quit from the panel."}));
}

}  // namespace
}  // namespace velto::connect
