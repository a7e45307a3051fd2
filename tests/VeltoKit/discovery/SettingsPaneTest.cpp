/*
 * Checks how text names a settings pane, by three routes. fromRaw takes only a pane's own name,
 * fromSlug also takes aliases such as voice for chats, and fromSaved reads those too but falls
 * back to appearance.
 */
#include <gtest/gtest.h>

#include "VeltoKit/discovery/SettingsPane.h"

using velto::kit::SettingsPane;

TEST(SettingsPane, SlugsAndSavedChoices) {
    EXPECT_EQ(SettingsPane::fromSlug("voice"), SettingsPane::chats);
    EXPECT_EQ(SettingsPane::fromSlug("computers"), SettingsPane::advanced);
    EXPECT_EQ(SettingsPane::fromSlug("bot-tools"), SettingsPane::bots);
    // Letter case counts in slugs, and an alias such as voice is no raw value.
    EXPECT_FALSE(SettingsPane::fromSlug("Voice"));
    EXPECT_FALSE(SettingsPane::fromRaw("voice"));
    EXPECT_EQ(SettingsPane::fromSaved(std::nullopt), SettingsPane::appearance);
    EXPECT_EQ(SettingsPane::fromSaved("sidebar"), SettingsPane::appearance);
    EXPECT_EQ(SettingsPane::fromSaved("backup"), SettingsPane::backup);
    EXPECT_EQ(SettingsPane::fromSaved("nothing"), SettingsPane::appearance);
    EXPECT_EQ(SettingsPane(SettingsPane::chats).title(), "Chats & Voice");
    EXPECT_EQ(SettingsPane::groups().size(), 13u);
    EXPECT_EQ(SettingsPane::groups()[10].title, "Devices");
}

TEST(SettingsPane, SavedTextsTable) {
    struct Case {
        std::optional<std::string_view> saved;
        SettingsPane want;
    } cases[] = {
        {std::nullopt, SettingsPane::appearance}, {"voice", SettingsPane::chats},
        {"computers", SettingsPane::advanced},   {"velto", SettingsPane::advanced},
        {"CHATS", SettingsPane::appearance},     {"Updates", SettingsPane::appearance},
        {"new-chats", SettingsPane::chats},      {"modules", SettingsPane::modules},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsPane::fromSaved(c.saved), c.want) << c.saved.value_or("(none)");
    // fromSaved would give appearance for sidebar either way, so only fromSlug, which has no
    // fallback, shows that it is a real alias.
    EXPECT_EQ(SettingsPane::fromSlug("sidebar"), SettingsPane::appearance);
    EXPECT_FALSE(SettingsPane::fromRaw("sidebar"));
    ASSERT_EQ(SettingsPane::allCases.size(), 9u);
    // Each pane's slug equals its raw value, so aliases are read but never come back from slug().
    for (auto pane : SettingsPane::allCases) {
        EXPECT_EQ(SettingsPane::fromRaw(pane.rawValue()), pane);
        EXPECT_EQ(pane.slug(), pane.rawValue());
    }
    EXPECT_EQ(SettingsPane::defaultsKey, "settings.category");
}
