#include <gtest/gtest.h>

#include "VeltoKit/discovery/SettingsPane.h"

using velto::kit::SettingsPane;

TEST(SettingsPane, SlugsAndSavedChoices) {
    EXPECT_EQ(SettingsPane::fromSlug("voice"), SettingsPane::chats);
    EXPECT_EQ(SettingsPane::fromSlug("computers"), SettingsPane::advanced);
    EXPECT_EQ(SettingsPane::fromSlug("bot-tools"), SettingsPane::bots);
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
