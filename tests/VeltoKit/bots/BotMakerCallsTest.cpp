/*
 * Checks what the bot maker's calls send to the hub and what they make of its replies. The fixture
 * gives a recording hub one good reply for each action; a test runs calls to their end and then
 * compares the hub's record of them, in the order they were made, with the expected name, JSON and
 * time limit. Tests of failures put another reply in place of the good one before they call. The
 * reading rules of the two reply records are tested without a hub, straight from JSON text.
 */
#include "VeltoKit/bots/BotMakerCalls.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using test::runToEnd;

// One test writes the decoded bot back and compares it with this text, so the keys have to stay in
// the order in which the record writes them, without spaces.
const std::string madeText =
    R"({"id":"quill","name":"Quill","provider":"claude","look":{"symbol":"pencil","color":"purple"},"model":"",)"
    R"("effort":"high","instructions":"Write.","approval":"auto","places":["/a"],"draft":true})";

// The model, effort, approval and look are left alone, so what is sent for them shows the draft's
// defaults. The quotes in the instructions test the escaping.
BotDraft quillDraft() {
    BotDraft d;
    d.name = "Quill";
    d.provider = "claude";
    d.instructions = "Write \"well\".";
    d.places = {"/a"};
    return d;
}

struct BotMakerCallsTest : ::testing::Test {
    test::RecordingHub hub;
    BotMakerCallsTest() {
        // Creating, reading and changing a bot are all answered in the same way, with the record
        // under "bot".
        for (const char* name : {"bot.create", "bot.read", "bot.update"}) hub.reply(name, R"({"bot":)" + madeText + "}");
        hub.reply("bot.providers", R"({"providers":[{"id":"claude","name":"Claude","machine":"mini","online":true}]})");
        hub.reply("bot.hello", R"({"bot":"quill","outcome":"works","word":"Works","sentence":"It answered.","draft":false})");
        hub.reply("bot.instructions.draft", R"({"instructions":"Be brief.","provider":"claude","seconds":12.5})");
        hub.reply("bot.delete", R"({"removed":"quill"})");
    }
    std::string sent(size_t i = 0) const { return platform::json::text(hub.calls.at(i).input); }
};

TEST_F(BotMakerCallsTest, EachActionSendsItsNameInputAndLimit) {
    // Only the update gets a look, so the table shows both forms: create leaves the key out,
    // update puts it between the draft's keys and the client id.
    BotDraft withLook = quillDraft();
    withLook.look = BotLook{"pencil", "purple"};
    EXPECT_TRUE(runToEnd(botProviders(hub)));
    EXPECT_TRUE(runToEnd(createBot(hub, quillDraft(), "c1")));
    EXPECT_TRUE(runToEnd(readBot(hub, "quill")));
    EXPECT_TRUE(runToEnd(updateBot(hub, "quill", withLook, "c2")));
    EXPECT_TRUE(runToEnd(sayHello(hub, "quill")));
    EXPECT_TRUE(runToEnd(draftBotInstructions(hub, "Writes letters", "claude", "Quill")));
    EXPECT_TRUE(runToEnd(deleteBot(hub, "quill", "c3")));

    const std::string draftKeys =
        R"("name":"Quill","provider":"claude","model":"","effort":"","instructions":"Write \"well\".","approval":"auto","places":["/a"])";
    struct Expected {
        std::string name;
        std::string input;
        std::optional<double> limit;
    };
    const Expected expected[] = {
        {"bot.providers", "{}", std::nullopt},
        {"bot.create", "{" + draftKeys + R"(,"clientId":"c1"})", std::nullopt},
        {"bot.read", R"({"bot":"quill"})", std::nullopt},
        {"bot.update", R"({"bot":"quill",)" + draftKeys + R"(,"look":{"symbol":"pencil","color":"purple"},"clientId":"c2"})",
         std::nullopt},
        {"bot.hello", R"({"bot":"quill"})", 90.0},
        {"bot.instructions.draft", R"({"description":"Writes letters","provider":"claude","name":"Quill"})", 150.0},
        {"bot.delete", R"({"bot":"quill","clientId":"c3"})", std::nullopt},
    };
    // Has to stop the test when the number differs, as the loop below uses one index for both
    // lists.
    ASSERT_EQ(hub.calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(hub.calls[i].name, expected[i].name);
        EXPECT_EQ(sent(i), expected[i].input) << expected[i].name;
        // A call without a limit reads as 0 here, so it fails the comparison and the loop goes on
        // to the other calls.
        if (expected[i].limit)
            EXPECT_EQ(hub.calls[i].timeout.value_or(platform::Duration(0)).count(), *expected[i].limit);
        else
            EXPECT_FALSE(hub.calls[i].timeout) << expected[i].name << " takes the usual 20 s";
    }
}

