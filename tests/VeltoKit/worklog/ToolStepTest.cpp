/*
 * Follows tool calls from JSON update lines to the step that is shown. Lines of one call are
 * gathered into ToolFacts, merge() folds in a later update, and step() derives the ToolStep from
 * the facts held at that moment. Output grows by appending, the status is replaced, and path and
 * content lists are replaced only by non-empty ones, so the order of updates decides the result.
 * Separate cases cover the output bound, shell unwrapping, result lines that become cards, and the
 * paths a call changed.
 */
#include "VeltoKit/worklog/ToolStep.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Utf8.h"
#include "tests/VeltoKit/worklog/WorklogTesting.h"

using namespace velto;
using namespace velto::kit;
using velto::test::worklog::facts;
using velto::test::worklog::update;

namespace {

TEST(ToolFactsMerge, TimesComeFromTheCallAndFromItsEnd) {
    // A call that arrives already completed takes its start and its end from the same "at".
    const auto f = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"x","status":"completed","at":"2024-05-01T10:00:00Z"})");
    ASSERT_TRUE(f.startedAt && f.endedAt);
    EXPECT_EQ(*f.startedAt, *f.endedAt);

    auto g = f;
    // This update carries no time, so the end found earlier stays while the status still turns to
    // failed.
    g.merge(update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c1","status":"failed"})"));
    EXPECT_EQ(g.endedAt, f.endedAt);
    EXPECT_TRUE(g.step().failed);

    // An update before its call leaves the start open; the call then sets it.
    const auto late = facts(R"({"sessionUpdate":"tool_call_update","toolCallId":"c1","title":"x","at":"2024-05-01T10:00:00Z"}
{"sessionUpdate":"tool_call","toolCallId":"c1","at":"2024-05-01T10:00:05Z"}
{"sessionUpdate":"tool_call","toolCallId":"c1","at":"2024-05-01T10:00:09Z"})");
    ASSERT_TRUE(late.startedAt);
    // This is 10:00:05, the time of the first call line: neither the earlier update at 10:00:00
    // nor the repeated call at 10:00:09 sets the start.
    EXPECT_EQ(*late.startedAt, platform::Date::fromUnix(1714557605));
    EXPECT_FALSE(late.endedAt);
}

