#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/chat/HubName.h"

namespace velto::kit {
namespace {

Message botMessage(std::string_view status, std::string_view updates) {
    std::string text = R"({"id":"m1","chatId":"c","role":"bot","text":"","status":")" + std::string(status) +
                       R"(","updates":)" + std::string(updates) +
                       R"(,"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})";
    auto m = platform::json::decode<Message>(text);
    EXPECT_TRUE(m) << (m ? "" : m.error().message());
    return m ? *m : Message{};
}

TEST(BotQuestionTest, WaitingQuestionOfAMessage) {
    const std::string updates = R"([
        {"sessionUpdate":"_permission_request","requestId":"r1","title":"Run ls"},
        {"sessionUpdate":"_permission_request","requestId":"r2","plain":"Edit a file","title":"edit"},
        {"sessionUpdate":"_permission_request","title":"no id"},
        {"sessionUpdate":"_permission_request","requestId":"r3"},
        {"sessionUpdate":"_permission_answered","requestId":"r3"}])";
    auto running = botMessage("running", updates);
    auto waiting = waitingQuestions(running);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].title, "Run ls");
    EXPECT_EQ(waiting[1].messageId, "m1");
    EXPECT_EQ(waitingQuestion(running), "Edit a file");
    EXPECT_FALSE(waitingQuestion(botMessage("done", updates)));
    EXPECT_EQ(waitingQuestion(botMessage("waiting", R"([{"sessionUpdate":"_permission_request","requestId":"x"}])")),
              "Use a tool");
    EXPECT_FALSE(waitingQuestion(botMessage("running", "[]")));
}

TEST(BotQuestionTest, HubNameOfABot) {
    auto bot = [](std::string_view id, std::string_view name) {
        auto b = platform::json::decode<Bot>(R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
                                              R"(","machine":"","online":true})");
        EXPECT_TRUE(b) << (b ? "" : b.error().message());
        return *b;
    };
    Bot claude = bot("claude", "Clive"), other = bot("outside:x", "X"), second = bot("claude", "Later");
    std::vector<Bot> bots{claude, other, second};
    EXPECT_EQ(hubName(bots, BotID::claude()), "Clive");
    EXPECT_EQ(hubName(bots, BotID::unknown("outside:x")), "X");
    EXPECT_FALSE(hubName(bots, BotID::unknown("claude2")));
    EXPECT_FALSE(hubName(bots, BotID::codex()));
}

}  // namespace
}  // namespace velto::kit
