/*
 * Checks the blocks a panel is built from: folds, titled blocks, status dots and a scroll area
 * that grows up to a cap. Folds and the scroll area keep state in their scene, so those tests
 * draw, act through a button or a height callback, and draw the same scene again. A fold follows
 * its caller until it is clicked, and from then on the click decides. Blocks and dots have no such
 * steps and are checked from a single drawing.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/look/Block.h"
#include "VeltoConnect/look/CappedScroll.h"
#include "VeltoConnect/look/Dot.h"
#include "VeltoConnect/look/FoldBlock.h"

namespace velto::connect {
namespace {

using ui::Node;

// A fold with one line inside; `open` as the caller gives it on every rebuild.
struct FoldFixture {
    // Read through `this` at every drawing, so a test can change it between two drawings as a
    // caller would.
    bool open = false;
    platform::Environment env;
    ui::Scene scene{[this] {
        return ui::view(FoldBlock{"More", "", Tone::faint, open, [] { return std::vector<Node>{ui::Text("inside")}; }});
    }};

    FoldFixture(bool startOpen, platform::Environment environment) : open(startOpen), env(std::move(environment)) {
        // Has to be set before the first drawing. It is set when the answer is false too, so each
        // case depends on its own environment and not on the key's default.
        scene.environment().set(openAllFoldsOverride, std::optional<bool>(openAllFoldsIn(env)));
    }
    // Draws the fold and tells whether its content is there, which is the measure of being open;
    // the row's value and chevron must say the same.
    bool shownOpen() {
        Node tree = scene.render();
        const Node* row = ui::findButton(tree, "More");
        EXPECT_NE(row, nullptr);
        bool inside = ui::hasText(tree, "inside");
        const Node* chevron = ui::findSymbol(tree, "chevron.right");
        EXPECT_NE(chevron, nullptr);
        // The row's spoken value and the chevron's turn agree with what is shown.
        EXPECT_EQ(row->access.value, inside ? "Open" : "Closed");
        EXPECT_EQ(chevron->look.rotation, inside ? 90 : 0);
        return inside;
    }
    // Draws first, so the press acts on the fold as it is now; the scene keeps the result for the
    // next drawing.
    void click() { ASSERT_TRUE(ui::press(scene.render(), "More")); }
};

TEST(FoldBlock, OpensByTheCallerUntilClickedThenByTheClick) {
    const platform::Environment none;
    const platform::Environment both{{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_OPEN_ALL", "1"}};
    struct Case {
        const char* name;
        bool open;
        platform::Environment env;
        int clicks;
        bool shown;
    };
    // A click turns over what is shown, whoever opened it: open-all shows the fold, and one click
    // closes it. In the last case the switch is off, and the fold is open because the caller says
    // so.
    Case cases[] = {
        {"closed at first", false, none, 0, false},
        {"open at first", true, none, 0, true},
        {"open, clicked once", true, none, 1, false},
        {"closed, clicked once", false, none, 1, true},
        {"closed, clicked twice", false, none, 2, false},
        {"open-all without the test desktop", false, {{"VELTO_TEST_OPEN_ALL", "1"}}, 0, false},
        {"open-all on the test desktop", false, both, 0, true},
        {"open-all, clicked once", false, both, 1, false},
        {"open-all of \"true\"", false, {{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_OPEN_ALL", "true"}}, 0, false},
        {"open-all of \"yes\"", true, {{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_OPEN_ALL", "yes"}}, 0, true},
    };
    for (auto& c : cases) {
        FoldFixture f(c.open, c.env);
        for (int i = 0; i < c.clicks; ++i) f.click();
        EXPECT_EQ(f.shownOpen(), c.shown) << c.name;
    }
}

TEST(FoldBlock, TheClickOutlivesLaterRebuildsThatSayOpen) {
    FoldFixture f(true, {});
    f.click();
    EXPECT_FALSE(f.shownOpen());
    // The caller already said open before the click; saying it again on a rebuild doesn't undo the
    // click.
    f.open = true;
    EXPECT_FALSE(f.shownOpen());
    // The caller now says closed, but the click turns over the shown state, which is closed, so
    // the fold opens.
    f.open = false;
    f.click();
    EXPECT_TRUE(f.shownOpen());
}

TEST(FoldBlock, OpenAllSwitchIsExactlyOneOnTheTestDesktop) {
    struct Case {
        platform::Environment env;
        bool on;
    };
    // Both variables must be exactly "1". A leading space is not trimmed, and "true" is not
    // accepted for either the desktop or the switch.
    Case cases[] = {
        {{}, false},
        {{{"VELTO_TEST_OPEN_ALL", "1"}}, false},
        {{{"VELTO_BOT_DESKTOP", "1"}}, false},
        {{{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_OPEN_ALL", "1"}}, true},
        {{{"VELTO_BOT_DESKTOP", "true"}, {"VELTO_TEST_OPEN_ALL", "1"}}, false},
        {{{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_OPEN_ALL", " 1"}}, false},
    };
    for (auto& c : cases) EXPECT_EQ(openAllFoldsIn(c.env), c.on);
}

TEST(FoldBlock, ContentIsMadeOnlyWhileOpenAndLeftOutWhenClosed) {
    int made = 0;
    ui::Scene scene([&] {
        return ui::view(FoldBlock{"Bots", "", Tone::faint, false, [&] {
                                      // Counts how often the content is asked for, which the drawn
                                      // tree alone could not show.
                                      ++made;
                                      return std::vector<Node>{ui::Text("a"), ui::Text("b")};
                                  }});
    });
    // Turned off here so that no open-all setting can open the fold before the press.
    scene.environment().set(openAllFoldsOverride, std::optional<bool>(false));
    EXPECT_EQ(ui::texts(scene.render()), std::vector<std::string>{"Bots"});
    EXPECT_EQ(made, 0);
    ASSERT_TRUE(ui::press(scene.render(), "Bots"));
    Node tree = scene.render();
    EXPECT_EQ(ui::texts(tree), (std::vector<std::string>{"Bots", "a", "b"}));
    // The items sit 10 apart, padded 8 at the sides and bottom.
    const Node* a = ui::findText(tree, "a");
    // Finds the stack as the node whose first child is this very "a", compared by address; that
    // works because both searches use the same tree.
    const Node* stack = ui::find(tree, [&](const Node& n) { return !n.children.empty() && &n.children.front() == a; });
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ui::property(*stack, "spacing"), "10");
    EXPECT_EQ(ui::property(*stack, "padding"), "leading:8,bottom:8,trailing:8");
}

TEST(FoldBlock, SummaryIsColouredByToneWithFaintAsSecondaryText) {
    struct Case {
        std::string summary;
        Tone tone;
        // Empty means that no summary is expected at all, as with an empty summary text.
        std::optional<ui::Colour> colour;
    };
    Case cases[] = {
        {"", Tone::good, std::nullopt},
        {"2 ready", Tone::good, ui::Colour::green},
        {"Checking", Tone::live, ui::Colour::blue},
        {"Needs sign-in", Tone::attention, ui::Colour::orange},
        {"Failed", Tone::bad, ui::Colour::red},
        {"Off", Tone::faint, ui::Colour::secondary},
    };
    for (auto& c : cases) {
        // No content is given: the fold stays closed, and a closed fold doesn't ask for any.
        ui::Scene scene([&] { return ui::view(FoldBlock{"Bots", c.summary, c.tone, false, {}}); });
        Node tree = scene.render();
        const Node* row = ui::findButton(tree, "Bots");
        ASSERT_NE(row, nullptr);
        // The button's first child is its face, whose children are the parts of the row from left
        // to right.
        const Node& face = row->children.front();
        // Label, flexible space, [summary,] chevron: the chevron always ends the row.
        EXPECT_EQ(face.children.back().text, "chevron.right");
        EXPECT_EQ(face.children.at(1).kind, ui::Kind::spacer);
        if (!c.colour) {
            EXPECT_EQ(ui::texts(face), std::vector<std::string>{"Bots"}) << c.summary;
            continue;
        }
        const Node* summary = ui::findText(face, c.summary);
        ASSERT_NE(summary, nullptr) << c.summary;
        // Faint is the exception to the tone colours: its dot is gray, but its summary uses the
        // secondary text colour.
        EXPECT_EQ(summary->look.colour, c.colour) << c.summary;
        EXPECT_EQ(summary->look.font, ui::Font::subheadline);
        EXPECT_EQ(summary->look.lineLimit, 1);
    }
}

TEST(Block, TitleRowIsLeftOutOnlyWithoutLabelAndTrailing) {
    struct Case {
        const char* name;
        std::string label;
        Node trailing;
        bool titled;
    };
    Case cases[] = {
        {"no label, nothing trailing", "", ui::Empty(), false},
        {"no label, a trailing view", "", ui::Text("On"), true},
        {"a label", "Updates", ui::Empty(), true},
    };
    for (auto& c : cases) {
        Node tree = ui::view(Block{c.label, c.trailing, ui::Text("body")});
        ASSERT_EQ(tree.kind, ui::Kind::vstack) << c.name;
        EXPECT_EQ(tree.children.at(0).kind, ui::Kind::divider) << c.name;
        // The second place is filled either way, by a title row or by an empty node, so the body
        // keeps its position.
        EXPECT_EQ(tree.children.at(1).kind, c.titled ? ui::Kind::hstack : ui::Kind::empty) << c.name;
        EXPECT_TRUE(ui::hasText(tree, "body")) << c.name;
        EXPECT_EQ(ui::property(tree, "spacing"), "7");
    }
    Node titled = ui::view(Block{"Updates", ui::Empty(), ui::Empty()});
    const Node* title = ui::findText(titled, "Updates");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->access.heading);
    EXPECT_EQ(ui::property(*title, "font"), "subheadline");
    EXPECT_EQ(title->look.weight, ui::Weight::semibold);
    EXPECT_EQ(title->look.colour, ui::Colour::secondary);
}

TEST(Dot, IsACircleOfTheToneColourHiddenFromAccessibility) {
    Node faint = ui::view(Dot{Tone::faint, 7});
    // Compares the whole dump, so an attribute added to the dot shows up here as well as a changed
    // one.
    EXPECT_EQ(ui::dump(faint), "Shape view=Dot frame=width:7,height:7 shape=circle fill=gray a11y.hidden=true\n");
    EXPECT_EQ(ui::view(Dot{Tone::attention, 10}).shape.fill, ui::Colour::orange);
}

// The height the scroll area asks for after the content was measured at `content` points.
std::optional<float> cappedHeight(float cap, std::optional<float> content) {
    ui::Scene scene([cap] { return ui::view(CappedScroll{cap, [] { return ui::Text("rows"); }}); });
    Node tree = scene.render();
    if (content) {
        const Node* scroll = ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::scroll; });
        if (!scroll || !scroll->scroll.onContentHeight) return std::nullopt;
        scroll->scroll.onContentHeight(*content);
        tree = scene.render();
    }
    // The content has a frame as well, but one with a width alone, so the search asks for a frame
    // that sets a height.
    const Node* framed = ui::find(tree, [](const Node& n) { return n.layout.frame && n.layout.frame->height; });
    if (!framed) return std::nullopt;
    return framed->layout.frame->height;
}

TEST(CappedScroll, IsAsTallAsItsContentUpToTheCap) {
    struct Case {
        float cap;
        std::optional<float> content;
        float height;
    };
    // The result is the smaller of the cap and the content, with 40 standing in until a height is
    // reported: content of 600 under a cap of 420 gives 420, and an unmeasured one under a cap of
    // 30 gives 30.
    Case cases[] = {
        {420, std::nullopt, 40},  // not measured yet
        {30, std::nullopt, 30},   // a cap under the first height
        {420, 100, 100},
        {420, 600, 420},
        {420, 420, 420},
        {1600, 900, 900},
    };
    // A -1 in the failure message stands for content that was not measured.
    for (auto& c : cases) EXPECT_EQ(cappedHeight(c.cap, c.content), c.height) << c.cap << " " << c.content.value_or(-1);
}

TEST(CappedScroll, ShowsIndicatorsBouncesBySizeAndFillsTheWidth) {
    ui::Scene scene([] { return ui::view(CappedScroll{420, [] { return ui::Text("rows"); }}); });
    Node tree = scene.render();
    const Node* scroll = ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::scroll; });
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->scroll.showsIndicators);
    EXPECT_TRUE(scroll->scroll.bounceBasedOnSize);
    // The width is asked of the content inside the scroll area, so that short rows still fill the
    // panel and start at its leading edge.
    const Node& content = scroll->children.at(0);
    EXPECT_EQ(ui::property(content, "frame"), "maxWidth:infinity,align:leading");
    EXPECT_EQ(content.backgrounds.size(), 1u);
}

}  // namespace
}  // namespace velto::connect