TEST(ToolFactsMerge, OutputKeepsItsLatestCharacters) {
    ToolFacts f("c1", 1);
    std::string a(50'000, 'a'), b(40'000, 'b');
    // The capital marks the first character that has to survive, so a cut that is off by one shows
    // up in output[0].
    b[0] = 'B';
    auto piece = [](const std::string& text) {
        return update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c1","output":")" + text + R"("})");
    };
    f.merge(piece(a));
    // Already more than 40,000 characters, yet still whole: the text is not trimmed as soon as it
    // passes the length it is later cut to.
    EXPECT_EQ(f.output.size(), 50'000u);
    f.merge(piece(b));
    // Together the pieces make 90,000 characters; dropping the first 50,000 leaves the latest
    // 40,000, which is exactly the second piece.
    EXPECT_EQ(f.output, std::string(a + b).substr(50'000));
    EXPECT_EQ(f.output[0], 'B');
}

TEST(ToolFactsMerge, OutputOfHeavyCharactersStaysWithinItsBytes) {
    // One letter carrying endless combining marks is a single character: cutting to 40,000 characters
    // would keep it all, so the byte bound holds the text at a scalar boundary.
    std::string flood = "e";
    // Each mark takes two bytes, so the text reaches 120,001 bytes and is well past the bound.
    for (int i = 0; i < 60'000; ++i) flood += "\xCC\x81";
    std::string out = flood;
    boundOutput(out);
    EXPECT_LE(out.size(), ToolFacts::outputBound);
    // A cut between the two bytes of a mark would leave a stray continuation byte at the front and
    // make the text invalid.
    EXPECT_TRUE(platform::isValidUtf8(out));

    // Several-byte characters keep whole characters.
    std::string cjk;
    for (int i = 0; i < 30'000; ++i) cjk += "\xE6\x97\xA5";  // 90,000 bytes
    boundOutput(cjk);
    // The last 80,000 bytes would begin at byte 10,000, the second byte of a character, so the cut
    // moves on to 10,002. That keeps 26,666 characters of three bytes each, fewer than 40,000, so
    // here the byte bound decides.
    EXPECT_EQ(cjk.size(), 79'998u);  // the first whole character within the last 80,000 bytes
    EXPECT_TRUE(platform::isValidUtf8(cjk));
}

TEST(ToolFactsMerge, HeldOutputCutsAsTheWholeTextWouldBe) {
    // Each stream is cycled in pieces of a few sizes, far past the bound; the held text must match the
    // whole text cut after every piece, whatever the characters weigh and wherever a piece ends.
    const struct {
        const char* what;
        std::string cycle;
    } cases[] = {
        {"ascii lines", "tail of a build log line\n"},
        {"two-byte letters", "\u0436\u0438\u0437\u043d\u044c"},
        {"mostly two bytes", "\u043f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440\n"},
        {"three-byte letters", "\u65e5\u672c\u8a9e"},
        {"emoji with joiners", "\U0001F469\u200D\U0001F4BB \U0001F44D\U0001F3FD"},
        {"flags in a row", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE"},
        {"combining marks", "e\u0301\u0302a\u0308"},
        {"carriage returns", "ok\r\n\r"},
    };
    for (const auto& c : cases) {
        // The count is handed to holdOutput together with the held text on each call and describes
        // that text, so both start empty for each stream.
        ToolFacts::OutputCount count;
        std::string held, whole;
        // `at` is a byte position in the cycle and has to rest on the first byte of a scalar;
        // `fed` adds up the bytes sent so far.
        std::size_t at = 0, fed = 0;
        for (std::size_t i = 0; fed < 170'000; ++i) {
            // Pieces of 1 to 3,000 bytes, cut between scalars only, so some split a character.
            std::size_t n = 1 + (i * 7919) % 3000;
            std::string piece;
            // Whole scalars are added until the piece has at least n bytes, so it can run up to
            // three bytes over.
            while (piece.size() < n) {
                const auto lead = static_cast<unsigned char>(c.cycle[at]);
                // The lead byte gives the length of the scalar: 0xD0 means two bytes, 0xE6 three
                // and 0xF0 four. Started on a continuation byte, this would misread the length.
                const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                piece.append(c.cycle, at, len);
                // The cycle holds whole scalars only, so the position lands exactly on its size at
                // the end and wraps to 0.
                at = (at + len) % c.cycle.size();
            }
            holdOutput(held, count, piece);
            fed += piece.size();
            // This is the reference: the piece is appended and the text is bounded afresh, with no
            // count carried over from earlier pieces.
            whole += piece;
            boundOutput(whole);
            // Later pieces build on this text, so the test stops at the first difference instead
            // of reporting its consequences again and again.
            ASSERT_EQ(held, whole) << c.what << " after piece " << i;
        }
    }
}

TEST(ToolFactsMerge, PathsAndContentsAreReplacedOnlyByNonEmptyLists) {
    // The second line sends both lists empty, which must not wipe the path and text the call
    // brought.
    auto f = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"t","locations":[{"path":"a.txt"}],"content":[{"type":"content","content":{"type":"text","text":"one"}}]}
{"sessionUpdate":"tool_call_update","toolCallId":"c1","locations":[],"content":[]})");
    EXPECT_EQ(f.paths, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(f.step().texts(), std::vector<std::string>{"one"});
    f.merge(update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c1","locations":[{"path":"b.txt"}]})"));
    // A non-empty list replaces the old one instead of adding to it, so a.txt is gone, and the
    // step's path follows.
    EXPECT_EQ(f.paths, std::vector<std::string>{"b.txt"});
    EXPECT_EQ(f.step().path, "b.txt");
}

TEST(ShellUnwrapping, Cases) {
    // The shell has to open the command, and what is shown runs from the quote after the flag to
    // the last quote of the string. That is why 'a' 'b' becomes a' 'b. A command stays as it is
    // when the shell is fish, when other words come first, when the closing quote is missing, or
    // when a single quote would have to serve as both opening and closing one.
    const struct {
        const char* command;
        const char* shown;
    } cases[] = {
        {"/bin/bash -c 'npm test'", "npm test"},
        {"/bin/zsh -lc 'git status'", "git status"},
        {"/bin/zsh -lc 'a' 'b'", "a' 'b"},
        {"/bin/zsh -lc 'npm test", "/bin/zsh -lc 'npm test"},
        {"/bin/fish -c 'ls'", "/bin/fish -c 'ls'"},
        {"echo '/bin/sh -c 'x'", "echo '/bin/sh -c 'x'"},
        {"/bin/sh -c '", "/bin/sh -c '"},
    };
    for (const auto& c : cases) EXPECT_EQ(unwrapShell(c.command), c.shown) << c.command;
}

TEST(ToolStepContents, ResultLinesBecomeTheDisplayCard) {
    // The text is nothing but a result line, so once the line has become the card no content is
    // left.
    const auto alone = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"velto: task_add","content":[{"type":"content","content":{"type":"text","text":"velto-result {\"display\":{\"kind\":\"task\",\"icon\":\"task\",\"title\":\"Added\"}}"}}]})");
    const ToolStep s = alone.step();
    EXPECT_TRUE(s.contents.empty());
    ASSERT_TRUE(s.display);
    EXPECT_EQ(s.display->title, "Added");

    // All three result lines leave the text, but only the last has both valid JSON and a display,
    // so it supplies the card. The remaining lines are trimmed at the outer edges and joined.
    const auto around = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"t","content":[{"type":"content","content":{"type":"text","text":"\n before\nvelto-result {not json\nvelto-result {\"other\":1}\nvelto-result {\"display\":{\"kind\":\"k\",\"icon\":\"i\",\"title\":\"Second\"}}\nafter \n"}}]})");
    const ToolStep t = around.step();
    EXPECT_EQ(t.texts(), std::vector<std::string>{"before\nafter"});
    ASSERT_TRUE(t.display);
    EXPECT_EQ(t.display->title, "Second");

    // A result line that can't be parsed gives no card and is still kept out of the shown text.
    const auto bad = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"t","content":[{"type":"content","content":{"type":"text","text":"velto-result {nope"}}]})");
    EXPECT_FALSE(bad.step().display);
    EXPECT_TRUE(bad.step().contents.empty());
}

