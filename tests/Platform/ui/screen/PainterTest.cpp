// The painter without a display: where texts land, what symbols draw from, and input handled as it comes.

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Utf8.h"
#include "Platform/ui/screen/FontBook.h"
#include "Platform/ui/screen/Symbols.h"
#include "Platform/ui/screen/Window.h"

namespace velto::ui::screen {
namespace {

std::unique_ptr<Window> offscreen(int width, int height = 200) {
    auto opened = Window::open(WindowOptions{.width = width, .height = height, .scale = 2, .visible = false, .offscreen = true});
    EXPECT_TRUE(opened.ok());
    return std::move(opened).value();
}

const TextFrame* frameOf(const Window& w, const std::string& text) {
    for (const auto& f : w.textFrames())
        if (f.text == text) return &f;
    return nullptr;
}

bool inside(Rect in, Rect of, float slack = 0.5f) {
    return in.x >= of.x - slack && in.y >= of.y - slack && in.x + in.w <= of.x + of.w + slack && in.y + in.h <= of.y + of.h + slack;
}

TEST(PainterSymbols, EveryNameTheViewsUseDrawsFromShapesOrAFaceThatHoldsIt) {
    // The names the views give, and every name the backend knows.
    std::vector<std::string_view> names = symbolNames();
    for (const char* n : {"house", "house.fill", "exclamationmark.triangle.fill", "link", "globe", "wifi", "iphone", "desktopcomputer",
                          "lock.fill", "checkmark", "questionmark", "circle", "inset.filled.circle", "doc.on.doc", "info.circle",
                          "info.circle.fill", "arrow.uturn.backward", "bubble.left.and.bubble.right", "circle.lefthalf.filled",
                          "square.grid.2x2", "arrow.up.forward", "arrow.down", "chevron.right", "chevron.down",
                          "checkmark.circle.fill", "exclamationmark.circle.fill", "xmark.circle.fill", "arrow.clockwise"})
        names.emplace_back(n);
    FontBook fonts;
    for (std::string_view name : names) {
        EXPECT_TRUE(knowsSymbol(name)) << name;
        if (auto glyph = symbolGlyph(name)) {
            auto face = fonts.symbolFace(std::string(*glyph));
            EXPECT_TRUE(face.has_value()) << name << " has no face holding its glyph";
        }
    }
}

TEST(PainterSymbols, AnUnknownNameDrawsAPlaceholderAndAKnownOneInk) {
    auto w = offscreen(40, 40);
    auto inkOf = [&](const std::string& name) {
        w->frame(Symbol(name).font(Font::title).frame(40, 40));
        Pixels p = w->capture();
        int dark = 0;
        for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) dark += p.rgba[i] < 225;
        return dark;
    };
    EXPECT_GT(inkOf("no.such.symbol"), 0);
    EXPECT_GT(inkOf("link"), inkOf("no.such.symbol"));
    EXPECT_GT(inkOf("house"), 0);
}

TEST(PainterText, FlexibleChildrenShareTheRowAndLongTextsWrapThenEndInAnEllipsis) {
    auto w = offscreen(170);
    const std::string problem = "Signed out of this Mac, so the limits can't be read until someone signs in again on it";
    struct Case {
        const char* what;
        Node tree;
        bool cut;
    } cases[] = {
        {"two lines at most",
         HStack({VStack({Text("Codex"), Text(problem).lineLimit(2)}).alignment(Align::leading).frame(Frame{.maxWidth = infinity}),
                 Text("1h ago")})
             .padding(8),
         true},
        {"one line", HStack({Text(problem).lineLimit(1), Spacer(), Text("1h ago")}).padding(8), true},
        {"any number of lines", HStack({Text(problem).frame(Frame{.maxWidth = infinity}), Text("1h ago")}).padding(8), false},
    };
    for (auto& c : cases) {
        w->frame(c.tree);
        const TextFrame* p = frameOf(*w, problem);
        const TextFrame* ago = frameOf(*w, "1h ago");
        ASSERT_TRUE(p && ago) << c.what;
        EXPECT_EQ(p->cut, c.cut) << c.what;
        for (const auto& f : w->textFrames()) {
            EXPECT_TRUE(inside(f.frame, f.parent)) << c.what << ": " << f.text;
            EXPECT_TRUE(inside(f.frame, Rect{0, 0, 170, 10000})) << c.what << ": " << f.text;
        }
        EXPECT_LE(p->frame.x + p->frame.w, ago->frame.x) << c.what;
    }
}

// A wrapped text's lines sit as the block around it aligns: centred under a centred picture, and from the
// edge a frame or a stack names.
TEST(PainterText, WrappedLinesFollowTheAlignmentOfTheirBlock) {
    const std::string heading = "Add this computer to your Velto";
    auto title = [&] { return Text(heading).font(Font::title, Weight::semibold); };
    const struct Case {
        const char* what;
        Node tree;
        // -1 from the leading edge, 0 centred, 1 from the trailing edge.
        int lines;
    } cases[] = {
        {"a centred stack", VStack({Rectangle().frame(40, 40), title()}).alignment(Align::center), 0},
        {"a leading stack", VStack({Rectangle().frame(40, 40), title()}).alignment(Align::leading), -1},
        {"a trailing stack", VStack({Rectangle().frame(40, 40), title()}).alignment(Align::trailing), 1},
        {"a stack that names no alignment", VStack({Rectangle().frame(40, 40), title()}), -1},
        {"a leading frame in a centred stack",
         VStack({Rectangle().frame(40, 40), title().frame(Frame{.maxWidth = infinity, .alignment = Align::leading})}).alignment(Align::center), -1},
        {"a row in a centred stack", VStack({HStack({Rectangle().frame(10, 10), title()})}).alignment(Align::center), -1},
        {"its own alignment", VStack({title().alignment(Align::center)}).alignment(Align::leading), 0},
    };
    auto w = offscreen(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->frame(c.tree);
        const TextFrame* f = frameOf(*w, heading);
        ASSERT_TRUE(f);
        ASSERT_GE(f->lines, 2);
        const TextFrame box = *f;
        // The ink of the last line, in the picture's pixels (two a point).
        const Pixels p = w->capture();
        const int lineH = static_cast<int>(box.frame.h / static_cast<float>(box.lines) * 2);
        const int bottom = static_cast<int>((box.frame.y + box.frame.h) * 2);
        int left = p.width, right = -1;
        for (int y = bottom - lineH; y < bottom; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4] < 120) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left);
        const float before = static_cast<float>(left) / 2 - box.frame.x, after = box.frame.x + box.frame.w - static_cast<float>(right + 1) / 2;
        ASSERT_GT(before + after, 20) << "the last line is as long as the first";
        if (c.lines < 0) EXPECT_LT(before, 3);
        if (c.lines > 0) EXPECT_LT(after, 3);
        if (c.lines == 0) EXPECT_NEAR(before, after, 3);
    }
}

