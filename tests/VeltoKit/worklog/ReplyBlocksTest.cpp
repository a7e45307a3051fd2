/*
 * Feeds Markdown to MarkdownReader whole, byte by byte and in other pieces, and checks that the
 * same blocks come out. Text goes in through append; blocks that can't change any more are frozen,
 * while the open block and the half line after the last line feed stay live. A snapshot hands out
 * both as ReplyBlocks and shares bytes with the reader, so much of the code checks that growth,
 * copies and threads leave earlier snapshots as they were. Frozen blocks, source numbers and the
 * plain-text functions are checked on their own.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/ReplyBlocks.h"

namespace {

using velto::kit::FrozenBlocks;
using velto::kit::MarkdownReader;
using velto::kit::ReplyBlock;
using velto::kit::ReplyBlocks;
using B = ReplyBlock;

// Writes blocks as one line, so that a failed comparison can be read. A bullet list of a and b
// gives "ul1[a|b|] ", and a table with the header a and one row holding 1 gives "table[a|/1|] ".
std::string describe(const std::vector<ReplyBlock>& blocks) {
    std::string out;
    for (const auto& b : blocks) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The choice has to be made at compile time: headers, rows and items exist on one
                // block type each, and the branches not taken are never compiled for the others.
                if constexpr (std::is_same_v<T, B::Table>) {
                    out += "table[";
                    // The bar ends a cell instead of separating two, so empty cells and their
                    // number stay visible.
                    for (auto& h : v.headers) out.append(std::string_view(h)) += "|";
                    for (auto& r : v.rows) {
                        out += "/";
                        for (auto& c : r) out.append(std::string_view(c)) += "|";
                    }
                    out += "]";
                } else if constexpr (std::is_same_v<T, B::List>) {
                    out += std::string(v.ordered ? "ol" : "ul") + std::to_string(v.start) + "[";
                    for (auto& i : v.items) out.append(std::string_view(i)) += "|";
                    out += "]";
                } else {
                    // The four types left over all carry a text, so one branch serves them. What
                    // is none of the first three is a quote; a new block type with a text would be
                    // written as a quote too.
                    out += std::string(std::is_same_v<T, B::Text>      ? "text"
                                       : std::is_same_v<T, B::Heading> ? "heading"
                                       : std::is_same_v<T, B::Code>    ? "code"
                                                                       : "quote") +
                           "(" + v.text + ")";
                }
            },
            b.value());
        out += " ";
    }
    return out;
}

// A text, the blocks it has to read as, and what plainReply makes of it.
struct Row {
    std::string text;
    std::vector<ReplyBlock> blocks;
    std::string plain;
};

const std::vector<Row>& rows() {
    // Built once on first use and handed out by reference. Some rules to know: a list counts on
    // from its first number, so 3. and 9. show as 3. and 4.; a number too big for int64, or in
    // other digits than ASCII, still makes an item but starts at 1; a separator row is dropped
    // wherever it stands below the header. A code block that is still open keeps its last line
    // feed, and a closed one loses it.
    static const std::vector<Row> table = {
        {"", {}, ""},
        {"# Title\nSome *bold* text\n- a\n- b\n",
         {B::heading("Title"), B::text("Some *bold* text"), B::list(false, 1, {"a", "b"})},
         "Title\n\nSome bold text\n\n\u2022 a\n\u2022 b"},
        {"| a | b |\n|---|:---:|\n| 1 | 2 |", {B::table({"a", "b"}, {{"1", "2"}})}, "a\tb\n1\t2"},
        {"| a | b |\n| 1 | 2 |\n", {B::table({"a", "b"}, {{"1", "2"}})}, "a\tb\n1\t2"},
        {"| a |\n| 1 |\n| :--: |\n| 2 | 3\n", {B::table({"a"}, {{"1"}, {"2", "3"}})}, "a\n1\n2\t3"},
        {"#tag\n####### word\n", {B::text("#tag\n####### word")}, "#tag\n####### word"},
        {"##  Two", {B::heading(" Two")}, " Two"},
        {"-item\n---\n**bold** start\n- ", {B::text("-item\n---\n**bold** start\n-")}, "-item\n---\nbold start\n-"},
        {"- ", {B::text("-")}, "-"},
        {"~~~\nx\n", {B::text("~~~\nx")}, "~~~\nx"},
        {"Title\n=====\n", {B::text("Title\n=====")}, "Title\n====="},
        {"3. x\n9. y\n", {B::list(true, 3, {"x", "y"})}, "3. x\n4. y"},
        {"1. z\n1) a", {B::list(true, 1, {"z", "a"})}, "1. z\n2. a"},
        {"- a\n1. b\n", {B::list(false, 1, {"a"}), B::list(true, 1, {"b"})}, "\u2022 a\n\n1. b"},
        {"- a\n\n- b\n", {B::list(false, 1, {"a", "b"})}, "\u2022 a\n\u2022 b"},
        {"- a\n  more\n", {B::list(false, 1, {"a more"})}, "\u2022 a more"},
        {"* a\nnext\n", {B::list(false, 1, {"a"}), B::text("next")}, "\u2022 a\n\nnext"},
        {"\u2022 dot\n", {B::list(false, 1, {"dot"})}, "\u2022 dot"},
        {"> a\n> b\n", {B::quote("a\nb")}, "a\nb"},
        {">", {B::quote("")}, ""},
        {"```swift\n# h\n| t |\n- l\n```\n", {B::code("# h\n| t |\n- l")}, "# h\n| t |\n- l"},
        {"```\nx\n", {B::code("x\n")}, "x\n"},
        {"```\nx", {B::code("x")}, "x"},
        {"a\n  b\n\n\n  c  \n", {B::text("a\n  b"), B::text("c")}, "a\n  b\n\nc"},
        {"a\r\nb\r\n", {B::text("a\r\nb")}, "a\r\nb"},
        {"# T\r\n", {B::heading("T\r")}, "T\r"},
        {"9223372036854775807. a\n1. b\n", {B::list(true, INT64_MAX, {"a", "b"})},
         "9223372036854775807. a\n9223372036854775808. b"},
        {"123456789012345678901234567890. x\n", {B::list(true, 1, {"x"})}, "1. x"},
        {"\u0663. arabic three\n", {B::list(true, 1, {"arabic three"})}, "1. arabic three"},
        {"para\n| t |\n> q\n# h\n", {B::text("para"), B::table({"t"}, {}), B::quote("q"), B::heading("h")}, "para\n\nt\n\nq\n\nh"},
        // Runs of blank lines: code keeps them, elsewhere they only close what is open.
        {"```\na\n\n\n\nb\n```\n", {B::code("a\n\n\n\nb")}, "a\n\n\n\nb"},
        {"- a\n\n\n\n  more\n\n\n- b\n", {B::list(false, 1, {"a more", "b"})}, "\u2022 a more\n\u2022 b"},
        {"para\n\n\n\n> q\n\n\n| a |\n\n\n\nend", {B::text("para"), B::quote("q"), B::table({"a"}, {}), B::text("end")},
         "para\n\nq\n\na\n\nend"},
        // Empty cells stay but for those before the first bar and after the last.
        {"||a||\n|| 1 |   |\n| :-: ||\n|\n", {B::table({"", "a", ""}, {{"", "1", ""}, {":-:", ""}, {}})}, "\ta\t\n\t1\t\n:-:\t\n"},
        // Cells lose Unicode's blanks at their ends too; only the marked cells and items lose marks.
        {"|\u3000a\u00a0| \t\u00e9 |\u00a0 |x\u3000 y|\n| *b* | c | `d` |\n- *e*\n- f\n",
         {B::table({"a", "\u00e9", "", "x\u3000 y"}, {{"*b*", "c", "`d`"}}), B::list(false, 1, {"*e*", "f"})},
         "a\t\u00e9\t\tx\u3000 y\nb\tc\td\n\n\u2022 e\n\u2022 f"},
        // A paragraph loses all white space at its ends, not only blanks.
        {"\v para \f\r\n", {B::text("para")}, "para"},
    };
    return table;
}

// Words with two- and three-byte characters, so that pieces of one or three bytes cut them.
std::string longWords(std::size_t size) {
    // One round adds 18 bytes, so the result is the first multiple of 18 that reaches the size:
    // 1000 gives 1008. It ends in a blank, which matters where a text stops right after it.
    std::string out;
    while (out.size() < size) out += "word \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC ";
    return out;
}

// Appends the text cut at the given byte offsets, which have to rise and lie within the text. What
// follows the last cut is appended at the end, so no cuts at all means one single piece.
std::vector<ReplyBlock> fedInPieces(const std::string& text, const std::vector<std::size_t>& cuts) {
    MarkdownReader r;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        r.append(std::string_view(text).substr(from, cut - from));
        from = cut;
    }
    r.append(std::string_view(text).substr(from));
    return r.blocks();
}

TEST(MarkdownReader, EdgeTableWholeByteByByteAndInRandomPieces) {
    // A fixed seed gives the same cuts on every run, since the standard lays down the numbers of
    // this generator; a failure can be repeated.
    std::mt19937 random(39);
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.text);
        const auto whole = velto::kit::replyBlocks(row.text);
        // Compared as words first for a readable message, then as values, which also covers
        // whatever describe might leave out.
        EXPECT_EQ(describe(whole), describe(row.blocks));
        EXPECT_EQ(whole, row.blocks);
        EXPECT_EQ(velto::kit::plainReply(row.text), row.plain);

        std::vector<std::size_t> bytes;
        // Starting at 1 avoids an empty first piece. For the text "abc" the cuts are 1 and 2, and
        // for the empty text there are none.
        for (std::size_t i = 1; i < row.text.size(); ++i) bytes.push_back(i);
        EXPECT_EQ(describe(fedInPieces(row.text, bytes)), describe(row.blocks));
        for (int round = 0; round < 5; ++round) {
            std::vector<std::size_t> cuts;
            // Each offset is taken with a chance of one in three, so pieces run to about three
            // bytes and often split a code point or a marker.
            for (std::size_t i = 1; i < row.text.size(); ++i)
                if (random() % 3 == 0) cuts.push_back(i);
            EXPECT_EQ(describe(fedInPieces(row.text, cuts)), describe(row.blocks));
        }
    }
}

// Open tables and lists share their settled rows with snapshots, an open code block its bytes, and a half
// line its heading, item or cells: after every piece a snapshot must read as the text so far read afresh
// (and, outside code, as the same text with its half line ended), compare with the last one as its
// contents do, and a copied reader must go on by itself.
TEST(MarkdownReader, OpenBlocksSnapshotAsTheTextReadAfresh) {
    // Each case has a text to feed in pieces and a different ending for the copied reader. In the
    // byte literals a string is closed and opened again before letters such as a, b or c, because
    // a hex escape would swallow them as further digits.
    const struct {
        const char* what;
        std::string text;
        std::string copyGoesOn;
    } cases[] = {
        {"a table growing past several segments", [] {
             // The separator row under the header is no row of the table, so sixty rows are left
             // to settle.
             std::string t = "| n | v |\n|---|:-:|\n";
             for (int i = 0; i < 60; ++i) t += "| " + std::to_string(i) + " | x |\n";
             return t;
         }(), "| other | y |\n"},
        {"a list whose items go on over lines", [] {
             std::string t;
             // Each item takes two lines, so an item stays open after its first line feed and
             // grows once more before it settles.
             for (int i = 0; i < 40; ++i) t += "- item " + std::to_string(i) + "\n  more " + std::to_string(i) + "\n";
             return t;
         }(), "  tail of the copy\n- new\n"},
        {"lists that switch kind and a table that ends them",
         "1. a\n2. b\n\n3. c\n- d\n  e\n* f\n| h |\n| r1 |\n|---|\n| r2 |\ntext\n- g\n", "1. n\n"},
        {"a half row and a half item", "| a | b |\n| 1 | 2", " |\n- x"},
        {"a code block growing past its first bytes", [] {
             std::string t = "```\n";
             for (int i = 0; i < 200; ++i) t += "let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
             return t;
         }(), "more\n```\nafter\n"},
        {"code blocks with blank lines, half fences and fences after blanks",
         "text\n```py\n\n  a\n\n``\n`` x\n  ```  \n```\n\xC3\xA9\n  ``` x\nafter\n```\nopen", "\n```\n"},
        {"one long paragraph line", std::string(3000, 'a') + " b  ", "c\n"},
        {"paragraph lines with white space, a cut code point and bytes that don't read",
         "  \xE3\x80\x80 \x0b\n\r\n \xE3\x80\x80" "a \xC3\xA9 \xE2\x80\xA8\n\x80" "b\xE3\x80\n 1 c \xE3\x80\x80\n#x\n-y\n1.2 \xC2\x85",
         " d\n- n\n"},
        {"paragraph half lines that turn into other blocks", "p\n- i\nq\n  c\nr\n> s\nt\n| u |\nv\n# w\nx\n```\ny\n```\nz\n\n",
         "- end\n"},
        {"a quote with a long line", "> a\n>  b  \n> " + std::string(2000, 'q') + "  ", "x\n"},
        {"a quote of several lines, an empty one and a lazy line after it", "> a\n>   b  \n>\n  >c\n> d\nlazy line\n> e\n",
         "> f\n"},
        {"quote lines with Unicode blanks, cut code points and bytes that don't read",
         ">\xE3\x80\x80x\xE3\x80\x80\n> \xE6\x97\xA5\xE6\x9C\xAC \xE3\x80\x80\n>\xE3\x80\x80\n> \xC2\xA0" "a\xC2\xA0\n> \x80 \n"
         ">\xE3\x80\n>\xE2\x80\xA8 \n> \xE3\x80\x80\xE3\x80\x80\xE3\x80\x80y\xE3\x80\x80\xE3\x80\x80",
         "\xE3\x80\x80\n"},
        {"quote half lines that turn into other blocks",
         "> a\n  > b\nc\n> d\n- e\n> f\n| g |\n> h\n# i\n> j\n```\n> k\n```\n> l\n\n> ", "m\n"},
        {"long runs of blanks, digits and hashes in half lines", [] {
             // Each of these lines has a long run before the byte that decides what it is: a word
             // after 300 blanks, a dot after forty zeros and a 7, nothing at all after 200 digits.
             // The reader can't settle the half line while the run lasts.
             std::string t = "p\n" + std::string(300, ' ') + "x\n" + std::string(200, '\t') + "\n";
             t += std::string(40, '0') + "7. forty zeros\n" + std::string(30, '9') + ") too big\n";
             t += "\xD9\xA3\xD9\xA4. arabic\n" + std::string(200, '8') + "\n" + std::string(20, '#') + " many\n";
             t += "###### six\n####### seven\n" + std::string(200, '#') + "\n- " + std::string(100, ' ') + "item\n";
             t += "12." + std::string(100, ' ') + "x\nword" + std::string(300, ' ') + "\n>" + std::string(100, ' ') + "q\n";
             return t;
         }(), std::string(100, '5') + ". n\n"},
        {"a code block whose half line is a long run of blanks before its fence",
         "```\na\n" + std::string(300, ' ') + "```  \nafter\n" + std::string(200, ' ') + "```", "\nin code\n"},
        {"a long heading half line", "intro\n## " + longWords(1000) + "\xE3\x80\x80 ", "tail\n"},
        {"a long bullet item half line after items", "- a\n- b\n  more\n- " + longWords(1000) + "  ", "x\n  next\n"},
        {"a long numbered item and a long half line going on with it",
         "1. first\n2. " + longWords(600) + "\n   " + longWords(600) + "\xE3\x80\x80", " on\n3. x\n"},
        {"a long table row half line of many cells, some empty", [] {
             // Closed cells, an empty one and a blank one come first, then sixty short cells, and
             // at the end a long one with no bar after it, all within a single half line.
             std::string t = "| h | i |\n|---|:-:|\n|" + longWords(300) + "||  |";
             for (int i = 0; i < 60; ++i) t += " c" + std::to_string(i) + " \xC3\xA9 |";
             return t + longWords(600) + "\xC2\xA0 ";
         }(), "|\n| r |\n"},
        {"a long header half line, then separator half rows and a last cell that is none",
         "| " + longWords(600) + " | b\n|" + std::string(300, '-') + "|:" + std::string(300, '-') + ": |-:-| ::|" +
             std::string(100, '-') + " ",
         "|\n| r | s |\n"},
        {"list item half lines with blanks and code points that pieces cut",
         "- a\n  b\xE3\x80\x80" "c\xE3\x80\x80\n \xE3\x80\x80" "d\xC2\xA0\n- \xE6\x97\xA5\xE3\x80\x80\n  e\xE3\x80\x80",
         "\xE3\x80\x80" "f\n"},
        {"heading, item and row half lines that turn into other blocks",
         std::string(10, '#') + " many\n## \n# x\n-\n- \n|\n1.\n1. \n- a\n  1. b\n  # c\n- d\n  | e |\n- f\n  > g\n"
         "- h\n  - i\n\xE3\x80\x80j\n\n  k\n- l\n \xE3\x80\x80m\n  \n",
         "  n\n"},
    };
    for (const auto& c : cases) {
        // One byte at a time shows every state a line goes through, three bytes cut code points at
        // changing places, and forty often carry whole lines in one append.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
            const std::string at = std::string(c.what) + ", pieces of " + std::to_string(piece);
            MarkdownReader r;
            // The first comparison is made with a snapshot of a reader that has read nothing.
            ReplyBlocks last = r.snapshot();
            std::string lastLive;
            for (std::size_t from = 0; from < c.text.size(); from += piece) {
                r.append(std::string_view(c.text).substr(from, piece));
                const std::string sofar = c.text.substr(0, std::min(c.text.size(), from + piece));
                const ReplyBlocks shot = r.snapshot();
                // The reference is a new reader given the whole text so far in one go. It is an
                // ASSERT because one wrong state would make the pieces after it fail as well.
                ASSERT_EQ(describe(shot.blocks()), describe(MarkdownReader(sofar).blocks())) << at << " at " << sofar.size();
                // Outside code, the half line reads as it will once its line feed comes (pieces of three
                // bytes cut code points enough).
                if (piece > 1 && c.text.find("```") == std::string::npos)
                    ASSERT_EQ(describe(shot.blocks()), describe(MarkdownReader(sofar + "\n").blocks())) << at << " at " << sofar.size();
                const std::string live = describe(shot.live);
                // Equality has to go both ways: snapshots differ when the live blocks read
                // differently or more blocks are frozen, and are equal when neither happened, as
                // after a piece that changes nothing visible. Both come from the same reader and
                // so have the same source.
                EXPECT_EQ(shot == last, live == lastLive && shot.finished() == last.finished()) << at << " at " << sofar.size();
                last = shot;
                lastLive = live;
            }
            // Taken in the middle of a half line. From here both readers get different text, and
            // each must read as if it had been alone; a write into bytes they share would show in
            // the other one.
            MarkdownReader copy = r;
            copy.append(c.copyGoesOn);
            // The first line feed ends the half line and the second closes an open paragraph,
            // while an open code block takes all of it in as code.
            r.append("\n\nend\n");
            EXPECT_EQ(describe(copy.blocks()), describe(MarkdownReader(c.text + c.copyGoesOn).blocks())) << at;
            EXPECT_EQ(describe(r.blocks()), describe(MarkdownReader(c.text + "\n\nend\n").blocks())) << at;
            // The last snapshot was taken before both readers went on and still has to read as the
            // text did then.
            EXPECT_EQ(describe(last.blocks()), describe(MarkdownReader(c.text).blocks())) << at;
        }
    }
}

TEST(MarkdownReader, AnOpenParagraphIsTrimmedAsAWholeTextAndSharedBySnapshots) {
    // Unicode white space, line breaks that are not blanks, and bytes that don't read stop the trim.
    for (const std::string text : {"\xE3\x80\x80\n\x0b\r\n a b \xE2\x80\xA8", "a\xE3\x80", " \x80 ", "\x0c\n\x0c", "x \xC2"}) {
        // The paragraph's ends are held to trimWhitespace as the measure, so reader and platform
        // have to agree on what white space is, also next to broken bytes.
        const auto blocks = velto::kit::replyBlocks(text);
        const std::string_view want = velto::platform::trimWhitespace(text);
        // When the trim leaves nothing there is no block, rather than an empty paragraph.
        if (want.empty()) {
            EXPECT_TRUE(blocks.empty()) << text;
        } else {
            ASSERT_EQ(blocks.size(), 1u) << text;
            EXPECT_EQ(blocks[0].as<B::Text>()->text.view(), want) << text;
        }
    }
    MarkdownReader r;
    // The heading is settled by its line feed, so the live part is one paragraph, whose two
    // leading blanks are already cut off.
    r.append("# h\n  a long");
    const ReplyBlocks first = r.snapshot();
    r.append(" line\nand more");
    const ReplyBlocks second = r.snapshot();
    ASSERT_EQ(first.live.size(), 1u);
    ASSERT_EQ(second.live.size(), 1u);
    EXPECT_EQ(first.live[0].as<B::Text>()->text.view(), "a long");
    EXPECT_EQ(second.live[0].as<B::Text>()->text.view(), "a long line\nand more");
    // The same address means that the paragraph grew behind the six bytes the first snapshot
    // reads. They were neither moved nor changed, and the first view keeps its own length.
    EXPECT_EQ(first.live[0].as<B::Text>()->text.view().data(), second.live[0].as<B::Text>()->text.view().data());
}

// What a snapshot reads of the half line (a heading, an item, a row's cells) shares the reader's bytes: two
// snapshots around a small piece read the same bytes, none copied for them.
TEST(MarkdownReader, AHalfLineIsSharedBySnapshots) {
    using Part = velto::kit::GrowingText (*)(const ReplyBlock&);
    // Each of these picks the piece of a block that the half line feeds. They capture nothing and
    // so convert to the plain function pointer in Part.
    const Part heading = [](const ReplyBlock& b) { return b.as<B::Heading>()->text; };
    const Part lastItem = [](const ReplyBlock& b) { return b.as<B::List>()->items.back(); };
    const Part lastCell = [](const ReplyBlock& b) { return b.as<B::Table>()->rows.back().back(); };
    // The bar after this cell has closed it, so " line" goes into the next cell and the text stays
    // "a long" before and after.
    const Part firstCell = [](const ReplyBlock& b) { return b.as<B::Table>()->rows.back()[0]; };
    const Part lastHeader = [](const ReplyBlock& b) { return b.as<B::Table>()->headers.back(); };
    // The item that goes on over a second line is joined with one blank, "a a long", and has to be
    // shared in that joined form as well.
    const struct {
        const char* text;
        Part part;
        const char* before;
        const char* after;
    } cases[] = {
        {"para\n## a long", heading, "a long", "a long line"},
        {"- a\n- a long", lastItem, "a long", "a long line"},
        {"7. a long", lastItem, "a long", "a long line"},
        {"- a\n   a long", lastItem, "a a long", "a a long line"},
        {"| h |\n| x | a long", lastCell, "a long", "a long line"},
        {"| h |\n| a long | ", firstCell, "a long", "a long"},
        {"| a long", lastHeader, "a long", "a long line"},
    };
    for (const auto& c : cases) {
        MarkdownReader r(c.text);
        const ReplyBlocks first = r.snapshot();
        // Taken with no append in between, for the check that two snapshots of the same state
        // share their text.
        const ReplyBlocks again = r.snapshot();
        r.append(" line");
        const ReplyBlocks second = r.snapshot();
        ASSERT_FALSE(first.live.empty()) << c.text;
        ASSERT_FALSE(second.live.empty()) << c.text;
        const auto a = c.part(first.live.back()), b = c.part(again.live.back()), grown = c.part(second.live.back());
        EXPECT_EQ(a.view(), c.before) << c.text;
        EXPECT_EQ(grown.view(), c.after) << c.text;
        EXPECT_TRUE(a.sharesWith(b)) << c.text;
        // The grown text begins at the very byte where the earlier one did, so the append left the
        // shared start in place.
        EXPECT_EQ(grown.view().data(), a.view().data()) << c.text;
    }
}

// Text after the last line feed is pending as raw bytes, and unfinished reads it as a block
// without settling it. "# Hea" is pending with its hash and reads as the heading Hea; once "d" and
// a line feed arrive, the heading Head is finished.
TEST(MarkdownReader, PendingTextShowsOnlyInUnfinished) {
    MarkdownReader r;
    // Appending nothing is allowed and leaves no block and no pending text.
    r.append("");
    EXPECT_TRUE(r.finished().empty());
    EXPECT_EQ(r.pending(), "");
    r.append("# Hea");
    EXPECT_TRUE(r.finished().empty());
    EXPECT_EQ(r.pending(), "# Hea");
    EXPECT_EQ(r.unfinished(), std::vector<ReplyBlock>{B::heading("Hea")});
    r.append("d\nbody");
    EXPECT_EQ(r.finished().toVector(), std::vector<ReplyBlock>{B::heading("Head")});
    EXPECT_EQ(r.unfinished(), std::vector<ReplyBlock>{B::text("body")});
}

TEST(MarkdownReader, UnfinishedLeavesTheReaderAsItWas) {
    // A list, a code block, a table, a quote and a paragraph, each open and with a half line: the
    // states in which reading ahead could disturb the reader.
    for (const std::string text : {"- a\n  b", "```\ncode\nmore", "| a |\n| b", "> q\n>", "para\nline"}) {
        MarkdownReader r(text);
        // Noted down before the two reads, so that any settling they did would show as a
        // difference.
        const auto open = r.open();
        const auto pending = r.pending();
        const auto finished = r.finished().size();
        (void)r.unfinished();
        (void)r.snapshot();
        EXPECT_EQ(r.open(), open) << text;
        EXPECT_EQ(r.pending(), pending) << text;
        EXPECT_EQ(r.finished().size(), finished) << text;
    }
}

TEST(ReplyBlocks, SnapshotsCompareTheirLiveBlocksAndFrozenCount) {
    MarkdownReader r("# One\npara");
    const ReplyBlocks first = r.snapshot();
    EXPECT_EQ(r.snapshot(), first);
    r.append(" more");
    EXPECT_NE(r.snapshot(), first);  // the live paragraph grew
    const ReplyBlocks grown = r.snapshot();
    // The first line feed ends the line and the second closes the paragraph. Its words stay the
    // same, but it moves from live to frozen, so the count goes from 1 to 2 and the snapshots
    // differ.
    r.append("\n\n");
    EXPECT_NE(r.snapshot(), grown);  // the paragraph froze
    EXPECT_EQ(r.snapshot().finished(), 2u);
    EXPECT_EQ(r.snapshot().blocks(), (std::vector<ReplyBlock>{B::heading("One"), B::text("para more")}));

    const std::hash<ReplyBlock> hash;
    EXPECT_EQ(hash(B::text("a")), hash(B::text("a")));
    // The kind of block goes into the hash along with its text.
    EXPECT_NE(hash(B::text("a")), hash(B::quote("a")));

    // Equality includes the source, so equal text read twice is not equal as a whole; to compare
    // contents, compare blocks().
    EXPECT_NE(ReplyBlocks("same"), ReplyBlocks("same"));  // each has its own source
    EXPECT_EQ(ReplyBlocks("same").blocks(), ReplyBlocks("same").blocks());
    EXPECT_TRUE(ReplyBlocks::empty().isEmpty());
    EXPECT_EQ(ReplyBlocks::empty().source, 0);
}

// A count outside the range is pulled to its nearest end: -1 freezes none of the three blocks, and
// 4 freezes all three. The blocks themselves and their order stay the same wherever the line
// between frozen and live falls.
TEST(ReplyBlocks, FinishedCountIsHeldInsideTheBlocks) {
    const std::vector<ReplyBlock> blocks{B::text("a"), B::text("b"), B::code("c")};
    struct Case {
        int64_t finished;
        std::size_t frozen;
    };
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{INT64_MAX, 3}}) {
        // The 7 is the source; it has no part in the split.
        const ReplyBlocks b(blocks, c.finished, 7);
        EXPECT_EQ(b.finished(), c.frozen) << c.finished;
        EXPECT_EQ(b.count(), 3u);
        EXPECT_EQ(b.blocks(), blocks);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(b[i], blocks[i]);
    }
}

TEST(ReplyBlocks, SourcesFromEightThreadsAreAllDifferent) {
    // One list for each thread, made before any thread starts, so the threads write without a lock
    // and the references they hold stay good.
    std::vector<std::vector<int64_t>> got(8);
    std::vector<std::thread> threads;
    for (auto& mine : got)
        threads.emplace_back([&mine] {
            for (int i = 0; i < 2000; ++i) mine.push_back(ReplyBlocks::newSource());
        });
    // Joined before the lists are read, since nothing else orders the writes before the reads.
    for (auto& t : threads) t.join();
    std::set<int64_t> all;
    for (const auto& mine : got)
        for (int64_t s : mine) {
            // 0 is the source of the empty blocks, so new ones have to be above it.
            EXPECT_GT(s, 0);
            all.insert(s);
        }
    // The set drops duplicates: 16000 entries are left only if no two threads got the same number.
    EXPECT_EQ(all.size(), 8u * 2000u);
}

TEST(MarkdownReader, ACopiedReaderGoesOnByItself) {
    MarkdownReader a;
    // The blank line closes each paragraph, so forty blocks are frozen before the copy is made.
    for (int i = 0; i < 40; ++i) a.append("line " + std::to_string(i) + "\n\n");
    const ReplyBlocks before = a.snapshot();
    MarkdownReader b = a;
    for (int i = 0; i < 30; ++i) {
        // A heading is finished by its own line feed, but the quote in the other reader needs the
        // blank line, or all its lines would join into one open quote.
        a.append("# a" + std::to_string(i) + "\n");
        b.append("> b" + std::to_string(i) + "\n\n");
    }
    ASSERT_EQ(a.finished().size(), 70u);
    ASSERT_EQ(b.finished().size(), 70u);
    // Index 40 is the first block after those the two readers have in common and 69 the last, so
    // both ends of the separate parts are checked.
    EXPECT_EQ(a.finished()[40], B::heading("a0"));
    EXPECT_EQ(b.finished()[40], B::quote("b0"));
    EXPECT_EQ(a.finished()[69], B::heading("a29"));
    EXPECT_EQ(b.finished()[69], B::quote("b29"));
    // The snapshot from before the copy keeps its forty blocks and the source of the reader it
    // came from, whatever was added later.
    EXPECT_EQ(before.finished(), 40u);
    EXPECT_EQ(before.frozen[39], B::text("line 39"));
    EXPECT_EQ(before.source, a.source());
}

// Frozen blocks may be read on one thread while the reader adds to them on another. The snapshot
// has to go on seeing its hundred paragraphs and none of the 2000 new ones.
TEST(MarkdownReader, ASnapshotReadsOnAnotherThreadWhileItsReaderGoesOn) {
    MarkdownReader r;
    for (int i = 0; i < 100; ++i) r.append("p" + std::to_string(i) + "\n\n");
    const ReplyBlocks shot = r.snapshot();
    std::string seen;
    std::thread reader([&] {
        // The thread touches the snapshot and its own string, not the reader.
        for (const auto& b : shot.frozen) seen += b.as<B::Text>()->text;
    });
    for (int i = 0; i < 2000; ++i) r.append("q\n\n");
    // Until this join the string belongs to the other thread; after it the two can be compared.
    reader.join();
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "p" + std::to_string(i);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(r.finished().size(), 2100u);
}

TEST(FrozenBlocks, APrefixThatGrowsLeavesTheLongerOneAlone) {
    FrozenBlocks all;
    for (int i = 0; i < 50; ++i) all.push_back(B::text(std::to_string(i)));
    // The prefix shares its first twenty blocks with the longer list, whose place 20 is already
    // taken. Pushing onto the prefix therefore must not write there: it gets a block of its own at
    // index 20.
    FrozenBlocks part = all.prefix(20);
    part.push_back(B::text("other"));
    EXPECT_EQ(all[20], B::text("20"));
    EXPECT_EQ(part[20], B::text("other"));
    EXPECT_EQ(part.size(), 21u);
    // The parting leaves the common start shared, which compares the storage and not merely the
    // contents.
    EXPECT_TRUE(part.prefix(20).sameBlocks(all.prefix(20)));
}

// Inline marks are removed when they pair up, and what does not pair stays as typed: in "*unclosed
// and **half*" the last star takes one star of the double one, and the other two remain. Signs for
// headings, lists and quotes are not inline and stay.
TEST(PlainInline, MarksGoAndTheirWordsStay) {
    struct Case {
        std::string in, out;
    };
    // Some limits shown here: a numeric entity is resolved with seven digits and left alone with
    // eight; a code span keeps the marks inside it and loses one blank at each end; three tildes
    // are no mark; underscores within a word stay; a backslash before a line feed goes, while two
    // blanks before one stay.
    for (const Case& c : {
             Case{"*bold*", "bold"},
             Case{"**a** _b_ ~~c~~", "a b c"},
             Case{"`a * b`", "a * b"},
             Case{"`` a ` b ``", "a ` b"},
             Case{"see [the docs](https://x.test/a_(b)) now", "see the docs now"},
             Case{"![a cat](cat.png)", "a cat"},
             Case{"\\*not\\*", "*not*"},
             Case{"Tom &amp; Jerry &#65;&#x42; &bogus;", "Tom & Jerry AB &bogus;"},
             Case{"&&&&&amp;&#0000065;&#00000065;", "&&&&&A&#00000065;"},
             Case{"one  \ntwo\\\nthree", "one  \ntwo\nthree"},
             Case{"# x", "# x"},
             Case{"- x", "- x"},
             Case{"> x", "> x"},
             Case{"[unclosed", "[unclosed"},
             Case{"[text] (no link)", "[text] (no link)"},
             Case{"snake_case_name and 2 * 3", "snake_case_name and 2 * 3"},
             Case{"***both***", "both"},
             Case{"*unclosed and **half*", "*unclosed and *half"},
             Case{"<https://x.test/a>", "https://x.test/a"},
             Case{"  spaced\n\n  out  ", "  spaced\n\n  out  "},
             Case{"`unclosed code", "`unclosed code"},
             Case{"~~~three~~~", "~~~three~~~"},
         })
        EXPECT_EQ(velto::kit::plainInline(c.in), c.out) << c.in;
}

}  // namespace
