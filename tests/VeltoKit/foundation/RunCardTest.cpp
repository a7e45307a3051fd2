/*
 * Checks how run cards are read from JSON, with a fallback for nearly every field, and how they
 * are written back. Cases go through the card helper, which reports the decoder's message when a
 * text doesn't read. The tests cover the default card, lists that are dropped whole, and when a
 * failure can be acknowledged.
 */
#include "VeltoKit/foundation/RunCard.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {
namespace {

// Only for texts that must read. A case that expects a refusal calls decode directly.
RunCard card(std::string_view text) {
    auto r = platform::json::decode<RunCard>(text);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    return std::move(r).value();
}

TEST(RunCard, OnlyAnIdGivesEveryFallback) {
    auto c = card(R"({"id":"c"})");
    EXPECT_EQ(c.kind, RunCard::Kind::result);
    EXPECT_EQ(c.state, RunCardState::done);
    EXPECT_EQ(c.updates, 1);
    EXPECT_EQ(c.at, RunCard::distantPast);
    EXPECT_EQ(c.card, (VeltoCard{"routine.result", "routine", "Ran", "", {}, {}, {}}));
    // The id is the one key without a fallback, so even a valid kind can't make up for it.
    EXPECT_FALSE(platform::json::decode<RunCard>(R"({"kind":"result"})"));
}

TEST(RunCard, DefaultCardFollowsKindStateAndRoutine) {
    auto c = card(R"({"id":"c","kind":"failure","state":"failed","routine":"Backup"})");
    // With no "card" in the text, one is built from the other fields: the failed card gets
    // "routine.failed" and the title "Failed", and the routine's name becomes the subject.
    EXPECT_EQ(c.card, (VeltoCard{"routine.failed", "routine", "Failed", "Backup", {}, {}, {}}));
    // An unfamiliar kind or state falls back to result or done; kinds are case-sensitive, so
    // "Failure" is not "failure".
    EXPECT_EQ(card(R"({"id":"c","kind":"Failure","state":"paused"})").kind, RunCard::Kind::result);
    EXPECT_EQ(card(R"({"id":"c","state":"paused"})").state, RunCardState::done);
    // written again, the default card goes out under "card"
    auto back = card(c.toJson().dump());
    EXPECT_EQ(back, c);
}

TEST(RunCard, ListsFailWholeAndCountsFallBack) {
    // Zero is a real count and is kept. The string "2" isn't converted, so it falls back to 1.
    EXPECT_EQ(card(R"({"id":"c","updates":0})").updates, 0);
    EXPECT_EQ(card(R"({"id":"c","updates":"2"})").updates, 1);
    // The second ask has a number as its question, which empties the whole list, the good first
    // ask included.
    auto asks = card(R"({"id":"c","asks":[{"id":"a"},{"id":"b","question":3}]})");
    EXPECT_TRUE(asks.asks.empty());
    auto waiting = card(R"({"id":"c","asks":[{"id":"a"},{"id":"b","state":"answered"}]})");
    ASSERT_EQ(waiting.waitingAsks().size(), 1u);
    // An ask without a state counts as waiting, so "a" is returned and the answered "b" is not.
    EXPECT_EQ(waiting.waitingAsks()[0].id, "a");
    // The entry has no "at", so the history is dropped while the card still reads.
    EXPECT_TRUE(card(R"({"id":"c","history":[{"runId":"r","summary":"s","state":"done"}]})").history.empty());
}

TEST(RunCard, FailureFacts) {
    // An empty failure object still means one open failure. Either a fixedAt or an acknowledgedAt
    // is enough to end canAcknowledge.
    auto fresh = card(R"({"id":"c","failure":{}})");
    ASSERT_TRUE(fresh.failure);
    EXPECT_EQ(fresh.failure->count, 1);
    EXPECT_TRUE(fresh.failure->open());
    EXPECT_TRUE(fresh.canAcknowledge());
    EXPECT_FALSE(card(R"({"id":"c","failure":{"fixedAt":"2024-05-01T10:00:00Z"}})").canAcknowledge());
    EXPECT_FALSE(card(R"({"id":"c","failure":{"acknowledgedAt":"2024-05-01T10:00:00Z"}})").canAcknowledge());
}

TEST(RunCard, RoundTripsEveryKey) {
    auto c = card(R"({"id":"c","kind":"failure","card":{"kind":"k","icon":"i","title":"t"},"routineId":"r","routine":"R",
        "runId":"run","state":"asking","at":"2024-05-01T10:00:00.000Z","summary":"s","updates":3,
        "history":[{"runId":"h","at":"2024-04-01T10:00:00.000Z","summary":"old","state":"failed"}],
        "asks":[{"id":"a","question":"q","options":["y","n"],"reply":true,"state":"waiting","answer":"y"}],
        "chatId":"ch","messageId":"m","failure":{"error":"e","since":"2024-04-01T10:00:00.000Z","count":2},
        "repliedAt":"2024-05-02T10:00:00.000Z"})");
    EXPECT_EQ(card(c.toJson().dump()), c);
    // ordered_json keeps the written order. A plain nlohmann json sorts its keys and would give
    // "asks" first whatever toJson wrote.
    EXPECT_EQ(nlohmann::ordered_json::parse(c.toJson().dump()).begin().key(), "id");
}

}  // namespace
}  // namespace velto::kit
