/*
 * Holds four functions of Steps::scan to regular expressions that serve as the reference: scanner
 * and pattern read the same text and must agree on whether it matches and on what they return for
 * it. The texts are thousands of random mixes of pieces plus fixed edge cases, so a scanner
 * changed without its pattern fails here and prints the text that tells them apart. A last test
 * pins how invalid UTF-8 is read.
 */
#include "VeltoKit/worklog/StepScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "VeltoKit/worklog/StepText.h"
#include "VeltoKit/worklog/WorkRegex.h"

using namespace velto::kit;
namespace scan = Steps::scan;

namespace {

// Short texts drawn from pieces that matter to a pattern: white space, line ends of every kind, digits
// beyond ASCII; the same seed each run.
std::vector<std::string> texts(const std::vector<std::string>& pieces, std::vector<std::string> fixed) {
    std::mt19937 random(69);
    // Both bounds are inclusive, hence size() - 1; pieces must not be empty, or that would wrap
    // around. A length of 0 gives the empty text.
    std::uniform_int_distribution<std::size_t> length(0, 9), pick(0, pieces.size() - 1);
    for (int n = 0; n < 6000; ++n) {
        std::string t;
        for (std::size_t k = length(random); k > 0; --k) t += pieces[pick(random)];
        fixed.push_back(std::move(t));
    }
    return fixed;
}

const std::vector<std::string> spaces = {" ", "\t", "\n", "\r", "\r\n", "\v", "\f", "\u0085", "\u2028", "\u00A0", "\u3000"};

std::vector<std::string> with(std::vector<std::string> pieces) {
    pieces.insert(pieces.end(), spaces.begin(), spaces.end());
    return pieces;
}

TEST(StepScan, RouteShapeAsThePattern) {
    const worklog::Regex shape(R"(^\s*([^:()|]{1,60}?):\s*(.+?)\s*$)");
    auto cases = texts(with({"a", "é", ":", "(", ")", "|", "b c"}),
                       {"cache: worked (1.2s)", "  : x", ":x", " \u2028: y", std::string(60, 'r') + ": x",
                        std::string(61, 'r') + ": x", " " + std::string(60, 'r') + ": x", "a:  ", "a: \u2028", "a: x\ry"});
    for (const auto& t : cases) {
        const auto m = shape.find(t);
        const auto s = scan::routeShape(t);
        ASSERT_EQ(s.has_value(), m.has_value()) << t;
        if (!s) continue;
        EXPECT_EQ(s->route, *m->groups[0]) << t;
        EXPECT_EQ(s->rest, *m->groups[1]) << t;
    }
}

TEST(StepScan, TrailingTimeAsThePattern) {
    // The optional comma belongs to the match, so for "blocked (rate limit, 350ms)" the start is
    // 19, the byte offset of the comma.
    const worklog::Regex time(R"(,?\s*(\d+(?:\.\d+)?)\s*(ms|s)\)?\s*$)");
    auto cases = texts(with({"1", "2", ".", ",", "m", "s", "ms", ")", "(", "a", "\u0663"}),
                       {"worked (1.2s)", "blocked (rate limit, 350ms)", "x (5 ms )", "1.2.3ms", "x.5s", "(5ms))", "5mms",
                        ", 1s", " ,1s"});
    for (const auto& t : cases) {
        const auto m = time.find(t);
        const auto s = scan::trailingTime(t);
        ASSERT_EQ(s.has_value(), m.has_value()) << t;
        if (!s) continue;
        EXPECT_EQ(s->start, m->before.size()) << t;
        EXPECT_EQ(s->number, *m->groups[0]) << t;
        EXPECT_EQ(s->seconds, *m->groups[1] == "s") << t;
        EXPECT_EQ(s->bracket, m->matched.find(')') != std::string::npos) << t;
    }
}

TEST(StepScan, WithoutClosingAsThePattern) {
    // The $ also matches before a final line end, which then stays in the result: "a), b\n"
    // becomes "a\n", while "a), b\nc" is left alone.
    const worklog::Regex closing(R"(\)\s*(,.*)?$)");
    auto cases = texts(with({")", ",", "a", "("}), {"rate limit)", "a) b), c", "a), b\nc", "a), b\n", "a), b\r\n"});
    for (const auto& t : cases) {
        const auto m = closing.find(t);
        EXPECT_EQ(scan::withoutClosing(t), m ? m->before + m->after : t) << t;
    }
}

TEST(StepScan, BracketedAddressAsThePattern) {
    const worklog::Regex address(R"(\(https?://[^\s)]+\)\s*$)");
    auto cases = texts(with({"(http://", "(https://", "(", ")", "x", "h", "ttp://", "s://"}),
                       {"a (https://x.y/1)", "(https://)", "(http://a b)", "((http://a)", "(http://a)) "});
    for (const auto& t : cases) EXPECT_EQ(scan::endsWithBracketedAddress(t), address.search(t)) << t;
}

TEST(StepScan, InvalidBytesReadAsIcuReadsThem) {
    std::string keep;
    // The literal is split because b is a hex digit and would be read as part of the \xFF escape.
    EXPECT_EQ(scan::asIcuReads("a\xFF" "b", keep), "a\uFFFD" "b");
    EXPECT_EQ(scan::asIcuReads("ok", keep), "ok");
    EXPECT_EQ(Steps::attemptOf("api\xC3: blocked (x\xFF, 5ms)")->reason, "x\uFFFD");
}

}  // namespace
