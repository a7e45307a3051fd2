/*
 * Checks how a named hub record becomes a HubEvent. HubEvent::fromRecord picks the case by name
 * and then reads the data that case needs. Its result has two layers: the outer one fails when the
 * data of a known name is bad, and the inner one is empty when the name is unknown. Callers must
 * therefore test both before using the event, as the helper and tests here do.
 */
#include "VeltoKit/foundation/HubEvent.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

constexpr const char* chatJson = R"({"id":"c1","bot":"claude","title":"T","preview":"","busy":false,
  "createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
constexpr const char* messageJson = R"({"id":"m1","chatId":"c1","role":"bot","text":"","status":"running",
  "createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
const std::string bot = R"({"id":"claude","name":"C","machine":"m","online":true})";

// Returns the position of the held case in the variant, or size_t(-1), which matches no expected
// index. The checks inside are EXPECTs, so one bad record is reported and the remaining names
// still run.
size_t caseOf(const char* name, const std::string& data) {
    auto r = HubEvent::fromRecord(name, data);
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error().message());
    EXPECT_TRUE(r && r.value()) << name;
    return r && r.value() ? r.value()->value.index() : size_t(-1);
}

TEST(HubEvent, EachNameGivesItsCase) {
    // The index is the order of the variant's alternatives, so reordering them breaks this table.
    // From "tasks" on, the name alone decides: empty text, "not json at all" and a lone "[" are
    // all accepted because the data isn't needed.
    struct Case {
        const char* name;
        std::string data;
        size_t index;
    } cases[] = {
        {"bots", R"({"bots":[)" + bot + "]}", 0},
        {"chat", std::string(R"({"chat":)") + chatJson + "}", 1},
        {"chat-removed", R"({"id":"c1"})", 2},
        {"message", std::string(R"({"message":)") + messageJson + "}", 3},
        {"delta", R"({"chatId":"c","messageId":"m","offset":0,"text":"x"})", 4},
        {"update", R"({"chatId":"c","messageId":"m","index":0,"update":{"sessionUpdate":"plan"}})", 5},
        {"plan", R"({"project":"p"})", 6},
        {"project-files", R"({"project":"p"})", 7},
        {"message-status", R"({"chatId":"c","id":"m","status":"done","updatedAt":"2024-05-01T10:00:00Z"})", 8},
        {"tasks", "", 9},
        {"projects", "not json at all", 10},
        {"routines", "{}", 11},
        {"resync", "", 12},
        {"status", "[", 13},
    };
    for (const auto& c : cases) EXPECT_EQ(caseOf(c.name, c.data), c.index) << c.name;
}

TEST(HubEvent, PayloadsCarryTheirValues) {
    auto removed = HubEvent::fromRecord("chat-removed", R"({"id":"gone"})");
    EXPECT_EQ(removed.value()->as<HubEvent::ChatRemoved>().id, "gone");
    auto plan = HubEvent::fromRecord("project-files", R"({"project":"site"})");
    EXPECT_EQ(plan.value()->as<HubEvent::ProjectFiles>().project, "site");
    auto msg = HubEvent::fromRecord("message", std::string(R"({"message":)") + messageJson + "}");
    EXPECT_EQ(msg.value()->as<HubEvent::MessageChanged>().message.id, "m1");
}

TEST(HubEvent, UnknownNamesGiveNothingAndBadDataFails) {
    // Names match exactly, including case and the hyphen. An unknown name is a success without an
    // event, so new kinds of record don't count as errors.
    for (const char* name : {"Bots", "RESYNC", "chat_removed", "weather", ""}) {
        auto r = HubEvent::fromRecord(name, "{}");
        ASSERT_TRUE(r) << name;
        EXPECT_FALSE(r.value()) << name;
    }
    // Each record has a known name but lacks a required value or carries one of the wrong type;
    // the delta, for example, has no offset.
    struct Bad {
        const char* name;
        std::string data;
    } bad[] = {
        {"bots", "{}"},
        {"bots", R"({"bots":[],"newChatBot":4})"},
        {"chat-removed", R"({"id":5})"},
        {"chat", "{}"},
        {"message", R"({"message":{"id":"m"}})"},
        {"message-status", std::string(R"({"chatId":"c","id":"m","status":"done","updatedAt":"2024-05-01T10:00:00Z","run":{"id":1}})")},
        {"delta", R"({"chatId":"c","messageId":"m","text":"x"})"},
        {"plan", "{}"},
        {"update", "not json"},
    };
    for (const auto& b : bad) EXPECT_FALSE(HubEvent::fromRecord(b.name, b.data)) << b.name << " " << b.data;
}

TEST(HubEvent, BotsAreLenientPerRowAndKeepNewChatBot) {
    // The optional third argument receives the number of skipped rows. Here the middle row has
    // only an id, so two bots remain, codex moves to index 1 and the count is 1.
    size_t leftOut = 0;
    auto r = HubEvent::fromRecord("bots", R"({"bots":[)" + bot + R"(,{"id":"x"},)" +
                                              R"({"id":"codex","name":"X","machine":"m","online":false}],"newChatBot":"gemini"})",
                                  &leftOut);
    ASSERT_TRUE(r && r.value());
    const auto& bots = r.value()->as<HubEvent::Bots>();
    ASSERT_EQ(bots.bots.size(), 2u);
    EXPECT_EQ(bots.bots[1].id, BotID::codex());
    EXPECT_EQ(bots.newChatBot, BotID::unknown("gemini"));
    EXPECT_EQ(leftOut, 1u);
    // A null newChatBot reads as none, whereas the number 4 in the table above fails the record.
    auto none = HubEvent::fromRecord("bots", R"({"bots":[],"newChatBot":null})");
    EXPECT_FALSE(none.value()->as<HubEvent::Bots>().newChatBot);
}

TEST(HubEvent, MessageIsLenientWhereAPatchIsNot) {
    // The same run, {"id":1}, makes a "message-status" record fail above. In a full message it is
    // dropped and the rest of the message is kept.
    auto m = HubEvent::fromRecord("message", R"({"message":{"id":"m1","chatId":"c1","role":"bot","text":"","status":"done",
        "run":{"id":1},"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"}})");
    ASSERT_TRUE(m && m.value());
    EXPECT_FALSE(m.value()->as<HubEvent::MessageChanged>().message.run);
}

}  // namespace
}  // namespace velto::kit