TEST(PainterText, AnyTextIsLaidOutInBoundedSize) {
    FontBook fonts;
    TextRun run;
    run.text = std::string(200000, 'w');
    run.width = 100;
    run.lineLimit = 3;
    Size s = fonts.measure(run);
    EXPECT_LE(s.w, 100.5f);
    EXPECT_LE(s.h, fonts.lineHeight(Font::body) * 3 + 4);
}

// A text asked for one line keeps it whatever breaks its words hold (a computer's name from a file, say):
// each break shows as a space, in a bounded width or not; a text with no limit still breaks there.
TEST(PainterText, ATextAskedForOneLineKeepsItWhateverLineBreaksItHolds) {
    auto w = offscreen(300);
    FontBook fonts;
    const float oneLine = [&] {
        TextRun run;
        run.text = "Studio Mac";
        return fonts.measure(run).h;
    }();
    for (const char* br : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029", "\n\n\n"}) {
        const std::string name = std::string("Studio") + br + "Mac";
        SCOPED_TRACE(testing::PrintToString(name));
        w->frame(VStack({Text(name).font(Font::headline).lineLimit(1), Text("Online")}).alignment(Align::leading).padding(8));
        const TextFrame* f = frameOf(*w, name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->lines, 1);
        EXPECT_FALSE(f->cut);
        const TextFrame* below = frameOf(*w, "Online");
        ASSERT_NE(below, nullptr);
        EXPECT_LT(below->frame.y, f->frame.y + 2 * fonts.lineHeight(Font::headline)) << "the name took more than a line";

        TextRun run;
        run.text = name;
        run.lineLimit = 1;
        EXPECT_FLOAT_EQ(fonts.measure(run).h, oneLine) << "unbounded";
        run.width = 200;
        EXPECT_FLOAT_EQ(fonts.measure(run).h, oneLine) << "in a width";
    }
    w->frame(VStack({Text("Studio\nMac")}));
    ASSERT_NE(frameOf(*w, "Studio\nMac"), nullptr);
    EXPECT_EQ(frameOf(*w, "Studio\nMac")->lines, 2);
}

// The last line of `text` laid out as wide as `fits` is, as the layout holds it.
std::string lastLineOf(const FontBook& fonts, const std::string& text, const std::string& fits) {
    TextRun run;
    run.text = fits;
    run.width = fonts.measure(run).w + 1;
    run.text = text;
    LayoutPtr layout = fonts.layout(run);
    PangoLayoutLine* last = pango_layout_get_line_readonly(layout.get(), pango_layout_get_line_count(layout.get()) - 1);
    return std::string(pango_layout_get_text(layout.get()) + last->start_index, static_cast<std::size_t>(last->length));
}

// A wrapped time keeps its "AM" or "PM" beside it; another word after a number may still break.
TEST(PainterText, ATimeDoesNotBreakBeforeItsMarker) {
    FontBook fonts;
    auto lastLine = [&](const std::string& text, const std::string& fits) { return lastLineOf(fonts, text, fits); };
    EXPECT_EQ(lastLine("Resets at 3:05 PM", "Resets at 3:05"), "3:05\u00A0PM");
    EXPECT_EQ(lastLine("Resets at 3 AM", "Resets at 3"), "3\u00A0AM");
    EXPECT_EQ(lastLine("Resets in 3 AMPLE", "Resets in 3"), "AMPLE");
}

