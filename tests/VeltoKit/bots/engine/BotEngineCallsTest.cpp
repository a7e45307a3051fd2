// The engine's look calls over a recording hub: the local colour move and a look change, and the bots
// check's adapter over the engine.

#include "VeltoKit/bots/BotEngineCalls.h"

#include <gtest/gtest.h>

#include "VeltoKit/bots/ChatEngineBots.h"
#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit {
namespace {

// The id doubles as the bot's name. A bot made without `look` has none on the hub, and that is
// what makes the move push a colour for it.
Bot madeBot(std::string id, bool made, std::optional<BotLook> look = std::nullopt) {
    Bot b = test::namedBot(BotID::fromRaw(id), id);
    b.made = made;
    b.look = std::move(look);
    return b;
}

struct EngineLooks : test::EngineFixture {
    // Wires handed to the move's second callback, in call order. The tests read it to see which
    // local colours were given up.
    std::vector<std::string> forgotten;
    // Local colours by wire, as 0xRRGGBB numbers. The move turns the first one into the named
    // colour "purple" when it pushes it.
    std::map<std::string, uint32_t> local{{"outside:A", 0xA98BFF}, {"outside:B", 0x3DCB6E}, {"outside:C", 0xFF7A66}};

    // Scripts a stream that opens with a sign of life and the bots list, then starts the engine on
    // it. The ASSERT leaves only this helper, not the test that called it.
    void goLive(std::vector<Bot> bots) {
        hub->script(velto::test::RecordingHub::Script::open(
            {HubEvent{HubEvent::Alive{}}, HubEvent{HubEvent::Bots{std::move(bots), std::nullopt}}}));
        run(engine->start());
        ASSERT_EQ(engine->connection(), HubConnection::live);
    }
    void move() { run(moving()); }
    // Hands back the move without running it, so a test can spawn it and step the loop while a
    // push is held; `move()` runs it to its end instead. Both callbacks capture `this`, so the
    // fixture has to outlive the move.
    platform::Awaitable<void> moving() {
        return moveLocalBotColours(
            engine,
            [this](const std::string& wire) -> std::optional<uint32_t> {
                auto found = local.find(wire);
                if (found == local.end()) return std::nullopt;
                return found->second;
            },
            [this](const std::string& wire) { forgotten.push_back(wire); });
    }
    std::string madeReply(const std::string& id, const char* look) {
        return std::string(R"({"bot":{"id":")") + id + R"(","name":"N","provider":"claude",)" + look +
               R"("model":"","effort":"","instructions":"","approval":"auto","places":[]}})";
    }
};

// A and C have no hub look and need a push, while B already has one. A's push fails, so its colour
// is kept; B is forgotten without a push, and C once its push is taken.
TEST_F(EngineLooks, APushThatFailsKeepsItsColourAndTheMoveGoesOn) {
    goLive({madeBot("outside:A", true), madeBot("outside:B", true, BotLook{"crown", "blue"}), madeBot("outside:C", true)});
    // The first push fails, the second is taken with the hub's own look.
    hub->fail("bot.update", HubError::unreachable());
    // Holding the calls shows that pushes go one at a time: A and C both need one, yet a single
    // call waits.
    hub->hold("bot.update");
    platform::spawn(loop, moving()).detach();
    loop.runUntilIdle();
    ASSERT_EQ(hub->waiting("bot.update"), 1u);
    hub->release("bot.update");
    loop.runUntilIdle();
    // The reply has to be in place before C's held call is released. It differs from what was
    // asked, so the check below can tell the hub's look from the local one.
    hub->reply("bot.update", madeReply("outside:C", R"("look":{"symbol":"hammer","color":"teal"},)"));
    ASSERT_TRUE(hub->release("bot.update"));
    loop.runUntilIdle();
    EXPECT_EQ(forgotten, (std::vector<std::string>{"outside:B", "outside:C"}));
    const auto sent = hub->callsOf("bot.update");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].input.value("bot", ""), "outside:A");
    EXPECT_EQ(sent[0].input["look"].dump(), R"({"symbol":"circle.fill","color":"purple"})");
    // Each push carries its own client id, so the hub can tell them apart.
    EXPECT_NE(sent[0].input.value("clientId", ""), sent[1].input.value("clientId", ""));
    // The hub's look is the one the engine now shows.
    const Bot* c = engine->state().bot(BotID::fromRaw("outside:C"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->look, (BotLook{"hammer", "teal"}));
}

TEST_F(EngineLooks, NothingMovesUnlessLiveWithTheBotsKnownAndNoOtherMove) {
    move();
    EXPECT_TRUE(forgotten.empty()) << "not live";
    EXPECT_TRUE(hub->callsOf("bot.update").empty());
    goLive({madeBot("outside:A", true), madeBot("outside:B", true, BotLook{"crown", "blue"})});
    hub->hold("bot.update");
    hub->reply("bot.update", madeReply("outside:A", ""));
    platform::spawn(loop, moving()).detach();
    loop.runUntilIdle();
    // This has to return although A's push is still held. If it pushed too, there would be two
    // calls, and running it to the end would wait on the hold.
    move();  // a second move while the first waits on its push
    EXPECT_EQ(hub->callsOf("bot.update").size(), 1u);
    EXPECT_TRUE(forgotten.empty());
    ASSERT_TRUE(hub->release("bot.update"));
    loop.runUntilIdle();
    EXPECT_EQ(forgotten, (std::vector<std::string>{"outside:A", "outside:B"}));
    // The asked-for look stays when the reply has none.
    EXPECT_EQ(engine->state().bot(BotID::fromRaw("outside:A"))->look, (BotLook{"circle.fill", "purple"}));
}

TEST_F(EngineLooks, TheAdapterStandsForItsEngine) {
    ChatEngineBots a(engine), b(engine);
    EXPECT_EQ(a.identity(), b.identity());
    // The identity is the engine's own address, so two adapters over one engine compare as the
    // same.
    EXPECT_EQ(a.identity(), engine.get());
    EXPECT_EQ(a.connection(), engine->connection());
    // Comparing addresses shows that the adapter passes on the engine's list itself and not a
    // copy.
    EXPECT_EQ(&a.bots(), &engine->bots());
}

}  // namespace
}  // namespace velto::kit
