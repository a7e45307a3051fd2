#include "Platform/workspace/Clipboard.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

TEST(Clipboard, InProcessBoardKeepsTheLastText) {
    Clipboard board;
    EXPECT_FALSE(board.text());
    board.setText("first");
    board.setText("second ✓");
    EXPECT_EQ(board.text(), "second ✓");
}

TEST(Clipboard, HandsTheTextToTheSessionsProgram) {
    test::TempDir dir;
    dir.write("bin/xclip", "#!/bin/sh\necho \"$@\" > \"$OUT.args\"\ncat > \"$OUT\"\n", true);
    dir.write("bin/wl-copy", "#!/bin/sh\necho wayland > \"$OUT.args\"\ncat > \"$OUT\"\n", true);
    Environment env{{"PATH", "relative:" + (dir / "bin").string() + ":/usr/bin:/bin"}, {"DISPLAY", ":9"}, {"OUT", (dir / "out").string()}};

    auto x = Clipboard::forSession(env);
    ASSERT_TRUE(x);
    x->setText("copied text\nline two");
    EXPECT_EQ(dir.read("out"), "copied text\nline two");
    EXPECT_EQ(dir.read("out.args"), "-selection clipboard -in\n");
    EXPECT_EQ(x->text(), "copied text\nline two");

    env["WAYLAND_DISPLAY"] = "wayland-0";
    Clipboard::forSession(env)->setText("w");
    EXPECT_EQ(dir.read("out.args"), "wayland\n");

    // No session, or no program: nothing to hand to.
    EXPECT_FALSE(Clipboard::forSession({{"PATH", (dir / "bin").string()}}));
    EXPECT_FALSE(Clipboard::forSession({{"PATH", "/nonexistent"}, {"DISPLAY", ":9"}}));
}

TEST(Clipboard, AProgramThatFailsStillLeavesTheTextOnTheBoard) {
    test::TempDir dir;
    auto broken = dir.write("bin/xclip", "#!/bin/sh\nexit 3\n", true);
    Clipboard board(broken, {}, {});
    board.setText(std::string(1 << 20, 'x'));
    EXPECT_EQ(board.text()->size(), 1u << 20);
}

}  // namespace
}  // namespace velto::platform