TEST_F(BotMakerCallsTest, RepliesAreReadAsTheirRecords) {
    auto made = runToEnd(readBot(hub, "quill"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->look, (BotLook{"pencil", "purple"}));
    EXPECT_TRUE(made->draft);
    EXPECT_EQ(platform::json::text(made->toJson()), madeText);

    auto providers = runToEnd(botProviders(hub));
    ASSERT_TRUE(providers);
    ASSERT_EQ(providers->size(), 1u);
    EXPECT_EQ(providers->at(0).id, BotID::claude());

    auto hello = runToEnd(sayHello(hub, "quill"));
    ASSERT_TRUE(hello);
    EXPECT_TRUE(hello->works());
    // The fixture's reply has no seconds, which reads as none and not as zero.
    EXPECT_EQ(hello->seconds, std::nullopt);

    auto written = runToEnd(draftBotInstructions(hub, "d", "claude", "Q"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->seconds, 12.5);
}

TEST(MadeBot, ReadingRules) {
    auto read = [](std::string text) { return platform::json::decode<MadeBot>(text); };
    // Has the required keys except the places; each case adds those and the part it is about.
    const std::string base =
        R"("id":"q","name":"Q","provider":"claude","model":"","effort":"","instructions":"","approval":"ask")";

    // A look that is text and not an object is dropped, and the rest of the bot is still read.
    // Writing it back leaves the look out but states the draft flag, though the text read had
    // none.
    auto blueLook = read("{" + base + R"(,"look":"blue","places":[]})");
    ASSERT_TRUE(blueLook);
    EXPECT_EQ(blueLook->look, std::nullopt);
    EXPECT_FALSE(blueLook->draft);
    EXPECT_EQ(platform::json::text(blueLook->toJson()), "{" + base + R"(,"places":[],"draft":false})")
        << "written without a look";

    auto oddDraft = read("{" + base + R"(,"places":[],"draft":"yes"})");
    ASSERT_TRUE(oddDraft);
    EXPECT_FALSE(oddDraft->draft);

    EXPECT_FALSE(read("{" + base + "}")) << "places are required";
    EXPECT_FALSE(read(R"({"id":"q","places":[]})"));
    // Places are stricter than the look: a wrong type fails the whole record.
    EXPECT_FALSE(read("{" + base + R"(,"places":"/a"})"));
}

TEST(BotHello, ReadingRules) {
    auto read = [](std::string text) { return platform::json::decode<BotHello>(text); };
    EXPECT_FALSE(read(R"({"bot":"q","outcome":"works","word":"Works","sentence":"s"})")) << "without draft";
    // The outcome is compared with its case, so "Works" reads well but doesn't count as working.
    // The whole number 3 is accepted for the seconds.
    auto capital = read(R"({"bot":"q","outcome":"Works","word":"Works","sentence":"s","seconds":3,"draft":true})");
    ASSERT_TRUE(capital);
    EXPECT_FALSE(capital->works());
    EXPECT_EQ(capital->seconds, 3.0);
}

TEST_F(BotMakerCallsTest, FailuresAndBadRepliesPassToTheCaller) {
    // Valid JSON without "removed" is a decoding failure, so a deletion counts as done only when
    // the hub names what it removed.
    hub.reply("bot.delete", R"({"gone":true})");
    auto removed = runToEnd(deleteBot(hub, "quill", "c"));
    ASSERT_FALSE(removed);
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(removed.error()));

    hub.reply("bot.read", "<html><body>200 OK</body></html>");
    auto html = runToEnd(readBot(hub, "quill"));
    ASSERT_FALSE(html);
    EXPECT_FALSE(failureDescription(html.error()).empty());

    // The record's key stands at the top and not under "bot", so it isn't found.
    hub.reply("bot.create", R"({"id":"q"})");
    EXPECT_FALSE(runToEnd(createBot(hub, quillDraft(), "c"))) << "a reply without \"bot\"";

    // The hub's own error reaches the caller as it was, with its words, and isn't wrapped in
    // another.
    hub.fail("bot.hello", HubError::server("bot.hello isn't on the list."));
    auto old = runToEnd(sayHello(hub, "quill"));
    ASSERT_FALSE(old);
    EXPECT_EQ(std::get<HubError>(old.error()), HubError::server("bot.hello isn't on the list."));

    // About a million letters (1 << 20 is 1,048,576). Reading sets no limit on the name; the limit
    // of 40 shows up only when a draft made from the bot is asked for problems.
    const std::string longName(1 << 20, 'n');
    hub.reply("bot.read", R"({"bot":{"id":"q","name":")" + longName +
                              R"(","provider":"p","model":"","effort":"","instructions":"","approval":"ask","places":[]}})");
    auto big = runToEnd(readBot(hub, "q"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->name.size(), longName.size());
    BotDraft d(*big);
    EXPECT_EQ(d.nameProblem({}), "Keep the name under 40 letters.");
}

}  // namespace
}  // namespace velto::kit
