/*
 * Checks how the answer about where a chat can run is read from JSON, how its rules choose a
 * computer, and what is sent to the hub. Reading is lenient inside the answer but strict about its
 * frame: a bad computer is dropped or given defaults, while a missing bot or default fails the
 * read. The call builds its input with the same function the byte tests pin, and hands back either
 * the parsed places or the error.
 */
#include <gtest/gtest.h>

#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/chat/ChatPlaces.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

TEST(ChatPlacesRead, OneOddComputerNeverHidesTheOthers) {
    auto p = mustRead<ChatPlaces>(R"({"bot":"claude","default":"studio","busyOn":7,"computers":[
        {"machine":"studio","online":true,"ready":true,"why":"fine","hasProject":true,"waits":"queue",
         "copy":{"kind":"copy","fresh":"yes","syncedAt":"2026-01-15T05:01:00Z"}},
        {"online":true},
        {"machine":"laptop","copy":"not an object"},
        {"machine":"attic","online":"yes","ready":1}],
        "lease":{"machine":"studio","chatId":"c1"}})");
    // Four entries go in and three come out: the one without a machine cannot be named and is
    // dropped, so laptop sits at index 1 and attic at index 2.
    ASSERT_EQ(p.computers.size(), 3u);
    // The number 7 is no machine name, so it reads as not busy anywhere instead of failing the
    // whole answer.
    EXPECT_EQ(p.busyOn, std::nullopt);
    EXPECT_TRUE(p.computers[0].ready);
    EXPECT_EQ(p.computers[0].copy->kind, CopyKind::copy());
    EXPECT_EQ(p.computers[0].copy->fresh, status::Proof::yes);
    EXPECT_EQ(p.computers[1].copy, std::nullopt);
    EXPECT_FALSE(p.computers[2].online);  // read as offline and not ready
    EXPECT_FALSE(p.computers[2].ready);
    // The lease in the JSON has no state, so this is the reader's default.
    EXPECT_EQ(p.lease->state, "working");
    // Writing and reading again must give an equal value, including the defaults filled in above.
    EXPECT_EQ(mustRead<ChatPlaces>(velto::test::written(p)), p);

    // A null default counts as missing, but an empty string, as in the next read, is a valid
    // answer.
    for (const char* bad : {R"({"default":"studio"})", R"({"bot":"claude"})", R"({"bot":"claude","default":null})"})
        EXPECT_FALSE(velto::test::read<ChatPlaces>(bad)) << bad;
    auto noList = mustRead<ChatPlaces>(R"({"bot":"claude","default":"","computers":{"machine":"x"}})");
    EXPECT_TRUE(noList.computers.empty());
}

// The busy machine wins over the pick, and the pick over the fallback. A move needs a pick that
// differs from a known fallback while nothing is busy.
TEST(ChatPlacesRules, ShownMovesAndPicking) {
    ChatPlaces p;
    p.fallback = "studio";
    ChatPlace studio, laptop;
    studio.machine = "studio";
    laptop.machine = "laptop";
    p.computers = {studio, laptop};
    struct Case {
        std::optional<std::string> busyOn, picked;
        std::string shown;
        bool moves, canPick;
    } cases[] = {
        {std::nullopt, std::nullopt, "studio", false, true},
        {std::nullopt, "studio", "studio", false, true},
        {std::nullopt, "laptop", "laptop", true, true},
        {"attic", "laptop", "attic", false, false},  // bound: shown there, never moves, no pick
    };
    for (const auto& k : cases) {
        p.busyOn = k.busyOn;
        EXPECT_EQ(p.shown(k.picked), k.shown);
        EXPECT_EQ(p.moves(k.picked), k.moves);
        EXPECT_EQ(p.canPick(), k.canPick);
    }
    p.busyOn.reset();
    p.fallback = "";
    EXPECT_FALSE(p.moves("laptop"));  // no known default
    // One computer is left, so there is nothing to choose between.
    p.computers.pop_back();
    EXPECT_FALSE(p.canPick());
}

TEST(ChatActionInputs, ExactBytes) {
    // An existing chat is named by its id alone and the project is left out; a new chat sends its
    // bot, plus the project if there is one.
    EXPECT_EQ(chatPlacesInput(Route::chat("c1"), "proj").dump(), R"({"chatId":"c1"})");
    EXPECT_EQ(chatPlacesInput(Route::new_(BotID::codex()), "proj").dump(), R"({"bot":"codex","project":"proj"})");
    EXPECT_EQ(chatPlacesInput(Route::new_(BotID::fromRaw("outside:x")), std::nullopt).dump(), R"({"bot":"outside:x"})");
    EXPECT_EQ(switchBotInput("c1", BotID::hermes(), "K").dump(), R"({"chatId":"c1","bot":"hermes","clientId":"K"})");
    EXPECT_EQ(membersInput("c1", {BotID::claude(), BotID::fromRaw("scout")}, "K").dump(),
              R"({"chatId":"c1","members":["claude","scout"],"clientId":"K"})");
}

TEST(ChatPlacesCall, AsksTheHubAndPassesFailuresOn) {
    velto::test::RecordingHub hub;
    hub.reply("chat.places", R"({"bot":"claude","default":"studio","computers":[{"machine":"studio"}]})");
    auto answer = velto::test::runToEnd(places(hub, Route::chat("c1"), "ignored"));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value().computers.size(), 1u);
    ASSERT_EQ(hub.callsOf("chat.places").size(), 1u);
    EXPECT_EQ(hub.callsOf("chat.places")[0].input.dump(), R"({"chatId":"c1"})");

    // Without a default the reply cannot be read, and the decode error must reach the caller as
    // the result's error.
    hub.reply("chat.places", R"({"bot":"claude"})");
    auto unread = velto::test::runToEnd(places(hub, Route::new_(BotID::claude()), std::nullopt));
    ASSERT_FALSE(unread.ok());
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(unread.error()));
}

}  // namespace
}  // namespace velto::kit
