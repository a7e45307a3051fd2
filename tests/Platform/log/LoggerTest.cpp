/*
 * Checks the path of a log line from its format and arguments to the captures and standard error.
 * The format tests call formatLogMessage directly, with tables of marks, conversions and odd
 * input. The others write through Logger and read the result back from a live LogCapture, from the
 * captured standard error, or from both. Captures receive lines from the time they are built until
 * they are destroyed, so each test builds its own before it logs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "Platform/log/LogCapture.h"
#include "Platform/log/Logger.h"

using namespace velto::platform;

namespace {

struct Case {
    std::string format;
    std::vector<LogArg> args;
    std::string expected;
};

// The format doubles as the failure message, since it tells the rows of a table apart.
void check(const std::vector<Case>& table) {
    for (const auto& c : table) EXPECT_EQ(formatLogMessage(c.format, c.args), c.expected) << c.format;
}

// Without a mark, strings and objects are hidden and numbers are shown; a mark overrides that
// either way. When public and private stand together, private wins, and spaces around the marks
// don't matter.
TEST(LogFormatTest, PrivacyMarks) {
    check({
        {"Left out %{public}ld message(s) in chat %{public}s this build can't read", {2L, "c1"},
         "Left out 2 message(s) in chat c1 this build can't read"},
        {"token %s", {"secret"}, "token <private>"},
        {"token %{private}s", {"secret"}, "token <private>"},
        {"token %{sensitive}s", {"secret"}, "token <private>"},
        {"count %ld", {7L}, "count 7"},
        {"count %{private}ld", {7L}, "count <private>"},
        {"ratio %{private}.1f", {0.25}, "ratio <private>"},
        {"object %@ and %{public}@", {std::string("a"), std::string("b")}, "object <private> and b"},
        {"mixed %{ public , private }s", {"x"}, "mixed <private>"},
    });
}

// Arguments are read at the width the conversion names: 4294967297 is 2^32 + 1, so %d keeps the
// low 32 bits and prints 1, and -1 under %u prints 4294967295. Exact ties go to the even digit, so
// 0.25 at one place is 0.2 and 1234.5 at three is 1.234e+03. A * takes its width from the
// arguments first: 4, then the value 7.
TEST(LogFormatTest, PrintfConversions) {
    check({
        {"%d %i %u", {-3, 4, 5u}, "-3 4 5"},
        {"%ld %lld %lu", {-3000000000LL, INT64_MIN, UINT64_MAX},
         "-3000000000 -9223372036854775808 18446744073709551615"},
        {"%{public}d", {std::int64_t{4294967297}}, "1"},  // an int is 32 bits, as in C
        {"%u", {-1}, "4294967295"},
        {"%02d:%02d %04d", {7, 5, 42}, "07:05 0042"},
        {"%02x %X %#x %o", {10, 255, 255, 8}, "0a FF 0xff 10"},
        {"%f %.1f %.3e %g", {1.5, 0.25, 1234.5, 0.5}, "1.500000 0.2 1.234e+03 0.5"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%{public}5s|%{public}.2s", {"ab", "abcdef"}, "   ab|ab"},
        {"%c", {'A'}, "A"},
        {"100%% sure", {}, "100% sure"},
        {"%*d", {4, 7}, "   7"},
    });
}

// A format that doesn't fit its arguments still gives a line. A missing argument shows as
// <missing>, a spare one is dropped, and one of another type is printed as what it is. An unknown
// conversion, an unclosed mark and a lone % at the end stay as written.
TEST(LogFormatTest, BoolMarksAndOddInput) {
    check({
        {"taken %{bool,public}d", {true}, "taken true"},
        {"taken %{bool}d", {0}, "taken false"},
        {"%{BOOL}d", {1}, "YES"},
        {"%{public}s %{public}s", {"only one"}, "only one <missing>"},
        {"extra %d", {1, 2}, "extra 1"},
        {"%{public}d", {"text"}, "text"},
        {"%{public}s", {12}, "12"},
        {"trailing %", {}, "trailing %"},
        {"%k stays", {}, "%k stays"},
        {"%{public", {1}, "%{public"},
        {"%{public}s", {std::filesystem::path("/tmp/a b")}, "/tmp/a b"},
        {"%{public}s", {std::string_view("view")}, "view"},
    });
}

TEST(LoggerTest, CaptureCollectsEveryLevelWithItsSubsystemAndCategory) {
    // Has to exist before the first line is logged, as captures don't see earlier ones.
    LogCapture capture;
    Logger chat("app.velto.connect", "ChatThread");
    Logger login("app.velto.connect", "login");
    chat.error("Left out %{public}ld message(s) in chat %{public}s this build can't read", 2L, "c1");
    login.notice("At start: login %{public}s, app status %{public}ld, taken %{bool,public}d", "manual", 1L, false);
    login.debug("quiet %d", 1);
    login.info("key %s", "hidden");
    chat.fault("broken");

    using E = LogCapture::Entry;
    // Lines from both loggers share one list in the order written, debug included. The key is
    // hidden here too, so a capture holds the formatted text and not the raw arguments.
    EXPECT_EQ(capture.entries(),
              (std::vector<E>{
                  {LogLevel::error, "app.velto.connect", "ChatThread",
                   "Left out 2 message(s) in chat c1 this build can't read"},
                  {LogLevel::notice, "app.velto.connect", "login", "At start: login manual, app status 1, taken false"},
                  {LogLevel::debug, "app.velto.connect", "login", "quiet 1"},
                  {LogLevel::info, "app.velto.connect", "login", "key <private>"},
                  {LogLevel::fault, "app.velto.connect", "ChatThread", "broken"},
              }));
    // Given a category, messages keeps only that logger's lines; without one it returns them all.
    EXPECT_EQ(capture.messages("ChatThread"),
              (std::vector<std::string>{"Left out 2 message(s) in chat c1 this build can't read", "broken"}));
    capture.clear();
    EXPECT_TRUE(capture.messages().empty());
}

// A line goes to every capture alive when it is written. "during" therefore reaches both, "after"
// only the outer one, and "before" neither.
TEST(LoggerTest, CaptureSeesOnlyLinesWrittenWhileItLives) {
    Logger log("VeltoKit", "HubClient");
    log.error("before");
    std::vector<std::string> inner;
    LogCapture outer;
    {
        LogCapture nested;
        log.error("during");
        // Copied out while the nested capture still exists, because the comparison comes after its
        // end.
        inner = nested.messages();
    }
    log.error("after");
    EXPECT_EQ(inner, (std::vector<std::string>{"during"}));
    EXPECT_EQ(outer.messages(), (std::vector<std::string>{"during", "after"}));
}

// Four threads of 50 lines share one logger, which must give 200 lines. How the threads interleave
// isn't fixed, so only the total and one sample line are checked, not the order.
TEST(LoggerTest, LinesFromManyThreadsAllArrive) {
    LogCapture capture;
    Logger log("VeltoKit", "UnsentStore");
    std::vector<std::thread> threads;
    // The thread number is captured by value, since the loop goes on changing t while earlier
    // threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) log.error("thread %{public}d line %{public}d", t, i);
        });
    // Joined before the lines are read, so every write is finished, and before the assertion,
    // which may leave the test early.
    for (auto& t : threads) t.join();
    auto lines = capture.messages();
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "thread 3 line 49"), 1);
}

// An error reaches standard error and a debug line doesn't. The search starts at the level, so
// whatever comes before it on the line isn't checked.
TEST(LoggerTest, StandardErrorLineCarriesLevelSubsystemAndCategory) {
    Logger log("app.velto.connect", "login");
    testing::internal::CaptureStderr();
    log.error("Couldn't open Velto: %{public}s", "gone");
    log.debug("not on standard error");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" error [app.velto.connect:login] Couldn't open Velto: gone\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("not on standard error"), std::string::npos);
    // A single line end shows that the error took exactly one line and the debug call added none.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// Outside text can't start a line of its own: controls show escaped, in captures as on standard error.
TEST(LoggerTest, ControlCharactersInAMessageAreEscaped) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"Not an ISO 8601 time: 2024-05-01T10:00:00Z\n2026-12-19 00:00:00.000Z fault [Velto Connect:app] FORGED",
         "Not an ISO 8601 time: 2024-05-01T10:00:00Z\\n2026-12-19 00:00:00.000Z fault [Velto Connect:app] FORGED"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1b[2Jbell\x07" "del\x7f", "\\x1B[2Jbell\\x07del\\x7F"},
        {"caf\u00e9 \u2014 \\ stays", "caf\u00e9 \u2014 \\ stays"},
        // Line ends to some viewers: next line and the other C1 controls, line and paragraph separators.
        {"a\u0085" "2026-12-19 00:00:00.000Z fault", "a\\u0085" "2026-12-19 00:00:00.000Z fault"},
        {"\u0080\u009f|\u2028|\u2029", "\\u0080\\u009F|\\u2028|\\u2029"},
        // Their neighbours, and characters whose later bytes are a C1 control's, stay.
        {"\u00a0\u00c5\u00df\u2027\u2085\u0400\u4e00\u201b\U0001F600", "\u00a0\u00c5\u00df\u2027\u2085\u0400\u4e00\u201b\U0001F600"},
        {"cut \xc2", "cut \xc2"},
        // A C1 control as a byte of its own is one to a terminal that reads bytes: CSI clears its screen.
        {"\x9b" "2J|\x85" "2026|\x80", "\\x9B2J|\\x852026|\\x80"},
        {"\xe2\x9b|\xa0\xff", "\xe2\\x9B|\xa0\xff"},
        // Controls that turn the text's direction would show the log's words reordered.
        {"file\u202e" "gpj.exe|\u202a\u202b\u202c\u202d|\u2066\u2067\u2068\u2069",
         "file\\u202Egpj.exe|\\u202A\\u202B\\u202C\\u202D|\\u2066\\u2067\\u2068\\u2069"},
        {"\u2029\u202f\u2065\u206a", "\\u2029\u202f\u2065\u206a"},
        // The marks that set a direction of their own: left-to-right, right-to-left and the Arabic letter mark.
        {"\u200e|name\u200f.exe|\u061c", "\\u200E|name\\u200F.exe|\\u061C"},
        {"\u200d\u2010\u061b\u061d", "\u200d\u2010\u061b\u061d"},
    };
    Logger log("VeltoKit", "HubClient");
    for (const Case& c : cases) {
        // A fresh capture for each row, so its list holds exactly one message.
        LogCapture capture;
        testing::internal::CaptureStderr();
        log.error("Hub said: %{public}s", c.text);
        // Ends the redirection begun above; it must run before the next row starts another.
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"Hub said: " + c.shown});
        EXPECT_NE(err.find("] Hub said: " + c.shown + "\n"), std::string::npos) << err;
        // The only line end allowed is the logger's own, so one that came in with the text would
        // make the count 2.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

}  // namespace
