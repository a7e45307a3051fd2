/*
 * Pins how a bot and its parts are read from JSON and written back, and how a control settles on a
 * value. Reading mixes strict fields, whose bad values fail the whole bot, with lenient ones that
 * fall back. Ids keep words they don't know, so a bot of an unfamiliar kind still reads and writes
 * its own id.
 */
#include "VeltoKit/foundation/Bot.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::compact;
using test::mustRead;
using test::written;

TEST(BotID, KeepsUnknownWordsAndMatchesExactly) {
    struct Case {
        const char* text;
        BotID::Case kind;
    } cases[] = {{"hermes", BotID::Case::hermes}, {"claude", BotID::Case::claude}, {"codex", BotID::Case::codex},
                 {"Claude", BotID::Case::unknown}, {"gemini", BotID::Case::unknown}, {"", BotID::Case::unknown}};
    for (const auto& c : cases) {
        BotID id = BotID::fromRaw(c.text);
        EXPECT_EQ(id.kind(), c.kind) << c.text;
        EXPECT_EQ(id.rawValue(), c.text);
    }
    // Equality looks at the kind as well as the text. Text from outside should go through fromRaw,
    // which picks the known kind when there is one.
    EXPECT_NE(BotID::unknown("hermes"), BotID::hermes());
    std::unordered_set<BotID> seen{BotID::claude(), BotID::unknown("gemini"), BotID::fromRaw("claude")};
    // fromRaw("claude") equals claude(), so three ids leave two in the set; equal ids must hash
    // alike for this to hold.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.contains(BotID::unknown("gemini")));
    EXPECT_FALSE(seen.contains(BotID::unknown("claude")));
    ASSERT_EQ(BotID::allCases().size(), 3u);
    EXPECT_EQ(BotID::allCases()[0], BotID::hermes());
}

constexpr const char* fullBot = R"({"id":"claude","name":"Claude","look":{"symbol":"sparkle","color":"orange"},
  "machine":"mini","sleeps":true,"online":true,"available":false,"why":"busy",
  "controls":[{"id":"model","name":"Model","category":"main","value":"a","choices":[{"value":"a","name":"A"}],"usual":"a"}],
  "commands":[{"name":"/plan","description":"Plan it"}],"computers":["mini","air"],"made":true,"provider":"anthropic","draft":true})";

TEST(Bot, RoundTripsEveryKeyInOrder) {
    Bot bot = mustRead<Bot>(fullBot);
    EXPECT_EQ(bot.id, BotID::claude());
    ASSERT_TRUE(bot.look);
    EXPECT_EQ(bot.look->color, "orange");
    EXPECT_EQ(bot.available, false);
    ASSERT_EQ(bot.controls.size(), 1u);
    EXPECT_EQ(bot.controls[0].usual, "a");
    EXPECT_EQ(written(bot), compact(fullBot));
    EXPECT_EQ(mustRead<Bot>(written(bot)), bot);
}

TEST(Bot, AvailableFollowsOnlineWhenAbsentAndIsNoneWhenNull) {
    Bot absent = mustRead<Bot>(R"({"id":"codex","name":"C","machine":"m","online":true})");
    EXPECT_EQ(absent.available, true);
    EXPECT_FALSE(absent.sleeps);
    EXPECT_FALSE(absent.draft);
    Bot null = mustRead<Bot>(R"({"id":"codex","name":"C","machine":"m","online":true,"available":null})");
    EXPECT_EQ(null.available, std::nullopt);
    // none is written as an explicit null, a false draft not at all
    EXPECT_EQ(written(null), compact(R"({"id":"codex","name":"C","machine":"m","sleeps":false,"online":true,
        "available":null,"controls":[],"commands":[],"computers":[],"made":false})"));
    // Only a missing key takes the online value; a value of the wrong type fails the bot.
    EXPECT_FALSE(test::read<Bot>(R"({"id":"codex","name":"C","machine":"m","online":true,"available":"yes"})"));
}

TEST(Bot, FallsBackOnLenientFieldsAndFailsOnRequiredOnes) {
    // Damage spreads differently by field: a look without a color is lost whole, control x without
    // a category is dropped alone, and the 3 in computers empties that list.
    Bot bot = mustRead<Bot>(R"({"id":"gemini","name":"G","machine":"m","online":false,
        "look":{"symbol":"only"},
        "controls":[{"id":"x","name":"X","value":"a","choices":[]},{"id":"y","name":"Y","category":"c","value":"a","choices":[]}],
        "commands":"nope","computers":["a",3],"made":"yes","provider":7,"draft":1})");
    EXPECT_EQ(bot.id, BotID::unknown("gemini"));
    EXPECT_FALSE(bot.look);
    ASSERT_EQ(bot.controls.size(), 1u);
    EXPECT_EQ(bot.controls[0].id, "y");
    EXPECT_TRUE(bot.commands.empty());
    EXPECT_TRUE(bot.computers.empty());
    EXPECT_FALSE(bot.made);
    EXPECT_FALSE(bot.provider);
    EXPECT_FALSE(bot.draft);
    EXPECT_EQ(compact(written(bot)).find("gemini") != std::string::npos, true);

    // The last cases have every required key. sleeps and why may be left out, but a wrong type in
    // them fails the bot, unlike made or draft above.
    for (const char* bad : {R"({"name":"G","machine":"m","online":true})", R"({"id":"x","machine":"m","online":true})",
                            R"({"id":"x","name":"G","online":true})", R"({"id":"x","name":"G","machine":"m"})",
                            R"({"id":"x","name":"G","machine":"m","online":true,"sleeps":"no"})",
                            R"({"id":"x","name":"G","machine":"m","online":true,"why":4})",
                            R"({"id":5,"name":"G","machine":"m","online":true})"})
        EXPECT_FALSE(test::read<Bot>(bad)) << bad;
}

TEST(BotControl, RealPicksWantedUsualCurrentOrFirst) {
    // real() tries the wanted value, then the usual one, then the current one, and takes the first
    // that is among the choices. Here c isn't a choice, so the usual b wins over the current a.
    BotControl c{"m", "Model", "main", "a", {{"a", "A"}, {"b", "B"}}, "b"};
    EXPECT_EQ(c.real("a"), "a");
    EXPECT_EQ(c.real("c"), "b");
    BotControl noUsual{"m", "Model", "main", "a", {{"a", "A"}, {"b", "B"}}, std::nullopt};
    EXPECT_EQ(noUsual.real(""), "a");
    // Neither the usual y nor the current z is a choice, so the first choice is the last resort.
    BotControl nothingMatches{"m", "Model", "main", "z", {{"a", "A"}, {"b", "B"}}, "y"};
    EXPECT_EQ(nothingMatches.real("x"), "a");
    // A value must be among the choices to be picked, so with none there is no answer, even though
    // all three values agree.
    BotControl noChoices{"m", "Model", "main", "a", {}, "a"};
    EXPECT_EQ(noChoices.real("a"), std::nullopt);
}

TEST(Bot, WithLookChangesOnlyTheLook) {
    Bot bot = mustRead<Bot>(fullBot);
    Bot plain = bot.with(std::nullopt);
    EXPECT_FALSE(plain.look);
    // with() returns a changed copy and leaves bot alone. Putting the look back lets one
    // comparison cover all the other fields.
    plain.look = bot.look;
    EXPECT_EQ(plain, bot);
}

}  // namespace
}  // namespace velto::kit
