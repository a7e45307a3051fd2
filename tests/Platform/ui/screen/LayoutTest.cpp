// The layout pass without Cairo or Pango, over the fake face of tests/support/layout, so each frame can be
// worked out by hand.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/screen/Layout.h"
#include "tests/support/layout/LaidOut.h"

namespace velto::ui::screen {
namespace {

constexpr float charWidth = test::FakeText::charWidth;
using Laid = test::LaidOut;
using test::sameRect;

// A line of the body font.
constexpr float line = 13;

TEST(LayoutFrames, AStackPlacesItsItemsOneBelowTheOtherInsideItsPadding) {
    Laid laid;
    ASSERT_FLOAT_EQ(laid.text.lineHeight(Font::body), line);
    Node tree = VStack({Text("abcd"), Text("ab"), Text("abc").identity("third")}).spacing(4).alignment(Align::leading).padding(10);
    laid.lay(tree, 200, 100);
    EXPECT_TRUE(sameRect(laid.frameOf("root"), Rect{10, 10, 24, 3 * line + 8}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/0"), Rect{10, 10, 24, line}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/1"), Rect{10, 10 + line + 4, 12, line}));
    // An item with an identity is found by it, wherever it stands.
    EXPECT_TRUE(sameRect(laid.frameOf("root/#third"), Rect{10, 10 + 2 * line + 8, 18, line}));

    Node centred = VStack({Text("abcd"), Text("ab")}).spacing(0);
    laid.lay(centred, 200, 100);
    EXPECT_TRUE(sameRect(laid.frameOf("root/1"), Rect{6, line, 12, line})) << "centred in the widest item's width";
    // What a measure says the tree takes is what the pass gives it.
    const Size s = laid.layout.measure(centred, 200);
    EXPECT_FLOAT_EQ(s.w, 24);
    EXPECT_FLOAT_EQ(s.h, 2 * line);
}

TEST(LayoutFrames, AGridsColumnsAreAsWideAsTheirWidestCellInMeasureAndPlaceAlike) {
    Laid laid;
    Node tree = Grid({GridRow({Text("a"), Text("bbbb")}), GridRow({Text("ccc"), Text("d")}), Text("a row")});
    laid.lay(tree, 300, 200);
    const float colGap = 8, rowGap = 8;
    // The first column is as wide as "ccc", the second as "bbbb".
    EXPECT_TRUE(sameRect(laid.frameOf("root/0/0"), Rect{0, 0, 6, line}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/0/1"), Rect{18 + colGap, 0, 24, line}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/1/0"), Rect{0, line + rowGap, 18, line}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/1/1"), Rect{18 + colGap, line + rowGap, 6, line}));
    // A row that isn't a grid row spans the columns.
    EXPECT_TRUE(sameRect(laid.frameOf("root/2"), Rect{0, 2 * (line + rowGap), 5 * charWidth, line}));
    const Size s = laid.layout.measure(tree, 300);
    EXPECT_FLOAT_EQ(s.w, 18 + colGap + 24);
    EXPECT_FLOAT_EQ(s.h, 3 * line + 2 * rowGap);
}

TEST(LayoutFrames, AWrappedTextGetsTheLinesItsWidthAndLimitLeaveIt) {
    const std::string words = "one two three four";
    struct Case {
        const char* what;
        float width;
        std::optional<int> limit;
        int lines;
        bool cut;
        float w;
    } cases[] = {
        {"room for all of it", 200, std::nullopt, 1, false, 18 * charWidth},
        {"wrapped at its width", 60, std::nullopt, 2, false, 60},
        {"one line at most", 60, 1, 1, true, 60},
        {"four lines, two kept", 40, 2, 2, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Laid laid;
        Node text = Text(words);
        if (c.limit) text = std::move(text).lineLimit(*c.limit);
        laid.lay(text, c.width, 200);
        const TextFrame* t = laid.textOf(words);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->lines, c.lines);
        EXPECT_EQ(t->cut, c.cut);
        EXPECT_TRUE(sameRect(t->frame, Rect{0, 0, c.w, static_cast<float>(c.lines) * line}));
    }
}

TEST(LayoutFrames, AScrollAreaShowsPartOfItsContentAndTheWheelMovesIt) {
    Laid laid;
    std::vector<Node> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(Text("row " + std::to_string(i)));
    Node tree = Scroll(VStack(std::move(rows)).spacing(0)).frame(Frame{.height = 50});
    const Frames& first = laid.lay(tree, 100, 200);
    ASSERT_EQ(first.scrollAreas.size(), 1u);
    EXPECT_EQ(first.scrollAreas[0].first, "root");
    EXPECT_TRUE(sameRect(first.scrollAreas[0].second, Rect{0, 0, 100, 50}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/content/0"), Rect{0, 0, 5 * charWidth, line}));

    // One line of the wheel moves the content up 24 points; it stops where its end shows.
    EXPECT_TRUE(laid.input.wheel(10, 10, -1));
    laid.lay(tree, 100, 200);
    EXPECT_FLOAT_EQ(laid.frameOf("root/content/0").y, -24);
    EXPECT_FLOAT_EQ(laid.frameOf("root/content/2").y, 2 * line - 24);
    laid.input.wheel(10, 10, -100);
    laid.lay(tree, 100, 200);
    const Rect last = laid.frameOf("root/content/9");
    EXPECT_FLOAT_EQ(last.y + last.h, 50);
    EXPECT_FALSE(laid.input.wheel(10, 10, -1)) << "already at the end";
    EXPECT_FALSE(laid.input.wheel(10, 60, 1)) << "below the area, the wheel moves nothing";

    // Only what shows of a control inside it takes the pointer.
    Node buttons = Scroll(VStack({Text("a").frame(Frame{.height = 40}), Button("Go", [] {})}).spacing(0)).frame(Frame{.height = 50});
    Laid pressing;
    const Frames& laidOut = pressing.lay(buttons, 100, 200);
    const Hit* go = laidOut.hitWithPath("root/content/1");
    ASSERT_NE(go, nullptr);
    EXPECT_FLOAT_EQ(go->rect.y, 40);
    EXPECT_FLOAT_EQ(go->rect.y + go->rect.h, 50) << "cut at the area's bottom";
}

}  // namespace
}  // namespace velto::ui::screen