// A result line is a line whatever ends the one before it: a carriage return alone or with its line feed,
// the other controls that end lines and Unicode's line and paragraph separators.
TEST(ToolStepContents, ResultLinesFollowEveryLineBreak) {
    // Each break as it stands inside a JSON text.
    for (const std::string br : {"\\r", "\\r\\n", "\u2028", "\u2029", "\u0085", "\\u000b", "\\f"}) {
        SCOPED_TRACE(br);
        // The break stands on both sides of the result line. Control characters below U+0020 must
        // be escaped inside a JSON string, so those breaks are written as escapes, while the
        // others go in as raw UTF-8.
        const auto f = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"t","content":[{"type":"content","content":{"type":"text","text":"before)" +
                             br + R"(velto-result {\"display\":{\"kind\":\"k\",\"icon\":\"i\",\"title\":\"Card\"}})" + br +
                             R"(after"}}]})");
        const ToolStep s = f.step();
        // The text left over is joined with a plain line feed, whichever break stood in the input.
        EXPECT_EQ(s.texts(), std::vector<std::string>{"before\nafter"});
        ASSERT_TRUE(s.display);
        EXPECT_EQ(s.display->title, "Card");
    }
}

TEST(ToolStepContents, PlanStepsKeepContentsOnlyForTheHubsTools) {
    // Both calls get the plan icon, so the icon alone does not decide whether contents are kept;
    // the two differ in their tool names.
    const auto todo = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","name":"TodoWrite","title":"Todo","content":[{"type":"content","content":{"type":"text","text":"x"}}]})");
    EXPECT_EQ(todo.step().icon, "plan");
    EXPECT_TRUE(todo.step().contents.empty());
    const auto hub = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","name":"mcp__velto__plan_read","title":"x","content":[{"type":"content","content":{"type":"text","text":"x"}}]})");
    EXPECT_EQ(hub.step().icon, "plan");
    EXPECT_EQ(hub.step().contents.size(), 1u);
}

