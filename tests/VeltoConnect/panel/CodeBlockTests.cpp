/*
 * Draws the pairing code block in a scene and checks its words, its look and what its copy button
 * does. The fixture puts a hand-moved clock and a clipboard of its own into the scene's
 * environment, so a press writes to that clipboard and the copied mark ends when a test moves the
 * clock, without real waiting. A rendered tree is a picture of one moment, so the tests render
 * again after a press or a clock step before they look.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/panel/CodeBlock.h"

namespace velto::connect {
namespace {

using platform::Duration;
using ui::Node;

// Member order matters: the clock is built on the loop, and the scene's function reads code
// through this. The environment holds plain pointers to clock and board, so a Code must stay where
// it was built.
struct Code {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    platform::Clipboard board;
    CodeToApprove code;
    ui::Scene scene{[this] { return ui::view(CodeBlock{code}); }};

    explicit Code(CodeToApprove c) : code(std::move(c)) {
        scene.environment().set(viewClock, static_cast<platform::Clock*>(&clock));
        scene.environment().set(viewBoard, &board);
    }
    // Sums up the first button of a fresh render as accessible label, shown words and symbol, such
    // as "Copied|Copied|checkmark". The last part reads doc.on.doc whenever no checkmark is found;
    // that symbol itself isn't looked for.
    std::string button() {
        Node tree = scene.render();
        const Node* b = ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::button; });
        EXPECT_NE(b, nullptr);
        return b ? *b->access.label + "|" + ui::textOf(*b) + "|" + (ui::findSymbol(*b, "checkmark") ? "checkmark" : "doc.on.doc")
                 : "";
    }
};

TEST(CodeBlock, ShowsWhatItIsGiven) {
    struct Case {
        const char* what;
        CodeToApprove code;
        std::vector<std::string> texts;
    } cases[] = {
        {"no code, even with expiry words", {std::nullopt, "Expires in 5m"}, {"Getting a new code"}},
        {"a code without expiry", {"482913", std::nullopt},
         {"482913", "Copy", "Approve this code in Velto on a computer you already trust."}},
        {"a code with expiry", {"482913", "Expires in 2m"},
         {"482913", "Copy", "Approve this code in Velto on a computer you already trust.", "Expires in 2m"}},
    };
    for (auto& c : cases) {
        Code f(c.code);
        Node tree = f.scene.render();
        EXPECT_EQ(ui::texts(tree), c.texts) << c.what << "\n" << ui::dump(tree);
        // Spinner and code exclude each other: progress is expected exactly when the case holds no
        // code.
        EXPECT_EQ(ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::progress; }) != nullptr, !c.code.code) << c.what;
    }
}

TEST(CodeBlock, ALongCodeStaysOnOneLineAndShrinks) {
    Code f({"ABCD-EFGH-IJKL-MNOP-QRST", std::nullopt});
    Node tree = f.scene.render();
    const Node* code = ui::findText(tree, "ABCD-EFGH-IJKL-MNOP-QRST");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->look.lineLimit, 1);
    EXPECT_EQ(code->look.minimumScale, 0.5f);
    EXPECT_TRUE(code->look.selectable);
    EXPECT_TRUE(code->look.font->monospacedDigits);
}

TEST(CodeBlock, CopyingSaysCopiedForOneAndAHalfSecondsAfterTheFirstPress) {
    Code f({"482913", "Expires in 2m"});
    f.board.setText("something else");
    EXPECT_EQ(f.button(), "Copy pairing code|Copy|doc.on.doc");
    ASSERT_TRUE(ui::press(f.scene.render(), "Copy pairing code"));
    EXPECT_EQ(f.board.text(), "482913");
    EXPECT_EQ(f.button(), "Copied|Copied|checkmark");
    f.clock.advance(Duration(1));
    ASSERT_TRUE(ui::press(f.scene.render(), "Copied"));
    f.clock.advance(Duration(0.49));
    EXPECT_EQ(f.button(), "Copied|Copied|checkmark");
    f.clock.advance(Duration(0.01));
    EXPECT_EQ(f.button(), "Copy pairing code|Copy|doc.on.doc");
    f.clock.advance(Duration(2));
    EXPECT_EQ(f.button(), "Copy pairing code|Copy|doc.on.doc");
}

// Without a clipboard program the code stays inside this application: the copy says so while it is marked.
TEST(CodeBlock, ACopyOtherProgramsCantPasteSaysSo) {
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "a board that reaches the desktop" : "a board inside this process");
        Code f({"482913", "Expires in 2m"});
        platform::Clipboard handed("/bin/true", {}, {});
        // Replaces the fixture's board, which the first pass keeps. Only the board differs between
        // the passes, so the extra words must depend on it.
        if (desktop) f.scene.environment().set(viewBoard, &handed);
        ASSERT_TRUE(ui::press(f.scene.render(), "Copy pairing code"));
        EXPECT_EQ(ui::hasText(f.scene.render(), std::string(insideOnlyWords)), !desktop);
        f.clock.advance(CopiedMark::shownFor);
        EXPECT_FALSE(ui::hasText(f.scene.render(), std::string(insideOnlyWords)));
        handed.settle();
    }
}

}  // namespace
}  // namespace velto::connect
