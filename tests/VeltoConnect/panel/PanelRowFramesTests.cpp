// Where the panel's rows put their parts, laid out with the fake face of tests/support/layout: every
// character 6 points wide, every line as tall as its font's size.

#include <gtest/gtest.h>

#include <string>

#include "Platform/ui/Scene.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/panel/Footer.h"
#include "VeltoConnect/panel/ProvidersBlock.h"
#include "VeltoConnect/panel/ShareRows.h"
#include "tests/support/layout/LaidOut.h"

namespace velto::connect {
namespace {

using test::inside;
using ui::screen::Rect;

// A frame holds its left edge and width, so the trailing edge has to be added up before it can be
// compared.
float rightOf(Rect r) { return r.x + r.w; }

// Three widths are tried because a part placed at a fixed distance could match one of them by
// chance; only a part tied to the trailing edge fits them all.
TEST(PanelRowFrames, ARowsSwitchAndTrailingButtonSitAtItsTrailingEdgeWhateverItsWidth) {
    for (float width : {180.f, 260.f, 420.f}) {
        SCOPED_TRACE(width);
        test::LaidOut shares;
        shares.lay(ui::view(ShareRows{{{"files", "Files", true, Tone::good, std::nullopt, std::nullopt},
                                       {"notes", "Notes", false, Tone::faint, "Not checked", std::nullopt}},
                                      {}}),
                   width);
        for (const char* id : {"files", "notes"}) {
            SCOPED_TRACE(id);
            const Rect row = shares.frameOfIdentity(id);
            EXPECT_FLOAT_EQ(row.x, 0);
            EXPECT_FLOAT_EQ(rightOf(row), width) << "the row spans the panel";
            // id is a plain character pointer, so it is compared through a std::string to match
            // the letters and not the address.
            const ui::screen::Hit* toggle = shares.controlNamed(std::string("Share ") + (id == std::string("files") ? "Files" : "Notes"));
            ASSERT_NE(toggle, nullptr);
            EXPECT_FLOAT_EQ(rightOf(toggle->rect), rightOf(row));
            EXPECT_TRUE(inside(toggle->rect, row));
        }
        const ui::screen::TextFrame* name = shares.textOf("Notes");
        ASSERT_NE(name, nullptr);
        EXPECT_FLOAT_EQ(name->frame.x, 0) << "the name reads from the leading edge";

        platform::Clipboard board;
        test::LaidOut failed;
        // The board goes into the environment before lay builds the line, and is declared before
        // failed so that it outlives the pointer kept there.
        failed.environment.set(viewBoard, &board);
        failed.lay(ui::view(TerminalFailedLine{SetupStep{SetupStep::Kind::signIn, "Sign in", "Sign in with Terminal.", "codex login",
                                                          "Sign in to Codex"}}),
                   width);
        const ui::screen::TextFrame* said = failed.textOf("Couldn't open Terminal");
        const ui::screen::TextFrame* copy = failed.textOf("Copy command");
        const ui::screen::Hit* button = failed.controlNamed("Copy command");
        ASSERT_NE(said, nullptr);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_FLOAT_EQ(said->frame.x, 0);
        EXPECT_FLOAT_EQ(rightOf(button->rect), width) << "the button ends at the row's trailing edge";
        EXPECT_TRUE(inside(copy->frame, button->rect)) << "its words stay on it";
        // The narrow width is the hard one: the words take 22 × 6 = 132 points and the button's 12
        // × 6 = 72, together 204, which don't fit side by side in 180.
        EXPECT_LE(rightOf(said->frame), button->rect.x) << "the words never run under the button";
    }
}

TEST(PanelRowFrames, TheFootersButtonsSitInOneLineUnderItsDivider) {
    test::LaidOut foot;
    const float width = 300;
    foot.lay(ui::view(Footer{}), width);
    const ui::screen::Hit* check = foot.controlNamed("Check for updates…");
    // Controls are found by their accessible name and texts by the words drawn, so this button is
    // "Quit Velto Connect" here but just "Quit" below.
    const ui::screen::Hit* quit = foot.controlNamed("Quit Velto Connect");
    ASSERT_NE(check, nullptr);
    ASSERT_NE(quit, nullptr);
    // The divider, padded 4 points above and below, comes first.
    EXPECT_FLOAT_EQ(check->rect.y, 9);
    for (const ui::screen::Hit* button : {check, quit}) {
        EXPECT_FLOAT_EQ(button->rect.x, 0) << button->name;
        EXPECT_FLOAT_EQ(button->rect.w, width) << button->name << " takes the whole row";
    }
    // The second button starts exactly where the first ends, so there is neither a gap nor an
    // overlap between the two.
    EXPECT_FLOAT_EQ(quit->rect.y, check->rect.y + check->rect.h) << "one right under the other";
    const ui::screen::TextFrame* checkWords = foot.textOf("Check for updates…");
    const ui::screen::TextFrame* quitWords = foot.textOf("Quit");
    ASSERT_NE(checkWords, nullptr);
    ASSERT_NE(quitWords, nullptr);
    EXPECT_FLOAT_EQ(checkWords->frame.x, quitWords->frame.x) << "their words line up";
    EXPECT_TRUE(inside(checkWords->frame, check->rect));
    EXPECT_TRUE(inside(quitWords->frame, quit->rect));
}

// The caption joins the share's name and its note into 38 characters, 228 points wide. It fits
// whole in 400. In 200 a line holds 33 characters, so "folder" moves to a second. In 120 a line
// holds 20, which breaks it after "the" and after "own" into three.
TEST(PanelRowFrames, AWrappedCaptionStaysInsideItsColumn) {
    const std::string caption = "Notes: Only the Notes app's own folder";
    struct Case {
        float width;
        int lines;
    } cases[] = {{400, 1}, {200, 2}, {120, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        test::LaidOut shares;
        shares.lay(ui::view(ShareRows{{{"notes", "Notes", true, Tone::faint, std::nullopt, "Only the Notes app's own folder"}}, {}}),
                   c.width);
        const ui::screen::TextFrame* words = shares.textOf(caption);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words->lines, c.lines);
        // The line count alone could be right with the end cut off, so the text must also be
        // complete.
        EXPECT_FALSE(words->cut);
        // The height of 2000 is simply ample; this check is about the caption's sides staying
        // within the given width.
        EXPECT_TRUE(inside(words->frame, Rect{0, 0, c.width, 2000}));
        EXPECT_TRUE(inside(words->frame, words->parent)) << "inside the column it sits in";
        const Rect row = shares.frameOfIdentity("notes");
        // Starting at or below the row's bottom edge keeps a caption of several lines from growing
        // up into the row.
        EXPECT_GE(words->frame.y, row.y + row.h) << "under the row it tells of";
    }
}

}  // namespace
}  // namespace velto::connect
