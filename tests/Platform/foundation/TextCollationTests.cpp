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


// The C locale names no language: its own collation orders capitals apart from small letters, so a
// search there would tell "Potato" from "potato".
TEST(StandardContains, IgnoresCaseAndAccentsInTheCLocaleToo) {
    struct Case {
        const char* text;
        const char* query;
        bool found;
    };
    const Case cases[] = {
        {"Sweet Potatoes", "potato", true}, {"sweet potatoes", "POTATO", true}, {"Café au lait", "CAFE", true},
        {"cafe", "Café", true},             {"Résumé", "resume", true},         {"tomato", "potato", false},
        {"", "a", false},                   {"anything", "", true},
    };
    for (const char* locale : {"en_US_POSIX", "en_US"})
        for (const auto& c : cases)
            EXPECT_EQ(standardContains(c.text, c.query, locale), c.found) << locale << " \"" << c.query << "\" in \"" << c.text << "\"";
}

// Plain ASCII texts are searched without the collator when the locale's rules allow; every pair of
// printable characters, and some longer texts, must be found exactly as the collator finds them.
TEST(CaseInsensitiveFinder, PlainTextsAreFoundAsTheCollatorFindsThem) {
    std::vector<std::string> texts;
    for (char c = 0x20; c <= 0x7e; ++c) texts.emplace_back(1, c);
    for (const char* t : {"Sweet potatoes", "sweetPOTAT", "a-b", "a b", "ab", "x.y", "ch", "chata", "Ll", "   "})
        texts.emplace_back(t);
    for (const char* locale : {"en_US", "cs", "da"}) {
        for (bool accentsToo : {false, true}) {
            for (const auto& query : texts) {
                CaseInsensitiveFinder finder(query, locale, accentsToo);
                for (const auto& text : texts) {
                    // A letter no plain query can match at the finder's strength sends the text
                    // through the collator (at primary strength "\u00e9" would match an "e").
                    const bool byCollator = finder.foundIn(text + (accentsToo ? "\u4e00" : "\u00e9"));
                    ASSERT_EQ(finder.foundIn(text), byCollator)
                        << locale << " " << accentsToo << " \"" << query << "\" in \"" << text << "\"";
                }
            }
        }
    }
}

TEST(CaseInsensitiveFinder, AccentsCountUnlessAskedAndTailoredLettersStayWhole) {
    EXPECT_TRUE(CaseInsensitiveFinder("cafe", "en_US", true).foundIn("Café au lait"));
    EXPECT_FALSE(CaseInsensitiveFinder("cafe", "en_US").foundIn("Café au lait"));
    EXPECT_TRUE(CaseInsensitiveFinder("CAFÉ", "en_US").foundIn("café"));
    // "ch" is one letter in Czech, so a "c" alone isn't in it.
    EXPECT_FALSE(CaseInsensitiveFinder("c", "cs", true).foundIn("chata"));
    EXPECT_TRUE(CaseInsensitiveFinder("c", "en_US", true).foundIn("chata"));
}

}  // namespace
}  // namespace velto::platform
