// The layout pass without Cairo or Pango: texts are measured by a fake face whose every character is 6
// points wide and whose lines are as tall as the font's size, so each frame can be worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/ui/screen/Interaction.h"
#include "Platform/ui/screen/Layout.h"

namespace velto::ui::screen {
namespace {

constexpr float charWidth = 6;

class FakeText final : public TextMeasure {
public:
    Size measure(const TextRun& run) const override {
        const Lines l = lines(run);
        float widest = 0;
        for (std::size_t i = 0; i < l.shown.size(); ++i) widest = std::max(widest, lineWidth(l, i, run));
        const float lineH = lineHeight(run.font);
        return Size{run.text.empty() ? 0 : widest, lineH * static_cast<float>(std::max<std::size_t>(1, l.shown.size())), lineH * 0.8f};
    }
    float lineHeight(const Font& font) const override { return font.pointSize(); }
    LaidText lay(const TextRun& run) const override {
        const Size s = measure(run);
        const Lines l = lines(run);
        LaidText laid;
        laid.box = Rect{0, 0, s.w, s.h};
        laid.lines = static_cast<int>(std::max<std::size_t>(1, l.shown.size()));
        laid.cut = l.cut;
        return laid;
    }
    Under under(const LaidText&, float x) const override { return Under{static_cast<std::size_t>(std::max(0.f, x) / charWidth), 0}; }
    float caretAt(const LaidText&, std::size_t at) const override { return static_cast<float>(at) * charWidth; }

private:
    struct Lines {
        std::vector<std::string> shown;
        bool cut = false;
    };
    static float width(const std::string& s) { return static_cast<float>(s.size()) * charWidth; }
    // Words go on a line while they fit; a run given a line limit or a height keeps the lines that fit.
    Lines lines(const TextRun& run) const {
        Lines out;
        std::istringstream words(run.text);
        std::string word, line;
        while (words >> word) {
            if (!line.empty() && std::isfinite(run.width) && width(line + " " + word) > run.width + 0.01f) {
                out.shown.push_back(line);
                line = word;
            } else {
                line = line.empty() ? word : line + " " + word;
            }
        }
        if (!line.empty()) out.shown.push_back(line);
        std::size_t most = run.lineLimit > 0 ? static_cast<std::size_t>(run.lineLimit) : out.shown.size();
        if (std::isfinite(run.height))
            most = std::min(most, std::max<std::size_t>(1, static_cast<std::size_t>((run.height + 0.5f) / lineHeight(run.font))));
        if (out.shown.size() > most) {
            out.shown.resize(most);
            out.cut = true;
        }
        return out;
    }
    // A cut line ends in "…" and fills the width it was given.
    float lineWidth(const Lines& l, std::size_t i, const TextRun& run) const {
        return l.cut && i + 1 == l.shown.size() && std::isfinite(run.width) ? run.width : width(l.shown[i]);
    }
};

struct Laid {
    FakeText text;
    Layout layout{text};
    Interaction input{layout};

    const Frames& run(const Node& tree, float width, float height) { return layout.run(tree, width, height, input); }
    Rect frameOf(const std::string& path) const {
        const NodeFrame* f = layout.frames().frameOf(path);
        EXPECT_NE(f, nullptr) << "nothing laid out at " << path;
        return f ? f->frame : Rect{-1, -1, -1, -1};
    }
    const TextFrame* textOf(const std::string& text) const {
        for (const auto& t : layout.frames().texts)
            if (t.text == text) return &t;
        return nullptr;
    }
};

::testing::AssertionResult sameRect(Rect got, Rect want) {
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    if (near(got.x, want.x) && near(got.y, want.y) && near(got.w, want.w) && near(got.h, want.h)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << got.x << ", " << got.y << ", " << got.w << ", " << got.h << "} instead of {" << want.x
                                         << ", " << want.y << ", " << want.w << ", " << want.h << "}";
}

// A line of the body font.
constexpr float line = 13;

TEST(LayoutFrames, AStackPlacesItsItemsOneBelowTheOtherInsideItsPadding) {
    Laid laid;
    ASSERT_FLOAT_EQ(laid.text.lineHeight(Font::body), line);
    Node tree = VStack({Text("abcd"), Text("ab"), Text("abc").identity("third")}).spacing(4).alignment(Align::leading).padding(10);
    laid.run(tree, 200, 100);
    EXPECT_TRUE(sameRect(laid.frameOf("root"), Rect{10, 10, 24, 3 * line + 8}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/0"), Rect{10, 10, 24, line}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/1"), Rect{10, 10 + line + 4, 12, line}));
    // An item with an identity is found by it, wherever it stands.
    EXPECT_TRUE(sameRect(laid.frameOf("root/#third"), Rect{10, 10 + 2 * line + 8, 18, line}));

    Node centred = VStack({Text("abcd"), Text("ab")}).spacing(0);
    laid.run(centred, 200, 100);
    EXPECT_TRUE(sameRect(laid.frameOf("root/1"), Rect{6, line, 12, line})) << "centred in the widest item's width";
    // What a measure says the tree takes is what the pass gives it.
    const Size s = laid.layout.measure(centred, 200);
    EXPECT_FLOAT_EQ(s.w, 24);
    EXPECT_FLOAT_EQ(s.h, 2 * line);
}

TEST(LayoutFrames, AGridsColumnsAreAsWideAsTheirWidestCellInMeasureAndPlaceAlike) {
    Laid laid;
    Node tree = Grid({GridRow({Text("a"), Text("bbbb")}), GridRow({Text("ccc"), Text("d")}), Text("a row")});
    laid.run(tree, 300, 200);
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
        laid.run(text, c.width, 200);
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
    const Frames& first = laid.run(tree, 100, 200);
    ASSERT_EQ(first.scrollAreas.size(), 1u);
    EXPECT_EQ(first.scrollAreas[0].first, "root");
    EXPECT_TRUE(sameRect(first.scrollAreas[0].second, Rect{0, 0, 100, 50}));
    EXPECT_TRUE(sameRect(laid.frameOf("root/content/0"), Rect{0, 0, 5 * charWidth, line}));

    // One line of the wheel moves the content up 24 points; it stops where its end shows.
    EXPECT_TRUE(laid.input.wheel(10, 10, -1));
    laid.run(tree, 100, 200);
    EXPECT_FLOAT_EQ(laid.frameOf("root/content/0").y, -24);
    EXPECT_FLOAT_EQ(laid.frameOf("root/content/2").y, 2 * line - 24);
    laid.input.wheel(10, 10, -100);
    laid.run(tree, 100, 200);
    const Rect last = laid.frameOf("root/content/9");
    EXPECT_FLOAT_EQ(last.y + last.h, 50);
    EXPECT_FALSE(laid.input.wheel(10, 10, -1)) << "already at the end";
    EXPECT_FALSE(laid.input.wheel(10, 60, 1)) << "below the area, the wheel moves nothing";

    // Only what shows of a control inside it takes the pointer.
    Node buttons = Scroll(VStack({Text("a").frame(Frame{.height = 40}), Button("Go", [] {})}).spacing(0)).frame(Frame{.height = 50});
    Laid pressing;
    const Frames& laidOut = pressing.run(buttons, 100, 200);
    const Hit* go = laidOut.hitWithPath("root/content/1");
    ASSERT_NE(go, nullptr);
    EXPECT_FLOAT_EQ(go->rect.y, 40);
    EXPECT_FLOAT_EQ(go->rect.y + go->rect.h, 50) << "cut at the area's bottom";
}

}  // namespace
}  // namespace velto::ui::screen
