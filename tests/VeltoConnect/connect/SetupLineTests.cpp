/*
 * Checks how the set-up tool's output becomes typed lines and then a verdict. SetupLine::lines
 * parses a whole text at once, while LineCollector takes the same text in chunks, holds back an
 * unfinished line and keeps the finished ones. SetupEnding::of then joins those lines with the
 * run's exit status and time-out flag to decide success and the final line. The tests are tables
 * of inputs, and the helpers reduce lines to their "say" values or build lines with few members
 * set.
 */
#include <gtest/gtest.h>

#include "VeltoConnect/connect/SetupLine.h"

namespace velto::connect {
namespace {

// A line without a "say" stays in the result as nullopt, so comparing the lists also checks how
// many lines were kept and in which order.
std::vector<std::optional<std::string>> says(const std::vector<SetupLine>& lines) {
    std::vector<std::optional<std::string>> out;
    for (auto& l : lines) out.push_back(l.say);
    return out;
}

// One member of the wrong type drops its whole line: "pruned":"3" is text where a number is
// needed, so its "say" of "x" is lost too. Null counts as absent, unknown keys are ignored, and an
// empty object is a valid line with nothing set. Line feeds are not the sole separators: vertical
// tab, form feed, a lone carriage return, U+0085, U+2028 and U+2029 cut lines as well.
TEST(SetupLine, KeepsOnlyLinesOfTheRightTypes) {
    struct Case {
        std::string text;
        std::vector<std::optional<std::string>> says;
    };
    const Case cases[] = {
        {"{\"say\":\"a\"}\r\n\n\n{\"say\":\"b\"}\n", {"a", "b"}},
        {"{\"done\":1}\n{\"say\":\"x\",\"pruned\":\"3\"}\n{\"say\":\"ok\",\"pruned\":3}\n", {"ok"}},
        {"{\"say\":null}\n{\"say\":\"k\",\"other\":[1]}\n", {std::nullopt, "k"}},
        {"{}\n[1]\nnot json\n\"text\"\n", {std::nullopt}},
        // A raw line separator inside a string cuts the line; both halves are dropped.
        {"{\"say\":\"a\xE2\x80\xA8" "b\"}\n{\"say\":\"c\"}\n", {"c"}},
        {"{\"say\":\"a\"}\v{\"say\":\"b\"}\f{\"say\":\"c\"}\xC2\x85{\"say\":\"d\"}\xE2\x80\xA9{\"say\":\"e\"}\r{\"say\":\"f\"}",
         {"a", "b", "c", "d", "e", "f"}},
        {"{\"version\":2}\n{\"relaunch\":\"yes\"}\n{\"latest\":1}\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(says(SetupLine::lines(c.text)), c.says) << c.text;
}

// The expected value is filled by position, so it also fixes the order of SetupLine's members. The
// backup time is compared as a date: 2026-01-02T03:04:05Z is 1767323045 in Unix seconds.
TEST(SetupLine, ReadsEveryKey) {
    auto lines = SetupLine::lines(
        R"({"say":"s","done":true,"text":"t","relaunch":false,"rolledBack":true,"newer":false,"latest":"2.0",)"
        R"("installed":"1.9","backupAt":"2026-01-02T03:04:05Z","backupFolder":"/b/1","version":"1.9","previous":"1.8","pruned":4})");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (SetupLine{"s", true, "t", false, true, false, "2.0", "1.9", platform::Date::fromUnix(1767323045), "/b/1", "1.9",
                                   "1.8", 4}));
}

// A chunk may end anywhere, even inside a key. The collector returns from add() just the lines
// that this chunk completed, and text with no line feed yet appears neither there nor in lines().
TEST(LineCollector, YieldsLinesOnlyWithTheirLineFeed) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        // The says completed by each chunk, and all lines at the end.
        std::vector<std::vector<std::optional<std::string>>> perChunk;
        std::vector<std::optional<std::string>> all;
    };
    const Case cases[] = {
        {"whole line then a partial one",
         {"{\"say\":\"a\"}\n{\"say\":\"b\""},
         {{"a"}},
         {"a"}},
        {"one line over three chunks",
         {"{\"sa", "y\":\"a", "\"}\n"},
         {{}, {}, {"a"}},
         {"a"}},
        {"CRLF endings and blank lines",
         {"{\"say\":\"a\"}\r\n\r\n{\"say\":", "\"b\"}\r\n"},
         {{"a"}, {"b"}},
         {"a", "b"}},
        {"invalid UTF-8 becomes a replacement and the line still reads",
         {"{\"say\":\"a\xFF\"}\n"},
         {{"a\xEF\xBF\xBD"}},
         {"a\xEF\xBF\xBD"}},
        {"a bad line between good ones",
         {"{\"say\":\"a\"}\n{\"done\":\"no\"}\n{\"say\":\"c\"}\n"},
         {{"a", "c"}},
         {"a", "c"}},
    };
    for (const auto& c : cases) {
        LineCollector collector;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            // A chunk with no entry in perChunk must complete nothing: the first case has two
            // chunks and one entry, so its second chunk wants an empty list.
            auto want = i < c.perChunk.size() ? c.perChunk[i] : std::vector<std::optional<std::string>>{};
            EXPECT_EQ(says(collector.add(c.chunks[i])), want) << c.what << " chunk " << i;
        }
        // Checked after the last chunk, so a partial line still waiting in the collector would
        // show up here as an extra entry.
        EXPECT_EQ(says(collector.lines()), c.all) << c.what;
    }
}

