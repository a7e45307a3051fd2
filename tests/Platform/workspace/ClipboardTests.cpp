#include "Platform/workspace/Clipboard.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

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
    x->settle();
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
    board.settle();
    EXPECT_EQ(board.text()->size(), 1u << 20);
}

// The caller never waits for the program: one that won't read until the caller has gone on still gets
// the whole text, and the last of several texts given quickly is the one it ends with.
TEST(Clipboard, SettingTextNeverWaitsForTheProgram) {
    test::TempDir dir;
    auto slow = dir.write("bin/xclip",
                          "#!/bin/sh\nwhile [ ! -e \"$GO\" ]; do sleep 0.01; done\ncat > \"$OUT.tmp\"\n"
                          "mv \"$OUT.tmp\" \"$OUT\"\n",
                          true);
    Clipboard board(slow, {}, {{"GO", (dir / "go").string()}, {"OUT", (dir / "out").string()}},
                    std::chrono::seconds(60));
    const std::string big(4 << 20, 'x');
    board.setText("first");
    board.setText(big);
    EXPECT_EQ(board.text(), big);
    dir.write("go", "");
    board.settle();
    EXPECT_EQ(dir.read("out"), big);
}

// A program that takes nothing and never ends is stopped at the limit; the board keeps the text.
TEST(Clipboard, AProgramThatNeverReadsIsStoppedAtTheLimit) {
    test::TempDir dir;
    auto stuck = dir.write("bin/xclip", "#!/bin/sh\necho $$ > \"$PIDFILE\"\nexec sleep 600\n", true);
    Clipboard board(stuck, {}, {{"PIDFILE", (dir / "pid").string()}}, std::chrono::milliseconds(200));
    board.setText(std::string(4 << 20, 'y'));
    board.settle();
    EXPECT_EQ(board.text()->size(), 4u << 20);
    const pid_t pid = std::stoi(dir.read("pid"));
    EXPECT_NE(::kill(pid, 0), 0);  // gone
}

}  // namespace
}  // namespace velto::platform
