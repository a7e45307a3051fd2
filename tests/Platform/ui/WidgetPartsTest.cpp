// The pieces the widgets draw with: the capacity ring, letter tracking, marks and colour mixing.

#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"

namespace velto::ui {
namespace {

TEST(WidgetParts, RingTrackingAndMarksShowInTheDump) {
    Node tree = CapacityRing(0.25, Text("25%").tracking(1)).tint(Colour::green).frame(44, 44).mark("widgetAccentable").mark("link", "velto://x");
    EXPECT_EQ(dump(tree),
              "Progress frame=width:44,height:44 tint=green value=0.25 progressStyle=capacity mark.widgetAccentable=\"true\" "
              "mark.link=\"velto://x\"\n"
              "  Text \"25%\" tracking=1\n");
    // The ring's value label is a text a person sees.
    EXPECT_TRUE(hasText(tree, "25%"));
    // A mark set again keeps one value.
    EXPECT_EQ(property(Text("a").mark("link", "1").mark("link", "2"), "mark.link"), "2");
}

TEST(WidgetParts, AMarkedViewKeepsItsMarkWhenResolved) {
    struct Marked {
        Node body(ViewState&) const { return Text("in"); }
    };
    StateStore store;
    Node resolved = resolve(view(Marked{}).mark("widgetURL", "velto://page/usage"), store);
    EXPECT_EQ(property(resolved, "mark.widgetURL"), "velto://page/usage");
    EXPECT_TRUE(hasText(resolved, "in"));
}

TEST(WidgetParts, ColoursMixComponentByComponent) {
    const Colour red = Colour::rgb(1, 0, 0), blue = Colour::rgb(0, 0, 1, 0.5f);
    struct Case {
        double t;
        Colour expected;
    } cases[] = {{0, red}, {-1, red}, {1, blue}, {3, blue}, {0.25, Colour::rgb(0.75f, 0, 0.25f, 0.875f)}};
    for (const auto& c : cases) EXPECT_EQ(mix(red, blue, c.t), c.expected) << c.t;
    // Named colours have no components here: the nearer end.
    EXPECT_EQ(mix(Colour::green, red, 0.4), Colour::green);
    EXPECT_EQ(mix(Colour::green, red, 0.6), red);
}

}  // namespace
}  // namespace velto::ui