SetupLine doneLine(bool done, std::optional<std::string> text = std::nullopt) {
    SetupLine line;
    line.done = done;
    line.text = std::move(text);
    return line;
}
SetupLine sayLine(std::string say) {
    SetupLine line;
    line.say = std::move(say);
    return line;
}

// Success needs exit status 0, no time-out and a last "done" line that is true. That last "done"
// line is the final one even when "say" lines follow it. A time-out overrides whatever the tool
// said, and status 127 means a failed start just when no line was read; with lines present it is
// judged like another failing status.
TEST(SetupEnding, ChoosesTheFinalLineAndTheVerdict) {
    const std::string tooLong(SetupEnding::tookTooLong), noStart(SetupEnding::couldNotStart);
    struct Case {
        const char* what;
        RunResult result;
        std::vector<SetupLine> lines;
        bool succeeded;
        std::optional<std::string> finalText;
        // Absent both when there is no final line and when the final line lacks the member; the
        // checks below fold the two together.
        std::optional<bool> finalDone;
    };
    const Case cases[] = {
        {"done true", {0, "", false}, {sayLine("a"), doneLine(true, "Done.")}, true, "Done.", true},
        {"done true then says", {0, "", false}, {doneLine(true, "Done."), sayLine("b"), sayLine("c")}, true, "Done.", true},
        {"two done lines, the later decides", {0, "", false}, {doneLine(true, "A"), doneLine(false, "B")}, false, "B", false},
        {"non-zero status after done true", {1, "", false}, {doneLine(true, "Done.")}, false, "Done.", true},
        {"no done line", {0, "", false}, {sayLine("a")}, false, std::nullopt, std::nullopt},
        {"time-out after done true", {124, "", true}, {doneLine(true, "Done.")}, false, tooLong, false},
        {"127 without lines", {127, "", false}, {}, false, noStart, false},
        {"127 after lines uses them", {127, "", false}, {sayLine("a")}, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto e = SetupEnding::of(c.result, c.lines);
        EXPECT_EQ(e.succeeded, c.succeeded) << c.what;
        EXPECT_EQ(e.final ? e.final->text : std::nullopt, c.finalText) << c.what;
        EXPECT_EQ(e.final ? e.final->done : std::nullopt, c.finalDone) << c.what;
    }
    // The time-out's line is appended to the lines already read, not put in their place: one "say"
    // line goes in and two lines come out, the second being the failure shown as final.
    auto timedOut = SetupEnding::of({124, "", true}, {sayLine("a")});
    ASSERT_EQ(timedOut.lines.size(), 2u);
    EXPECT_EQ(timedOut.lines[1], doneLine(false, tooLong));
}

}  // namespace
}  // namespace velto::connect
