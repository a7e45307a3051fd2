#include <gtest/gtest.h>

#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit {
namespace {

TEST(UpperFirstTest, FirstCharacterAsAPersonCountsIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"scout", "Scout"},
        {"", ""},
        {"1st", "1st"},
        {"\r\nx", "\r\nx"},
        // A mark after a plain letter is part of its character.
        {"e\u0301t", "E\u0301t"},
        {"\u00E9b\u00E8ne", "\u00C9b\u00E8ne"},
        // Bytes that aren't UTF-8 come out repaired, even after a plain first letter.
        {"a\xFF", "A\uFFFD"},
    };
    for (const auto& [text, upper] : cases) EXPECT_EQ(upperFirst(text), upper) << text;
}

}  // namespace
}  // namespace velto::kit
