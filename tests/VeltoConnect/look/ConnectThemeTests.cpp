/*
 * Checks the panel's shared look: the colour of each tone, the face of a menu row, the round
 * symbol badge and two switches read from an environment. The views are built by calling body()
 * directly, with no scene, and the resulting tree of nodes is searched for fills, colours and
 * frames. Most tests walk a small table of cases, and lookOf() boils a menu row down to the three
 * values its table compares.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {
namespace {

using ui::Node;

TEST(ConnectTheme, EachToneHasOneColour) {
    struct Case {
        Tone tone;
        ui::Colour colour;
    };
    for (Case c : {Case{Tone::good, ui::Colour::green}, Case{Tone::live, ui::Colour::blue}, Case{Tone::attention, ui::Colour::orange},
                   Case{Tone::bad, ui::Colour::red}, Case{Tone::faint, ui::Colour::gray}}) {
        EXPECT_EQ(toneColour(c.tone), c.colour) << name(c.tone);
    }
}

// The face's fill behind the label, and the label's colour.
struct FaceLook {
    ui::Colour fill;
    ui::Colour label;
    float opacity;
};

// Copies its results out of the tree, since `fill` and `coloured` point into `face`, which ends
// with the function.
FaceLook lookOf(bool pressed, bool hovering, bool enabled) {
    Node face = MenuRowFace{ui::Text("Quit"), pressed, hovering, enabled}.body();
    const Node* fill = ui::find(face, [](const Node& n) { return n.kind == ui::Kind::shape; });
    const Node* coloured = ui::find(face, [](const Node& n) { return n.look.colour.has_value(); });
    float opacity = 1;
    ui::visit(face, [&](const Node& n, const auto&) {
        // Opacity may be set on the row or on something within it, so the alphas met on the way
        // are multiplied: 1 times 0.7 gives 0.7 for a pressed row.
        opacity *= n.alpha;
        return true;
    });
    // Black is in no row of the table, so a missing fill or label colour fails the comparison.
    return FaceLook{fill && fill->shape.fill ? *fill->shape.fill : ui::Colour::black,
                    coloured ? *coloured->look.colour : ui::Colour::black, opacity};
}

TEST(MenuRowStyle, FaceFollowsHoverPressAndEnabled) {
    struct Case {
        const char* name;
        bool pressed, hovering, enabled;
        ui::Colour fill, label;
        float opacity;
    };
    // Pressing keeps the hover fill and only dims the row. Being disabled beats the pointer: no
    // fill, and a paler label.
    Case cases[] = {
        {"resting", false, false, true, ui::Colour::clear, ui::Colour::primary, 1},
        {"hovered", false, true, true, ui::Colour::quaternaryFill, ui::Colour::primary, 1},
        {"pressed", true, true, true, ui::Colour::quaternaryFill, ui::Colour::primary, 0.7f},
        {"disabled under the pointer", false, true, false, ui::Colour::clear, ui::Colour::tertiary, 1},
    };
    for (auto& c : cases) {
        FaceLook look = lookOf(c.pressed, c.hovering, c.enabled);
        EXPECT_EQ(look.fill, c.fill) << c.name;
        EXPECT_EQ(look.label, c.label) << c.name;
        EXPECT_FLOAT_EQ(look.opacity, c.opacity) << c.name;
    }
}

TEST(MenuRowStyle, TheWholeRowIsTheHitAreaAtLeast22High) {
    Node face = MenuRowFace{ui::Text("Quit"), false, false, true}.body();
    EXPECT_TRUE(face.wholeShapeHits);
    const Node* framed = ui::find(face, [](const Node& n) { return n.layout.frame.has_value(); });
    ASSERT_NE(framed, nullptr);
    // The width is unlimited and the height has only a minimum, so a taller label can still grow
    // the row.
    EXPECT_EQ(ui::property(*framed, "frame"), "maxWidth:infinity,minHeight:22,align:leading");
    EXPECT_EQ(framed->look.font, ui::Font::body);
    ui::ButtonStyle style = MenuRowStyle::style();
    EXPECT_EQ(style.name, "menuRow");
    Node label = ui::Text("Quit");
    EXPECT_TRUE(ui::hasText(style.makeBody(ui::ButtonConfiguration{label}), "Quit"));
}

TEST(SymbolCircle, ColouredOnlyWhenOnAndNotFaint) {
    struct Case {
        Tone tone;
        bool on;
        bool coloured;
    };
    // Live on and live off differ only in `on`; faint shows that being on is not enough.
    for (Case c : {Case{Tone::live, true, true}, Case{Tone::live, false, false}, Case{Tone::faint, true, false}, Case{Tone::bad, true, true}}) {
        Node badge = SymbolCircle{"arrow.down", c.tone, c.on, 26}.body();
        EXPECT_TRUE(badge.access.hidden);
        // Stops the case here if there is no background, because the first one is read below.
        ASSERT_EQ(badge.backgrounds.size(), 1u);
        const Node* symbol = ui::findSymbol(badge, "arrow.down");
        ASSERT_NE(symbol, nullptr);
        // The symbol scales with the badge: 26 * 0.46 is 11.96 points.
        EXPECT_FLOAT_EQ(symbol->look.font->pointSize(), 26 * 0.46f);
        EXPECT_EQ(symbol->look.font->effectiveWeight(), ui::Weight::semibold);
        if (c.coloured) {
            EXPECT_EQ(badge.backgrounds[0].shape.fill, toneColour(c.tone));
            EXPECT_EQ(symbol->look.colour, ui::Colour::white);
        } else {
            EXPECT_EQ(badge.backgrounds[0].shape.fill, ui::Colour::quaternaryFill);
            EXPECT_EQ(symbol->look.colour, ui::Colour::primary.opacity(0.75f));
        }
    }
}

TEST(ConnectTheme, TallPanelNeedsTheTestDesktop) {
    EXPECT_FALSE(tallPanelIn({{"VELTO_TEST_TALL", "1"}}));
    EXPECT_TRUE(tallPanelIn({{"VELTO_TEST_TALL", "1"}, {"VELTO_BOT_DESKTOP", "1"}}));
    // The value must be "1"; another word for yes doesn't count.
    EXPECT_FALSE(tallPanelIn({{"VELTO_TEST_TALL", "yes"}, {"VELTO_BOT_DESKTOP", "1"}}));
}

TEST(ConnectTheme, OnGlassCardIsFalseOutsideACard) {
    // Nothing has been set, so this reads the key's default.
    ui::Environment outside;
    EXPECT_FALSE(outside.get(onGlassCard));
    outside.set(onGlassCard, true);
    EXPECT_TRUE(outside.get(onGlassCard));
}

}  // namespace
}  // namespace velto::connect
