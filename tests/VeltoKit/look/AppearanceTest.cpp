/*
 * Checks the saved looks for orbs, pages and live status, and the short words drawn from them. A
 * saved id must match exactly; anything else falls back to the style's default.
 */
#include "VeltoKit/look/Appearance.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

TEST(Appearance, SavedIdsAndTheirFallbacks) {
    EXPECT_EQ(OrbStyle::fromSaved("Mark"), OrbStyle::mark);
    EXPECT_EQ(OrbStyle::fromSaved(""), OrbStyle::mark);
    EXPECT_EQ(OrbStyle::fromSaved(std::nullopt), OrbStyle::mark);
    EXPECT_EQ(OrbStyle::fromSaved("plasma"), OrbStyle::plasma);
    EXPECT_EQ(OrbStyle(OrbStyle::plasma).title(), "Plasma sphere");
    // Rows is a real style, but the capital makes the id unknown, so the default, glass, is used.
    EXPECT_EQ(PagesStyle::fromSaved("Rows"), PagesStyle::glass);
    EXPECT_EQ(PagesStyle::fromSaved("compact"), PagesStyle::compact);
    EXPECT_EQ(PagesStyle(PagesStyle::compact).tileMinimum(), 128);
    EXPECT_FALSE(PagesStyle(PagesStyle::rows).tileMinimum());
    EXPECT_EQ(LiveStyle::fromSaved("glow "), LiveStyle::quiet);
    EXPECT_EQ(LiveStyle::fromSaved("pill"), LiveStyle::pill);
    EXPECT_EQ(std::string(LiveStyle::defaultsKey) + std::string(OrbStyle::defaultsKey) + PagesStyle::defaultsKey,
              "appearance.liveappearance.orbsappearance.pages");
    std::vector<std::string> still;
    // Relies on avatar being the last value and on the values running from 0 without gaps.
    for (int i = 0; i <= OrbStyle::avatar; ++i)
        if (!OrbStyle(static_cast<OrbStyle::Value>(i)).isMoving()) still.emplace_back(OrbStyle(static_cast<OrbStyle::Value>(i)).id());
    EXPECT_EQ(still, (std::vector<std::string>{"glass", "avatar"}));
}

TEST(Appearance, OrbLetterAndPillWords) {
    // The first letter or digit counts, upper-cased: ß grows to SS, and a combining accent stays
    // with its letter.
    struct Case {
        const char* name;
        const char* letter;
    } cases[] = {{"  ...claude", "C"}, {"!!", "?"}, {"", "?"}, {" 7 bots", "7"}, {"\u00E9mile", "\u00C9"}, {"\u00DFtudio", "SS"}, {"-e\u0301mile", "E\u0301"}};
    for (const auto& c : cases) EXPECT_EQ(OrbStyle::letter(c.name), c.letter) << c.name;
    EXPECT_EQ(LiveStyle::pillWords("Working", 75, false), "Working \u00B7 1m");
    // 75 seconds is one whole minute; the short form drops the word only when there is a time.
    EXPECT_EQ(LiveStyle::pillWords("Working", 75, true), "1m");
    EXPECT_EQ(LiveStyle::pillWords("Asking", std::nullopt, true), "Asking");
}

}  // namespace
}  // namespace velto::kit
