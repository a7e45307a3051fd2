/*
 * Checks that a bot's asking list can be built straight from the engine's own bots, chats and
 * titles. Events fill the engine first; then the feed's cards and paused questions are matched to
 * a bot through it, and the count has to agree with the rows.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/BotFeedAskingEngine.h"
#include "VeltoKit/chat/ChatTitle.h"
#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

FeedEntry engineEntry(std::string key) {
    FeedEntry e;
    e.key = std::move(key);
    e.why = "why";
    return e;
}

FeedAsking engineAsk(std::string chat, std::string request) {
    FeedAsking a;
    a.chatId = std::move(chat);
    a.requestId = std::move(request);
    a.bot = "claude";
    return a;
}

TEST_F(EngineFixture, BotFeedAskingReadsTheEnginesBotsChatsAndTitles) {
    const Bot nova = namedBot(BotID::unknown("nova"), "Nova");
    apply({HubEvent{HubEvent::Bots{{nova}, std::nullopt}}});
    Chat c = chatAt("c1", 10, BotID::claude());
    c.title = "  Could you please check the build  ";
    apply({chatEvent(c)});

    // Sender and chat point to different bots here: Nova by name, Claude through c1. The sender's
    // name wins, and the chat decides only for the entry without a sender.
    FeedEntry byName = engineEntry("n");
    byName.sender = "Nova";
    byName.chatId = "c1";
    FeedEntry byChat = engineEntry("k");
    byChat.chatId = "c1";
    EXPECT_EQ(BotFeedAsking::bot(byName, *engine), BotID::unknown("nova"));
    EXPECT_EQ(BotFeedAsking::bot(byChat, *engine), BotID::claude());

    Feed feed;
    feed.rows = {byChat, byName};
    // c9 reaches the engine before the rows are built, so its title is found. c2 is never added,
    // so its row falls back to "a session".
    feed.asking = {engineAsk("c9", "r1"), engineAsk("c2", "r2")};
    Chat other = chatAt("c9", 20, BotID::claude());
    other.title = "Plan the trip";
    apply({chatEvent(other)});
    const auto rows = BotFeedAsking::rows(BotID::claude(), feed, *engine);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id(), "card k");
    EXPECT_EQ(std::get<BotFeedPaused>(rows[1].value).title, ChatTitle::full("Plan the trip"));
    EXPECT_EQ(std::get<BotFeedPaused>(rows[2].value).title, "a session");
    // Claude has one card and two paused questions. Nova has only the card sent under its name.
    EXPECT_EQ(BotFeedAsking::count(BotID::claude(), feed, *engine), 3);
    EXPECT_EQ(BotFeedAsking::count(BotID::unknown("nova"), feed, *engine), 1);
}

}  // namespace
}  // namespace velto::kit::test
