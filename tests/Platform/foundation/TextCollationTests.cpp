#include "Platform/foundation/TextSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velto::platform {
namespace {

TEST(ListWords, JoinsWithAndAtStandardWidth) {
    struct Case {
        std::vector<std::string> items;
        std::string words;
    };
    const Case cases[] = {
        {{}, ""},
        {{"Ann"}, "Ann"},
        {{"Ann", "Bob"}, "Ann and Bob"},
        {{"Ann", "Bob", "Cy"}, "Ann, Bob, and Cy"},
        {{"Émile", "", "Zoë", "D"}, "Émile, , Zoë, and D"},
    };
    for (const auto& c : cases) EXPECT_EQ(listWords(c.items, "en_US"), c.words);
    EXPECT_EQ(listWords({"A", "B", "C"}, "de_DE"), "A, B und C");
}

TEST(LocalizedOrder, StandardOrderCountsNumbersAndIgnoresCase) {
    std::vector<std::string> names = {"file 10", "File 9", "apple", "Banana", "éclair", "eclair"};
    LocalizedOrder order(LocalizedOrder::Kind::standard, "en_US");
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return order(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "eclair", "éclair", "File 9", "file 10"}));
    EXPECT_EQ(order.compare("ABC", "abc"), 0);
    EXPECT_NE(order.compare("abc", "äbc"), 0) << "accents count";
}

TEST(LocalizedOrder, CaseInsensitiveOrderReadsDigitsOneByOne) {
    LocalizedOrder order(LocalizedOrder::Kind::caseInsensitive, "en_US");
    EXPECT_LT(order.compare("File 10", "file 9"), 0);
    EXPECT_EQ(order.compare("Zed", "zed"), 0);
    EXPECT_LT(order.compare("alpha", "Beta"), 0);
}

TEST(LocalizedOrder, TheCLocaleStillIgnoresCase) {
    LocalizedOrder order(LocalizedOrder::Kind::caseInsensitive, "en_US_POSIX");
    EXPECT_EQ(order.compare("Zed", "zed"), 0);
    EXPECT_LT(order.compare("alpha", "Beta"), 0);
}

}  // namespace
}  // namespace velto::platform