TEST(ToolStepStatus, DoneAndFailedFollowTheLatestStatus) {
    // Failed counts as done too, so code that looks for success has to test both flags.
    const struct {
        const char* status;  // empty: none
        bool isDone;
        bool failed;
    } cases[] = {{"", false, false}, {"pending", false, false}, {"in_progress", false, false},
                 {"completed", true, false}, {"failed", true, true}};
    for (const auto& c : cases) {
        // The object is left open so that the status can be added or left out; the closing brace
        // follows when the line is parsed.
        std::string line = R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"t")";
        // An empty status string leaves the field out altogether, which is a different input from
        // an empty status value.
        if (*c.status) line += std::string(R"(,"status":")") + c.status + "\"";
        const ToolStep s = facts(line + "}").step();
        EXPECT_EQ(s.isDone, c.isDone) << c.status;
        EXPECT_EQ(s.failed, c.failed) << c.status;
    }
    // A later running status makes a done call run again.
    const auto again = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"t","status":"completed"}
{"sessionUpdate":"tool_call_update","toolCallId":"c1","status":"in_progress"})");
    EXPECT_FALSE(again.step().isDone);
}

TEST(ChangedPaths, Cases) {
    // Paths come from the locations and then from the diffs, where an empty diff path is skipped.
    // A failed call, a read, or a call without a kind changes nothing. With no locations or diffs
    // an edit's title can supply the name, but only after "write_file: " and only up to the line
    // break, so "save: notes.md" gives none.
    const struct {
        const char* name;
        const char* lines;
        std::vector<std::string> changed;
    } cases[] = {
        {"edit with a diff", R"({"sessionUpdate":"tool_call","toolCallId":"c1","kind":"edit","locations":[{"path":"a.txt"}],"content":[{"type":"diff","path":"b.txt","newText":"x"},{"type":"diff","path":"","newText":"y"}]})",
         {"a.txt", "b.txt"}},
        {"failed edit", R"({"sessionUpdate":"tool_call","toolCallId":"c1","kind":"edit","status":"failed","locations":[{"path":"a.txt"}]})", {}},
        {"read", R"({"sessionUpdate":"tool_call","toolCallId":"c1","kind":"read","locations":[{"path":"a.txt"}]})", {}},
        {"no kind", R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"write_file: a.txt","locations":[{"path":"a.txt"}]})", {}},
        {"delete", R"({"sessionUpdate":"tool_call","toolCallId":"c1","kind":"delete","locations":[{"path":"gone.txt"}]})", {"gone.txt"}},
        {"title names the file", "{\"sessionUpdate\":\"tool_call\",\"toolCallId\":\"c1\",\"kind\":\"edit\",\"title\":\"write_file: notes.md\\nmore text\"}", {"notes.md"}},
        {"title of another tool", R"({"sessionUpdate":"tool_call","toolCallId":"c1","kind":"edit","title":"save: notes.md"})", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(facts(c.lines).changedPaths(), c.changed) << c.name;
}

TEST(ToolStepFields, FactsCarryOverIntoTheStep) {
    // The input comes with the call, the exit code and output with the update, so the step has to
    // combine both lines.
    const auto f = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","name":"Grep","title":"grep x","kind":"search","rawInput":{"pattern":"x+","query":"q","description":"look","url":"http://127.0.0.1/"},"parentToolUseId":"p1","background":"yes"}
{"sessionUpdate":"tool_call_update","toolCallId":"c1","rawOutput":{"exit_code":2},"output":"o"})");
    const ToolStep s = f.step();
    EXPECT_EQ(s.toolName, "Grep");
    EXPECT_EQ(s.title, "grep x");
    EXPECT_EQ(s.toolKind, "search");
    // The fields are given by position: query, url, one that this input doesn't set, description,
    // pattern.
    EXPECT_EQ(s.input, (StepInput{"q", "http://127.0.0.1/", std::nullopt, "look", "x+"}));
    EXPECT_EQ(s.description, "look");
    EXPECT_EQ(s.parent, "p1");
    EXPECT_EQ(s.background, "yes");
    EXPECT_EQ(s.exitCode, 2);
    EXPECT_EQ(s.output, "o");
    // The offset belongs to the call's own line and is not moved by the update that follows.
    EXPECT_EQ(s.updateOffset, 1);
    EXPECT_TRUE(s.hasDetails());
}

}  // namespace
