/*
 * Checks the removal of Markdown image marks with local targets, first from plain text, then from
 * reply blocks and from a value split into frozen and live blocks. Marks with web or data targets
 * stay. A last test covers the facts that folding takes from a message and its run card.
 */
#include <gtest/gtest.h>

#include "VeltoKit/feeds/PictureMarks.h"
#include "VeltoKit/feeds/RunCardFold.h"

namespace velto::kit {
namespace {

// Text that loses no mark comes back unchanged, outer spaces included. Once a mark goes, the lines
// are trimmed as well, so "  before ![a](x.png) after  " becomes "before  after", with both inner
// spaces kept.
TEST(PictureMarks, TextTable) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Matching works on whole user-perceived characters. U+0301 joins the character before it and
    // U+0600 the one after it, so a bracket, bang or parenthesis joined this way no longer counts
    // as part of a mark. In the nested case the outer mark has a web target and stays, while the
    // local one inside its alt text goes.
    const std::vector<Case> cases = {
        {"no mark, unchanged", "  plain  text \n", "  plain  text \n"},
        {"local mark on its own line", "Top\n![a](shot.png)\nBottom", "Top\n\nBottom"},
        {"text around the mark stays trimmed", "  before ![a](x.png) after  ", "before  after"},
        {"web marks stay", " ![a](HTTPS://x.test/a.png) ![b](//h/p) ![c](data:image/png;base64,AA) ",
         " ![a](HTTPS://x.test/a.png) ![b](//h/p) ![c](data:image/png;base64,AA) "},
        {"empty target stays", "x ![a]() y", "x ![a]() y"},
        {"spaces-only target stays", "x ![a](  ) y", "x ![a](  ) y"},
        {"nested brackets and parentheses", "a ![x [y] z](f(1).png) b", "a  b"},
        {"unbalanced target to line end", "a ![x](f(1.png\nb", "a ![x](f(1.png\nb"},
        {"line break inside alt text", "a ![x\n](f.png) b", "a ![x\n](f.png) b"},
        {"space before the parenthesis", "a ![x] (f.png)", "a ![x] (f.png)"},
        {"every line trimmed once a mark goes", "\n\n  one\n\ttwo ![p](p.png)\n\n", "one\ntwo"},
        {"CR LF is no line break", "  a\r\n  ![p](p.png)  ", "a"},
        {"a kept mark's inside is looked at again", "![![in](in.png)](https://w)", "![](https://w)"},
        {"target with a title", "![a](a.png \"Title\")", ""},
        {"combining mark on the bracket", "![a]\u0301(a.png)", "![a]\u0301(a.png)"},
        {"a prepended letter joins the bang", "\u0600![a](a.png) b", "\u0600![a](a.png) b"},
        {"combining mark on the closing parenthesis", "![a](a.png)\u0301 b", "![a](a.png)\u0301 b"},
        {"marks between other letters", "\u00e9 ![a](a.png) \u00fc", "\u00e9  \u00fc"},
        {"combining mark after CR LF", "x\r\n\u0301![a](a.png)\r\ny", "x\r\n\u0301\r\ny"},
        {"line feeds beside a prepending and a combining mark", "\u0600\n  b ![p](p.png)\n\u0301 c", "\u0600\nb\n\u0301 c"},
        {"marks beside combining marks", "![a\u0301](a.png)\n\u00e9 ![b](b.png)\u0301(c.png)", "\u00e9 ![b](b.png)\u0301(c.png)"},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureMarks::removing(c.in), c.out) << c.name;
}

TEST(PictureMarks, BlocksAndSources) {
    std::vector<ReplyBlock> blocks = {
        ReplyBlock::text("![a](a.png)"),
        ReplyBlock::heading("Title ![a](a.png)"),
        ReplyBlock::code("![a](a.png)"),
        ReplyBlock::list(true, 3, {"![a](a.png)", "keep"}),
        ReplyBlock::list(false, 1, {"![a](a.png)"}),
        ReplyBlock::table({"![h](h.png)"}, {{"![c](c.png)", "x"}}),
        ReplyBlock::quote("![q](q.png)"),
    };
    // Text, quotes and lists left empty disappear, but table cells stay as empty strings so that
    // the columns keep their places. Code is not touched, and the numbered list still starts at 3
    // although its first item went.
    const std::vector<ReplyBlock> expected = {
        ReplyBlock::heading("Title"),
        ReplyBlock::code("![a](a.png)"),
        ReplyBlock::list(true, 3, {"keep"}),
        ReplyBlock::table({""}, {{"", "x"}}),
    };
    EXPECT_EQ(PictureMarks::removing(blocks), expected);

    // The first three blocks are frozen and the other four live. Removal keeps that split: the
    // text block drops out of the frozen part, leaving heading and code, and the live part shrinks
    // to one list and the table.
    ReplyBlocks value(blocks, 3, 42);
    ReplyBlocks removed = removingPictureMarks(value);
    EXPECT_NE(removed.source, 42);
    EXPECT_EQ(removed.frozen.toVector(), (std::vector<ReplyBlock>{ReplyBlock::heading("Title"), ReplyBlock::code("![a](a.png)")}));
    EXPECT_EQ(removed.live.size(), 2u);
}

// 1 << 19 openers of two bytes make 1,048,576 bytes with no closing bracket. Searching to the end
// of the line again from each opener would be quadratic; no time is measured, so that would show
// only as a very slow run.
TEST(PictureMarks, AMegabyteLineOfOpenersIsOnePass) {
    std::string line;
    for (int i = 0; i < (1 << 19); ++i) line += "![";
    EXPECT_EQ(PictureMarks::removing(line), line);
    std::string marks;
    for (int i = 0; i < 50000; ++i) marks += "![a](a.png)";
    EXPECT_EQ(PictureMarks::removing(marks), "");
}

// A card's messageId counts as a reply only when the card's chatId equals the message's own. The
// routine name is taken even when the reply is not.
TEST(RunCardFold, FactsOfAMessage) {
    Message m;
    m.id = "m";
    m.chatId = "c";
    m.sender = "routine";
    EXPECT_FALSE(RunCardFold::Facts(m).cardReply);
    m.card = RunCard{};
    m.card->routine = "daily";
    m.card->messageId = "out";
    EXPECT_FALSE(RunCardFold::Facts(m).cardReply);  // a card of no chat answers nothing here
    EXPECT_EQ(RunCardFold::Facts(m).cardRoutine, "daily");
    m.card->chatId = "c";
    EXPECT_EQ(RunCardFold::Facts(m).cardReply, "out");
    m.card->chatId = "other";
    EXPECT_FALSE(RunCardFold::Facts(m).cardReply);
}

}  // namespace
}  // namespace velto::kit
