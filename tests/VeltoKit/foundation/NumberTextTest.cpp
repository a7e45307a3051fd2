/*
 * Checks the text form of doubles and the two names a status word has: the raw one that is parsed
 * and the one that is shown.
 */
#include "VeltoKit/foundation/NumberText.h"

#include <gtest/gtest.h>

#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {
namespace {

TEST(NumberText, ShortestDecimalWithAFraction) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers get ".0", so 1200 gives "1200.0", but the exponent forms at 1e16 and 0.00001
    // get none.
    std::vector<Case> cases{{1200, "1200.0"}, {12.5, "12.5"},     {-3, "-3.0"},        {0, "0.0"},
                            {86400.25, "86400.25"}, {0.1, "0.1"}, {100000000, "100000000.0"},
                            {0.0001, "0.0001"}, {1e16, "1e+16"},  {0.00001, "1e-05"}};
    for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

TEST(StatusWord, NamesAndWords) {
    EXPECT_EQ(statusWordFromRaw("needsYou"), StatusWord::needsYou);
    EXPECT_EQ(word(StatusWord::needsYou), "Asking");
    // Only raw names parse. A shown word such as "Asking" for needsYou is a separate text.
    EXPECT_EQ(statusWordFromRaw("Online"), std::nullopt);
    EXPECT_EQ(rawValue(StatusWord::new_), "new");
    EXPECT_EQ(word(StatusWord::resting), "Idle");
    EXPECT_TRUE(isAway(StatusWord::resting));
    EXPECT_TRUE(isAway(StatusWord::offline));
    EXPECT_FALSE(isAway(StatusWord::off));
}

}  // namespace
}  // namespace velto::kit