// A short hyphenated word such as Wi-Fi stays whole; a hyphen between longer parts may still break.
TEST(PainterText, AShortHyphenatedWordStaysWhole) {
    FontBook fonts;
    auto lastLine = [&](const std::string& text, const std::string& fits) { return lastLineOf(fonts, text, fits); };
    EXPECT_EQ(lastLine("Then open Velto off Wi-Fi.", "Then open Velto off Wi-"), "Wi-\u2060Fi.");
    EXPECT_EQ(lastLine("Then use the 5-hour", "Then use the 5-"), "5-\u2060hour");
    EXPECT_EQ(lastLine("Check the five-minute", "Check the five-"), "minute");
}

struct Edited {
    std::string text;
    int submits = 0;
    int presses = 0;
    std::string picked = "a";
};

Node form(Edited& e) {
    return VStack({TextField("Address", e.text, [&e](const std::string& t) { e.text = t; }).onSubmit([&e] { ++e.submits; }),
                   Button("Press", [&e] { ++e.presses; }),
                   Picker("Use", {{"a", "First"}, {"b", "Second"}}, e.picked, [&e](const std::string& t) { e.picked = t; })})
        .spacing(10)
        .padding(10);
}

// The form in an offscreen window, its field clicked into.
std::unique_ptr<Window> editingForm(Edited& e) {
    auto w = offscreen(200);
    w->frame(form(e));
    w->input().buttonDown(100, 20);
    w->input().buttonUp(100, 20);
    w->frame(form(e));
    EXPECT_TRUE(w->input().editing());
    return w;
}

TEST(PainterInput, APressAndReleaseTogetherIsOneClick) {
    auto w = offscreen(200);
    Edited e;
    w->frame(form(e));
    // Both arrive before anything is drawn again, as a quick tap's do.
    Painter& in = w->input();
    in.buttonDown(100, 55);
    in.buttonUp(100, 55);
    w->runActions();
    EXPECT_EQ(e.presses, 1);
    // Let go elsewhere: no click.
    in.buttonDown(100, 55);
    in.buttonUp(5, 190);
    w->runActions();
    EXPECT_EQ(e.presses, 1);
}

TEST(PainterInput, AFieldIsTypedIntoEditedAndPastedIntoWithControlsDropped) {
    Edited e;
    auto w = editingForm(e);
    Painter& in = w->input();
    for (char32_t c : std::u32string(U"hello wörld")) in.type(c);
    in.key(Key::left);
    in.key(Key::backspace);  // the "l"
    in.key(Key::home);
    in.key(Key::del);        // the "h"
    in.type(U'H');
    in.key(Key::end);
    in.paste("!\x01\x1b\n\t\xc2\x85" "end\xff");
    w->runActions();
    EXPECT_EQ(e.text, "Hello wörd!\tend");
    // The tree is rebuilt from the model; the field keeps its caret and its text.
    w->frame(form(e));
    in.type(U'?');
    in.key(Key::enter);
    w->runActions();
    EXPECT_EQ(e.text, "Hello wörd!\tend?");
    EXPECT_EQ(e.submits, 1);
    // A paste takes no more than the field holds.
    in.paste(std::string(5000, 'x'));
    w->runActions();
    EXPECT_EQ(e.text.size(), Painter::fieldLimit);
    EXPECT_EQ(in.copyText(), e.text);
}

// A control of the text's direction would show the field's text in another order than it holds it
// ("\u202Elive" reads "evil"): neither typed nor pasted is it taken. Letters of a right-to-left script,
// and the joiners beside the controls, are.
TEST(PainterInput, AFieldTakesNoControlOfTheTextsDirection) {
    const std::u32string controls = U"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069";
    auto utf8 = [](char32_t c) {
        std::string out;
        if (c < 0x800) return out + static_cast<char>(0xC0 | (c >> 6)) + static_cast<char>(0x80 | (c & 0x3F));
        return out + static_cast<char>(0xE0 | (c >> 12)) + static_cast<char>(0x80 | ((c >> 6) & 0x3F)) + static_cast<char>(0x80 | (c & 0x3F));
    };
    for (char32_t control : controls) {
        SCOPED_TRACE(static_cast<unsigned>(control));
        Edited e;
        auto w = editingForm(e);
        Painter& in = w->input();
        in.type(U'a');
        EXPECT_FALSE(in.type(control));
        in.type(U'b');
        in.paste(utf8(control) + "live" + utf8(control));
        w->runActions();
        EXPECT_EQ(e.text, "ablive");
    }
    Edited e;
    auto w = editingForm(e);
    Painter& in = w->input();
    in.paste("\u05E9\u05DC\u05D5\u05DD \u200C\u200D\u061B\u061D\u202F\u2065\u206A");
    w->runActions();
    EXPECT_EQ(e.text, "\u05E9\u05DC\u05D5\u05DD \u200C\u200D\u061B\u061D\u202F\u2065\u206A");
}

