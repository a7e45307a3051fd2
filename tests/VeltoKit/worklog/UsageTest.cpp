/*
 * Checks the short words for counts, the sentence built from them, and the used share, which stays
 * between 0 and 1 even for a limit of zero or a negative count.
 */
#include "VeltoKit/worklog/Usage.h"

#include <clocale>

#include <gtest/gtest.h>

using velto::kit::Usage;

namespace {

TEST(Usage, ShortWords) {
    // Values round to tenths and ".0" is dropped: 1,049 gives 1k and 1,050 gives 1.1k. 999,950
    // would round to 1000k, so it moves up to 1M.
    const struct {
        int64_t n;
        const char* words;
    } cases[] = {{999, "999"},     {-5, "0"},           {0, "0"},          {1000, "1k"},
                 {1049, "1k"},     {1050, "1.1k"},      {1250, "1.3k"},    {999'949, "999.9k"},
                 {999'950, "1M"},  {1'500'000, "1.5M"}, {2'450'000, "2.5M"}, {INT64_MAX, "9223372036854.8M"}};
    for (const auto& c : cases) EXPECT_EQ(Usage::short_(c.n), c.words) << c.n;
}

TEST(Usage, WordsStayLocaleFree) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    const std::string saved = old ? old : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/install-deps makes this locale";
    // German writes a decimal comma, so locale-aware formatting would give "12,3k".
    EXPECT_EQ((Usage{12'345, 200'000}.words()), "12.3k of 200k used");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Usage, Fraction) {
    EXPECT_EQ((Usage{300, 200}.fraction()), 1.0);
    EXPECT_EQ((Usage{5, 0}.fraction()), 0.0);
    EXPECT_EQ((Usage{-5, 10}.fraction()), 0.0);
    EXPECT_EQ((Usage{50, 200}.fraction()), 0.25);
}

}  // namespace
