#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/chat/ChatState.h"

namespace velto::kit {
namespace {

Bot bot(BotID id, std::string name, bool made = false) {
    Bot b = test::mustRead<Bot>(R"({"id":"hermes","name":"","machine":"studio","online":false})");
    b.id = std::move(id);
    b.name = std::move(name);
    b.made = made;
    return b;
}

TEST(ChatStateBots, NamesAndStatusOfKnownAndUnknownBots) {
    ChatState state;
    EXPECT_EQ(state.name(BotID::codex()), "Codex");
    EXPECT_EQ(state.name(BotID::fromRaw("outside:Mail sorter")), "Mail sorter");
    EXPECT_EQ(state.status(BotID::codex()), StatusWord::unknown);
    state.bots = {bot(BotID::codex(), "Builder"), bot(BotID::fromRaw("scout"), "Scout one"), bot(BotID::codex(), "Later")};
    state.bots[0].available = false;
    EXPECT_EQ(state.name(BotID::codex()), "Builder");
    EXPECT_EQ(state.status(BotID::codex()), StatusWord::offline);
    EXPECT_EQ(state.name(BotID::fromRaw("scout")), "Scout one");
    EXPECT_EQ(state.name(BotID::fromRaw("Scout")), "Scout");  // an unknown id matches its own text only
    EXPECT_EQ(state.bot(BotID::hermes()), nullptr);
}

TEST(ChatStateBots, ChoicesBeforeAndAfterTheHubListedItsBots) {
    ChatState state;
    EXPECT_EQ(state.botChoices(), (std::vector<BotID>{BotID::hermes(), BotID::claude(), BotID::codex()}));
    state.botsKnown = true;
    EXPECT_TRUE(state.botChoices().empty());
    state.bots = {bot(BotID::claude(), "Claude"), bot(BotID::fromRaw("outside:x"), "x", true), bot(BotID::codex(), "Codex"),
                  bot(BotID::hermes(), "Hermes")};
    const std::vector<BotID> all{BotID::claude(), BotID::fromRaw("outside:x"), BotID::codex(), BotID::hermes()};
    EXPECT_EQ(state.botChoices(), all);
    EXPECT_EQ(state.chatBots(std::nullopt), all);
    EXPECT_EQ(state.chatBots(true), all);
    EXPECT_EQ(state.chatBots(false), std::vector<BotID>{BotID::fromRaw("outside:x")});
}

}  // namespace
}  // namespace velto::kit