// A field keeps valid UTF-8 only, by the rule the foundation checks text with: what isn't (an overlong
// form, a surrogate, a value past U+10FFFF, a stray continuation byte, a sequence cut short) is dropped,
// whether pasted or typed as a code point, and the well-formed characters round it stay.
TEST(PainterInput, AFieldKeepsOnlyWhatTheFoundationReadsAsUtf8) {
    const struct Case {
        const char* what;
        std::string pasted;
        std::string kept;
    } cases[] = {
        {"an overlong NUL", "\xC0\x80", ""},
        {"an overlong slash", "\xE0\x80\xAF", ""},
        {"an overlong four-byte form", "\xF0\x80\x80\xAF", ""},
        {"a surrogate", "\xED\xA0\x80", ""},
        {"a surrogate pair spelled in UTF-8", "\xED\xA0\xBD\xED\xB8\x80", ""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", ""},
        {"a lead byte past F4", "\xF5\x80\x80\x80", ""},
        {"a lone continuation byte", "\x80", ""},
        {"a sequence cut short before a letter", "\xE2\x82z", "z"},
        {"a sequence cut short at the end", "\xF0\x9F\x98", ""},
        {"the last code point and the highest", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        {"a character of four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Edited e;
        auto w = editingForm(e);
        Painter& in = w->input();
        in.type(U'a');
        in.paste(c.pasted);
        in.type(U'b');
        w->runActions();
        EXPECT_EQ(e.text, "a" + c.kept + "b");
        EXPECT_TRUE(platform::isValidUtf8(e.text));
    }
    // Typed: a code point UTF-8 can't hold is not taken.
    Edited e;
    auto w = editingForm(e);
    Painter& in = w->input();
    for (char32_t point : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0x7FFFFFFF}}) {
        SCOPED_TRACE(static_cast<unsigned>(point));
        EXPECT_FALSE(in.type(point));
    }
    in.type(U'\U0010FFFF');
    w->runActions();
    EXPECT_EQ(e.text, "\xF4\x8F\xBF\xBF");
}

TEST(PainterInput, SelectAllInAFieldIsReplacedByWhatComesNext) {
    const struct Case {
        const char* what;
        std::function<void(Painter&)> then;
        std::string text;
        bool typeAfterRedraw = false;
    } cases[] = {
        {"typed", [](Painter& in) { in.type(U'x'); }, "x"},
        {"pasted", [](Painter& in) { in.paste("new"); }, "new"},
        {"erased back", [](Painter& in) { in.key(Key::backspace); }, ""},
        {"erased ahead", [](Painter& in) { in.key(Key::del); }, ""},
        {"left, then typed", [](Painter& in) { in.key(Key::left); in.type(U'x'); }, "xold text"},
        {"right, then typed", [](Painter& in) { in.key(Key::right); in.type(U'x'); }, "old textx"},
        // The caret goes where the click fell once the field is laid out again.
        {"clicked, then typed", [](Painter& in) { in.buttonDown(12, 20); in.buttonUp(12, 20); }, "xold text", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = offscreen(200);
        Edited e;
        e.text = "old text";
        w->frame(form(e));
        Painter& in = w->input();
        in.buttonDown(150, 20);
        in.buttonUp(150, 20);
        w->frame(form(e));
        ASSERT_TRUE(in.editing());
        in.key(Key::selectAll);
        w->frame(form(e));
        c.then(in);
        if (c.typeAfterRedraw) {
            w->frame(form(e));
            in.type(U'x');
        }
        w->runActions();
        w->frame(form(e));
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(PainterInput, AnOpenMenuStaysOpenAcrossRebuildsAndPicks) {
    auto w = offscreen(200, 220);
    Edited e;
    w->frame(form(e));
    Painter& in = w->input();
    // The picker's button sits at the right of its label, below the field and the button.
    in.buttonDown(150, 90);
    in.buttonUp(150, 90);
    for (int i = 0; i < 3; ++i) w->frame(form(e));
    ASSERT_TRUE(in.menuOpen());
    ASSERT_TRUE(frameOf(*w, "Second"));
    const TextFrame* second = frameOf(*w, "Second");
    float x = second->frame.x + 2, y = second->frame.y + second->frame.h / 2;
    in.buttonDown(x, y);
    in.buttonUp(x, y);
    w->runActions();
    EXPECT_EQ(e.picked, "b");
    w->frame(form(e));
    EXPECT_FALSE(in.menuOpen());
}

TEST(PainterKeys, AnOpenMenuTakesTheArrowsReturnAndEscape) {
    auto w = offscreen(200, 220);
    Edited e;
    w->frame(form(e));
    Painter& in = w->input();
    in.buttonDown(150, 90);
    in.buttonUp(150, 90);
    w->frame(form(e));
    ASSERT_TRUE(in.menuOpen());
    // Escape closes it and picks nothing.
    EXPECT_TRUE(in.key(Key::escape));
    w->runActions();
    w->frame(form(e));
    EXPECT_FALSE(in.menuOpen());
    EXPECT_EQ(e.picked, "a");

    in.buttonDown(150, 90);
    in.buttonUp(150, 90);
    w->frame(form(e));
    ASSERT_TRUE(in.menuOpen());
    // Down from the first, past the last it stays there; Return picks.
    in.key(Key::down);
    in.key(Key::down);
    in.key(Key::down);
    in.key(Key::enter);
    w->runActions();
    EXPECT_EQ(e.picked, "b");
    EXPECT_FALSE(in.menuOpen());

    // Opened by the pointer on the second, the arrows start from the choice it shows.
    w->frame(form(e));
    in.buttonDown(150, 90);
    in.buttonUp(150, 90);
    w->frame(form(e));
    ASSERT_TRUE(in.menuOpen());
    in.key(Key::up);
    in.key(Key::enter);
    w->runActions();
    EXPECT_EQ(e.picked, "a");
}

TEST(PainterKeys, TabMovesBetweenControlsAndReturnOrSpacePressesTheOneItIsOn) {
    auto w = offscreen(200, 220);
    Edited e;
    w->frame(form(e));
    Painter& in = w->input();
    // The field first: typed keys go into it.
    EXPECT_TRUE(in.key(Key::tab));
    w->frame(form(e));
    EXPECT_TRUE(in.editing());
    in.type(U'x');
    w->runActions();
    EXPECT_EQ(e.text, "x");
    // Then the button: Return and Space press it, and a space typed goes nowhere.
    in.key(Key::tab);
    w->frame(form(e));
    EXPECT_FALSE(in.editing());
    in.key(Key::enter);
    in.key(Key::space);
    EXPECT_FALSE(in.type(U' '));
    w->runActions();
    EXPECT_EQ(e.presses, 2);
    EXPECT_EQ(e.text, "x");
    // Then the picker, whose menu Return opens on its choice; the arrows keep their place across a rebuild.
    in.key(Key::tab);
    in.key(Key::enter);
    w->frame(form(e));
    ASSERT_TRUE(in.menuOpen());
    in.key(Key::down);
    w->frame(form(e));
    in.key(Key::enter);
    w->runActions();
    EXPECT_EQ(e.picked, "b");
    w->frame(form(e));
    // Round again to the field; Shift-Tab goes back to the picker.
    in.key(Key::tab);
    w->frame(form(e));
    EXPECT_TRUE(in.editing());
    in.key(Key::backTab);
    w->frame(form(e));
    EXPECT_FALSE(in.editing());
    ASSERT_TRUE(in.keyFocus());
    // The pointer's press ends the keys' focus.
    in.buttonDown(5, 210);
    in.buttonUp(5, 210);
    EXPECT_FALSE(in.keyFocus());
    in.key(Key::enter);
    w->runActions();
    EXPECT_EQ(e.presses, 2);
}

TEST(PainterKeys, ReturnAndEscapePressTheAlertsButtonsOutsideAField) {
    std::vector<std::string> pressed;
    std::string typed;
    auto alert = [&] {
        return VStack({TextField("Name", typed, [&](const std::string& t) { typed = t; }),
                       HStack({Button("OK", [&] { pressed.push_back("OK"); }).keyboardShortcut(KeyShortcut::defaultAction),
                               Button("Later", [&] { pressed.push_back("Later"); }).keyboardShortcut(KeyShortcut::cancelAction)})})
            .padding(10);
    };
    auto w = offscreen(200);
    w->frame(alert());
    Painter& in = w->input();
    const struct {
        Key key;
        std::vector<std::string> pressed;
    } cases[] = {{Key::enter, {"OK"}}, {Key::escape, {"Later"}}, {Key::left, {}}};
    for (const auto& c : cases) {
        pressed.clear();
        in.key(c.key);
        w->runActions();
        EXPECT_EQ(pressed, c.pressed);
    }
    // A field's Return is its own.
    pressed.clear();
    in.key(Key::tab);
    w->frame(alert());
    ASSERT_TRUE(in.editing());
    in.key(Key::enter);
    w->runActions();
    EXPECT_TRUE(pressed.empty());
}

// Ten rows of 20 points, then a fold of `inside` rows, in a scroll area 100 points high.
Node foldInScroll(bool open, int inside) {
    std::vector<Node> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(Text("row " + std::to_string(i)).frame(Frame{.height = 20}));
    std::vector<Node> opened;
    for (int i = 1; open && i <= inside; ++i) opened.push_back(Text("inside " + std::to_string(i)).frame(Frame{.height = 20}));
    rows.push_back(VStack({Text("fold").frame(Frame{.height = 20}), VStack(std::move(opened)).spacing(0)}).spacing(0).opens(open));
    return Scroll(VStack(std::move(rows)).spacing(0).alignment(Align::leading)).frame(Frame{.height = 100});
}

bool seen(const Window& w, const std::string& text) {
    const TextFrame* f = frameOf(w, text);
    return f && inside(f->frame, Rect{0, 0, 200, 100});
}

TEST(PainterScroll, APartOpenedBelowTheScrolledViewIsBroughtIntoItFromItsTop) {
    const struct {
        int inside;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } cases[] = {
        // It fits: all of it shows, its last row at the bottom.
        {3, {"fold", "inside 1", "inside 3"}, {"row 0"}},
        // Taller than the area: its own row at the top, the rest to scroll to.
        {8, {"fold", "inside 1", "inside 4"}, {"row 9", "inside 6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inside);
        auto w = offscreen(200, 100);
        w->frame(foldInScroll(false, c.inside));
        EXPECT_FALSE(seen(*w, "fold"));
        w->frame(foldInScroll(true, c.inside));
        for (const auto& text : c.shown) EXPECT_TRUE(seen(*w, text)) << text;
        for (const auto& text : c.hidden) EXPECT_FALSE(seen(*w, text)) << text;
        // The view stays where it was brought, and the wheel still moves it.
        w->frame(foldInScroll(true, c.inside));
        EXPECT_TRUE(seen(*w, "fold"));
        EXPECT_TRUE(w->input().wheel(50, 50, 10));
        w->frame(foldInScroll(true, c.inside));
        EXPECT_TRUE(seen(*w, "row 0"));
    }
}

TEST(PainterScroll, APartDrawnOpenFromTheStartLeavesTheViewAtTheTop) {
    auto w = offscreen(200, 100);
    w->frame(foldInScroll(true, 3));
    w->frame(foldInScroll(true, 3));
    EXPECT_TRUE(seen(*w, "row 0"));
    EXPECT_FALSE(seen(*w, "fold"));
}


// Ten rows of 20 points in a scroll area 100 points high, with a block that moves: under the rows, in a
// part of its own, or above them.
Node blockThatMoves(bool above) {
    Node block = VStack({Text("news").frame(Frame{.height = 20}), Text("news line").frame(Frame{.height = 20})})
                     .spacing(0)
                     .identity("news")
                     .revealWhenMoved();
    std::vector<Node> rows;
    if (above) rows.push_back(block);
    for (int i = 0; i < 10; ++i) rows.push_back(Text("row " + std::to_string(i)).frame(Frame{.height = 20}));
    if (!above) rows.push_back(VStack({Text("more").frame(Frame{.height = 20}), block}).spacing(0));
    return Scroll(VStack(std::move(rows)).spacing(0).alignment(Align::leading)).frame(Frame{.height = 100});
}

TEST(PainterScroll, ABlockThatMovesIsBroughtIntoViewWhereItLands) {
    auto w = offscreen(200, 100);
    // Drawn where it first stands, it takes no view of its own.
    w->frame(blockThatMoves(false));
    w->frame(blockThatMoves(false));
    EXPECT_TRUE(seen(*w, "row 0"));
    EXPECT_FALSE(seen(*w, "news"));
    // Scrolled to by hand, then moved to the top: the view follows it there.
    EXPECT_TRUE(w->input().wheel(50, 50, -100));
    w->frame(blockThatMoves(false));
    ASSERT_TRUE(seen(*w, "news"));
    w->frame(blockThatMoves(true));
    EXPECT_TRUE(seen(*w, "news"));
    EXPECT_TRUE(seen(*w, "news line"));
    // Staying put, it leaves the view to the wheel.
    EXPECT_TRUE(w->input().wheel(50, 50, -2));
    w->frame(blockThatMoves(true));
    EXPECT_FALSE(seen(*w, "news"));
}

// Texts the view cuts: any that shows only in part between the area's top (0) and its bottom.
std::vector<std::string> cutAt(const Window& w, float bottom) {
    std::vector<std::string> out;
    for (const auto& f : w.textFrames()) {
        const bool overlaps = f.frame.y < bottom - 0.5f && f.frame.y + f.frame.h > 0.5f;
        if (overlaps && !inside(f.frame, Rect{0, 0, 1000, bottom})) out.push_back(f.text);
    }
    return out;
}

// Rows of 30 points whose labels fill them, then a fold of `inside` such rows, in a scroll area 100 points
// high: no edge the area could stop at lies on a boundary unless the view was put there.
Node foldAfterTallRows(bool open, int inside) {
    auto row = [](const std::string& text) { return Text(text).frame(Frame{.height = 30}); };
    std::vector<Node> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(row("row " + std::to_string(i)));
    std::vector<Node> opened;
    for (int i = 1; open && i <= inside; ++i) opened.push_back(row("inside " + std::to_string(i)));
    rows.push_back(VStack({row("fold"), VStack(std::move(opened)).spacing(0)}).spacing(0).opens(open));
    return Scroll(VStack(std::move(rows)).spacing(0).alignment(Align::leading)).frame(Frame{.height = 100});
}

TEST(PainterScroll, APartOpenedAtTheEndIsBroughtToARowBoundaryAtBothEdges) {
    for (int inside : {1, 2}) {
        SCOPED_TRACE(inside);
        auto w = offscreen(200, 100);
        w->frame(foldAfterTallRows(false, inside));
        w->frame(foldAfterTallRows(true, inside));
        w->frame(foldAfterTallRows(true, inside));
        EXPECT_TRUE(seen(*w, "fold"));
        EXPECT_TRUE(seen(*w, "inside " + std::to_string(inside)));
        EXPECT_EQ(cutAt(*w, 100), std::vector<std::string>{});
        // The wheel takes the view back within the content.
        EXPECT_TRUE(w->input().wheel(50, 50, 1));
        w->frame(foldAfterTallRows(true, inside));
        EXPECT_FALSE(seen(*w, "row 0"));
    }
}

// Ten rows with a button each in a scroll area 100 points high, then a button under the area.
Node buttonRows(std::vector<std::string>& pressed) {
    std::vector<Node> rows;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "Button " + std::to_string(i);
        rows.push_back(HStack({Text("row " + std::to_string(i)), Spacer(), Button(name, [&pressed, name] { pressed.push_back(name); })})
                           .frame(Frame{.height = 30}));
    }
    return VStack({Scroll(VStack(std::move(rows)).spacing(4)).frame(Frame{.height = 100}),
                   Button("Below", [&pressed] { pressed.push_back("Below"); })})
        .spacing(0);
}

TEST(PainterKeys, TabAndShiftTabReachEveryControlAndBringItsRowIntoTheScrolledView) {
    std::vector<std::string> pressed;
    auto w = offscreen(200, 130);
    w->frame(buttonRows(pressed));
    Painter& in = w->input();
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back("Button " + std::to_string(i));
    expected.push_back("Below");
    const struct {
        Key key;
        std::vector<std::string> order;
    } cases[] = {{Key::tab, expected}, {Key::backTab, {expected.rbegin(), expected.rend()}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key == Key::tab ? "Tab" : "Shift-Tab");
        in.key(Key::escape);
        w->frame(buttonRows(pressed));
        for (const std::string& name : c.order) {
            in.key(c.key);
            w->frame(buttonRows(pressed));
            pressed.clear();
            in.key(Key::enter);
            w->runActions();
            EXPECT_EQ(pressed, std::vector<std::string>{name});
            // Its whole row shows, and nothing is cut at the area's edges.
            if (name == "Below") continue;
            const std::string row = "row " + name.substr(7);
            EXPECT_TRUE(seen(*w, row)) << row;
            EXPECT_TRUE(seen(*w, name)) << name;
            EXPECT_EQ(cutAt(*w, 100), std::vector<std::string>{}) << name;
        }
    }
}

// A clock the test moves: seconds.
struct Moved {
    double at = 100;
};

Node tipped() {
    return VStack({Button("First", [] {}).help("The first one"), Button("Second", [] {}).help("The second one")}).spacing(0);
}

TEST(PainterTips, ATipShowsOnlyOnceThePointerHasRestedOnItsControl) {
    Moved clock;
    auto opened = Window::open(WindowOptions{.width = 200, .height = 100, .scale = 2, .visible = false, .offscreen = true,
                                             .now = [&clock] { return clock.at; }});
    ASSERT_TRUE(opened.ok());
    Window& w = **opened;
    Painter& in = w.input();
    w.frame(tipped());
    const TextFrame* first = frameOf(w, "First");
    const TextFrame* second = frameOf(w, "Second");
    ASSERT_TRUE(first && second);
    const float x = first->frame.x + 2, y1 = first->frame.y + first->frame.h / 2, y2 = second->frame.y + second->frame.h / 2;

    // Moved onto it: nothing at once; after the delay, its tip.
    in.pointerMoved(x, y1);
    w.frame(tipped());
    EXPECT_FALSE(in.shownTip());
    ASSERT_TRUE(in.tipDue());
    clock.at = *in.tipDue();
    w.frame(tipped());
    EXPECT_EQ(in.shownTip(), std::optional<std::string>("The first one"));

    // A click hides it, and the still pointer shows no tip however long it rests, even over a control that a
    // redraw brought under it.
    in.buttonDown(x, y1);
    in.buttonUp(x, y1);
    w.frame(tipped());
    EXPECT_FALSE(in.shownTip());
    clock.at += 60;
    w.frame(VStack({Button("Second", [] {}).help("The second one")}));
    EXPECT_FALSE(in.shownTip());
    EXPECT_FALSE(in.tipDue());

    // Moved again: the delay starts over, on the control now under it.
    in.pointerMoved(x, y2);
    w.frame(tipped());
    EXPECT_FALSE(in.shownTip());
    clock.at += 0.2;
    w.frame(tipped());
    EXPECT_FALSE(in.shownTip());
    ASSERT_TRUE(in.tipDue());
    clock.at = *in.tipDue();
    w.frame(tipped());
    EXPECT_EQ(in.shownTip(), std::optional<std::string>("The second one"));

    // A redraw that puts another control under the resting pointer waits the delay for it.
    w.frame(VStack({Button("Second", [] {}).help("The second one"), Button("First", [] {}).help("The first one")}).spacing(0));
    EXPECT_FALSE(in.shownTip()) << "a control moved under the pointer";
}


// A footer under a button that may go: "Open" above, "Check" and "Quit" below it, as the panel's column
// has them; `log` records what was pressed.
Node footer(bool open, std::vector<std::string>& log, float above = 0) {
    std::vector<Node> rows;
    if (open) rows.push_back(Button("Open", [&log] { log.push_back("Open"); }).frame(Frame{.height = 30}));
    rows.push_back(Button("Check", [&log] { log.push_back("Check"); }).frame(Frame{.height = 30}));
    rows.push_back(Button("Quit", [&log] { log.push_back("Quit"); }).frame(Frame{.height = 30}));
    return VStack(std::move(rows)).spacing(0).padding(Insets{.top = above});
}

// The footer drawn on the test's clock, with the pointer moved onto "Check" at (`x`, `y`).
struct Footer {
    std::unique_ptr<Window> w;
    std::vector<std::string> log;
    float x = 0, y = 0;

    explicit Footer(Moved& clock) {
        auto opened = Window::open(WindowOptions{.width = 200, .height = 100, .scale = 2, .visible = false, .offscreen = true,
                                                 .now = [&clock] { return clock.at; }});
        if (!opened.ok()) return;
        w = std::move(opened).value();
        w->frame(footer(true, log));
        const TextFrame* check = frameOf(*w, "Check");
        if (!check) {
            w.reset();
            return;
        }
        x = check->frame.x + 2;
        y = check->frame.y + check->frame.h / 2;
        w->input().pointerMoved(x, y);
    }
};

TEST(PainterInput, APressLandsOnlyOnWhatStoodUnderThePointerWhenThePersonAimed) {
    const struct Case {
        const char* what;
        // Seconds from the redraw that slid "Quit" under the resting pointer to the press.
        double after;
        // Where the pointer moves between the redraw and the press (points down), if it moves.
        std::optional<float> nudge;
        std::vector<std::string> pressed;
        // The window system tells the pointer left as the window changed, and of no move when it is back.
        bool leftMeanwhile = false;
    } cases[] = {
        {"pressed at once", 0.05, std::nullopt, {}},
        {"pressed at once where the pointer had left from", 0.05, std::nullopt, {}, true},
        {"pressed just before half a second", 0.45, std::nullopt, {}},
        {"pressed once it has stood there a while", 0.6, std::nullopt, {"Quit"}},
        {"the pointer moved onto it", 0.05, 2.f, {"Quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Moved clock;
        Footer f(clock);
        ASSERT_TRUE(f.w);
        Window& w = *f.w;
        Painter& in = w.input();
        std::vector<std::string>& log = f.log;
        const float x = f.x, y = f.y;
        // Aimed at "Check"; then "Open" goes and "Quit" slides up under the pointer.
        w.frame(footer(true, log));
        clock.at += 2;
        if (c.leftMeanwhile) in.pointerLeft();
        w.frame(footer(false, log));
        const TextFrame* quit = frameOf(w, "Quit");
        ASSERT_TRUE(quit && quit->frame.y <= y && quit->frame.y + quit->frame.h >= y) << "Quit isn't under the pointer";
        clock.at += c.after;
        float py = y;
        if (c.nudge) {
            py += *c.nudge;
            in.pointerMoved(x, py);
        }
        in.buttonDown(x, py);
        in.buttonUp(x, py);
        w.runActions();
        EXPECT_EQ(log, c.pressed);
    }
}

TEST(PainterInput, AControlThatStaysUnderTheRestingPointerTakesItsPressAtOnce) {
    Moved clock;
    Footer f(clock);
    ASSERT_TRUE(f.w);
    Window& w = *f.w;
    Painter& in = w.input();
    std::vector<std::string>& log = f.log;
    const float x = f.x, y = f.y;
    // Redrawn, the same, again and again: the press goes through, and the next one as quickly.
    for (int i = 0; i < 3; ++i) w.frame(footer(true, log));
    for (int i = 0; i < 2; ++i) {
        in.buttonDown(x, y);
        in.buttonUp(x, y);
        w.runActions();
        w.frame(footer(true, log));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"Check", "Check"}));
    // Nudged a little by what changed above it (its row grew, a line rewrapped), it is still the control
    // the person aimed at.
    w.frame(footer(true, log, 4));
    in.buttonDown(x, y);
    in.buttonUp(x, y);
    w.runActions();
    EXPECT_EQ(log, (std::vector<std::string>{"Check", "Check", "Check"}));
}

// A control that its own press renames ("Details", then "Hide details") is still the control under the
// pointer: a quick second click is taken. Renamed by something else while the pointer rests on it, it
// waits as a control that slid there does: another may have taken its place in the tree.
TEST(PainterInput, AControlRenamedByItsOwnPressTakesAQuickSecondClick) {
    const struct Case {
        const char* what;
        bool pressedFirst;
        std::vector<std::string> pressed;
    } cases[] = {
        {"renamed by its own press", true, {"info", "info"}},
        {"renamed by something else", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Moved clock;
        auto opened = Window::open(WindowOptions{.width = 200, .height = 100, .scale = 2, .visible = false, .offscreen = true,
                                                 .now = [&clock] { return clock.at; }});
        ASSERT_TRUE(opened.ok());
        Window& w = **opened;
        Painter& in = w.input();
        bool open = false;
        std::vector<std::string> log;
        auto tree = [&] {
            return VStack({Button(Symbol("info.circle"), [&] { open = !open; log.push_back("info"); })
                               .accessibility(open ? "Hide details" : "Details")
                               .frame(Frame{.width = 30, .height = 30}),
                           Text(open ? "The technical text" : "")})
                .spacing(0)
                .alignment(Align::leading);
        };
        const float x = 15, y = 15;
        w.frame(tree());
        in.pointerMoved(x, y);
        w.frame(tree());
        clock.at += 2;
        if (c.pressedFirst) {
            in.buttonDown(x, y);
            in.buttonUp(x, y);
            w.runActions();
        } else {
            open = true;
        }
        w.frame(tree());
        clock.at += 0.1;
        in.buttonDown(x, y);
        in.buttonUp(x, y);
        w.runActions();
        EXPECT_EQ(log, c.pressed);
    }
}

}  // namespace
}  // namespace velto::ui::screen
