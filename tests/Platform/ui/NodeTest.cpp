/*
 * Checks the tree of nodes that the view builders return, mostly through its text dump. Builders
 * such as Text and VStack make nodes, and chained modifiers either set a property on the node or
 * wrap it in a group, so the tests compare the resulting shape as well as the values. The last two
 * tests cover the fonts and colours that those properties hold.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Node.h"

namespace velto::ui {
namespace {

TEST(Node, DumpIsStableIndentedText) {
    Node tree = VStack({Text("Name").font(Font::headline).lineLimit(1),
                        HStack({Circle().fill(Colour::green).frame(7, 7), Text("Running").font(Font::subheadline).colour(Colour::secondary)})
                            .spacing(6)
                            .help("Last heard 2m ago"),
                        Button("Quit", [] {}).style(ButtonStyle::of(ButtonStyle::Look::plain)).accessibility("Quit Velto Connect")})
                    .spacing(2)
                    .alignment(Align::leading);
    // Properties come out in a fixed order, not in the order of the calls: the circle was filled
    // before it got its frame, yet the frame is printed first. The button's title becomes a Text
    // child.
    EXPECT_EQ(dump(tree),
              "VStack spacing=2 alignment=leading\n"
              "  Text \"Name\" font=headline lineLimit=1\n"
              "  HStack spacing=6 help=\"Last heard 2m ago\"\n"
              "    Shape frame=width:7,height:7 shape=circle fill=green\n"
              "    Text \"Running\" font=subheadline colour=secondary\n"
              "  Button style=plain a11y.label=\"Quit Velto Connect\"\n"
              "    Text \"Quit\"\n");
}

// The platform applies modifiers from the inside out: padding after a frame or a background
// pads outside it, so the tree must keep that order.
TEST(Node, ModifierOrderIsKept) {
    struct Case {
        const char* name;
        Node node;
        const char* dump;
    };
    // A modifier stays on the node while that keeps the meaning and otherwise wraps it in a Group.
    // Padding adds to earlier padding, so 4 all round plus 2 leading gives 6 there, but after a
    // frame or background it must go outside.
    Case cases[] = {
        {"padding twice adds up", Text("a").padding(4).padding(Edge::leading, 2), "Text \"a\" padding=top:4,leading:6,bottom:4,trailing:4\n"},
        {"frame after padding stays on the node", Text("a").padding(8).frame(Frame{.maxWidth = infinity, .alignment = Align::leading}),
         "Text \"a\" padding=8 frame=maxWidth:infinity,align:leading\n"},
        {"padding after a frame wraps", Text("a").frame(Frame{.minHeight = 22}).padding(edges::horizontal, 8),
         "Group padding=leading:8,trailing:8\n  Text \"a\" frame=minHeight:22\n"},
        {"padding after a background wraps", Text("a").background(Rectangle().fill(Colour::clear)).padding(2),
         "Group padding=2\n  Text \"a\"\n    background: Shape shape=rectangle fill=clear\n"},
        {"a second frame wraps", Text("a").frame(10, 10).frame(Frame{.maxWidth = infinity}),
         "Group frame=maxWidth:infinity\n  Text \"a\" frame=width:10,height:10\n"},
    };
    for (auto& c : cases) EXPECT_EQ(dump(c.node), c.dump) << c.name;
}

TEST(Node, IdentityMovesOutWhenWrapped) {
    Node n = Text("row").identity("share-1").frame(5, 5).padding(1);
    // The frame stays on the text and the padding wraps it, so the group is now the outermost
    // node. The identity moves there and is not left on the child, which keeps it unique in the
    // tree.
    EXPECT_EQ(n.kind, Kind::group);
    EXPECT_EQ(n.id, "share-1");
    EXPECT_TRUE(n.children.at(0).id.empty());
}

TEST(Node, PropertiesReadBackWithoutQuotes) {
    Node n = Toggle("Share Files", true, [](bool) {}).labelsHidden().help("Files \"on\" this Mac").controlSize(ControlSize::small);
    EXPECT_EQ(property(n, "isOn"), "true");
    EXPECT_EQ(property(n, "help"), "Files \"on\" this Mac");
    EXPECT_EQ(property(n, "controlSize"), "small");
    // A property that was never set gives nullopt, which a caller can tell apart from an empty
    // text.
    EXPECT_EQ(property(n, "colour"), std::nullopt);
}

TEST(Node, FoldMakesContentOnlyWhileExpanded) {
    // Counts how often the content is built, since a closed fold must not call its builder at all.
    int made = 0;
    auto content = [&] {
        ++made;
        return Text("inside");
    };
    Node closed = Fold(Text("Details"), false, [](bool) {}, content);
    EXPECT_EQ(made, 0);
    // The one child is the fold's label.
    EXPECT_EQ(closed.children.size(), 1u);
    Node open = Fold(Text("Details"), true, [](bool) {}, content);
    // The content is built while Fold itself runs, before the tree is dumped.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(dump(open), "Fold expanded=true\n  Text \"Details\"\n  Text \"inside\"\n");
}

TEST(Font, SystemStylesHaveTheirPointSizesAndWeights) {
    struct Case {
        Font font;
        float size;
        Weight weight;
    };
    // Changing the weight keeps the style's size, so a semibold caption is still 10 points. A
    // system font takes its size as given, here 26 * 0.46 = 11.96.
    Case cases[] = {
        {Font::body, 13, Weight::regular},     {Font::headline, 13, Weight::semibold},  {Font::subheadline, 11, Weight::regular},
        {Font::callout, 12, Weight::regular},  {Font::caption, 10, Weight::regular},    {Font::title, 22, Weight::regular},
        {Font::largeTitle, 26, Weight::regular}, {Font::caption.withWeight(Weight::semibold), 10, Weight::semibold},
        {Font::system(26 * 0.46f, Weight::semibold), 26 * 0.46f, Weight::semibold},
    };
    for (auto& c : cases) {
        EXPECT_FLOAT_EQ(c.font.pointSize(), c.size) << name(c.font.style);
        EXPECT_EQ(c.font.effectiveWeight(), c.weight) << name(c.font.style);
    }
}

TEST(Colour, NamedColoursStayNamesWithTheirOpacity) {
    EXPECT_EQ(describe(Colour::secondary), "secondary");
    EXPECT_EQ(describe(Colour::green.opacity(0.12f)), "green@0.12");
    EXPECT_EQ(describe(Colour::rgb(1, 0.5f, 0)), "rgb(1,0.5,0)");
    // Opacity is part of a colour's identity, so the same name with another opacity compares as
    // different.
    EXPECT_NE(Colour::green, Colour::green.opacity(0.5f));
}

}  // namespace
}  // namespace velto::ui
