/*
 * Checks which bots count as a chat's members, and that a chat is a group only with more than one.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/ChatMembers.h"

using namespace velto::kit;

TEST(ChatMembers, OwnBotFirstThenEachOtherOnce) {
    Chat chat;
    chat.bot = BotID::claude();
    EXPECT_TRUE(memberBots(chat).empty());
    // Members that leave out the chat's own bot give no list at all.
    chat.members = std::vector<std::string>{"codex"};
    EXPECT_TRUE(memberBots(chat).empty());
    chat.members = std::vector<std::string>{"claude", "claude"};
    EXPECT_EQ(memberBots(chat), std::vector<BotID>{BotID::claude()});
    EXPECT_FALSE(isGroup(chat));
    // The own bot moves to the front, and the second "codex" is dropped.
    chat.members = std::vector<std::string>{"codex", "claude", "mybot", "codex"};
    EXPECT_EQ(memberBots(chat), (std::vector<BotID>{BotID::claude(), BotID::codex(), BotID::unknown("mybot")}));
    EXPECT_TRUE(isGroup(chat));
}
