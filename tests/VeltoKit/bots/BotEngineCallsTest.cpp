// A bot's tests and a new look through the chat engine, over the recording hub.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/bots/BotEngineCalls.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/status/WidgetRefresh.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::kit::bots_testing {
namespace {

// Fills the record from hub-style JSON, so the fields no test sets hold decoded values, then puts
// in the caller's id and name. The JSON has no look; a test that needs one sets it on the result.
Bot listedBot(BotID id, std::string name) {
    Bot b = velto::test::mustRead<Bot>(R"({"id":"hermes","name":"","machine":"studio","online":false})");
    b.id = std::move(id);
    b.name = std::move(name);
    return b;
}

// The order of the members matters: the clock needs the loop, the centre asks the clock for the
// time and the widgets take all three, so each is built after what it uses and destroyed before
// it.
struct BotEngineCalls : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1750000000}};
    platform::WidgetCenter centre{[this] { return clock.now(); }};
    WidgetRefresh widgets{loop, clock, centre};
    HubSignals signals;
    std::shared_ptr<velto::test::RecordingHub> hub = std::make_shared<velto::test::RecordingHub>();
    std::shared_ptr<ChatEngine> engine;
    std::vector<ChatEngineField> told;
    int ids = 0;

    // With false the engine has no client at all, which is how the tests reach the answers given
    // without a hub. Such an engine gets no observer and no counted ids, as SetUp gives those to
    // the main one only.
    std::shared_ptr<ChatEngine> make(bool withClient) {
        ChatEngineContext context{loop, clock, widgets, nullptr, signals};
        return ChatEngine::make(context, {.client = withClient ? hub : nullptr,
                                          .resendWait = platform::Duration(5),
                                          .frame = platform::Duration(0),
                                          .listPace = platform::Duration(0.2),
                                          .steadyAfter = platform::Duration(30),
                                          .sendRetryWait = platform::Duration(2)});
    }
    void SetUp() override {
        engine = make(true);
        // Observing starts before the bots are applied, so what that tells lands in told as well.
        // A test that counts changes clears told first.
        engine->observe([this](ChatEngineField f) { told.push_back(f); });
        engine->newClientId = [this] { return "id-" + std::to_string(++ids); };
        // Codex has a look from the start, so a test can see that changing Claude's look leaves it
        // alone.
        Bot codex = listedBot(BotID::codex(), "Codex");
        codex.look = BotLook{"star", "#112233"};
        engine->applyEvents({HubEvent{HubEvent::Bots{{listedBot(BotID::claude(), "Claude"), codex}, BotID::codex()}}});
        loop.runUntilIdle();
    }
    // The engine goes first and the loop then runs what is still queued, while the clock, the
    // centre and the hub are alive.
    void TearDown() override {
        engine.reset();
        loop.runUntilIdle();
    }
    // Runs the work to its end on the loop and hands back the result. The work has to be finished
    // once the loop is idle, as out is then read directly.
    template <class T>
    T await(platform::Awaitable<T> work) {
        std::optional<T> out;
        // The work and the result's place are parameters, not captures: a coroutine keeps its
        // parameters in its own frame, while captures would die with the temporary lambda before
        // the loop runs.
        platform::spawn(loop, [](platform::Awaitable<T> w, std::optional<T>& o) -> platform::Awaitable<void> {
            o.emplace(co_await std::move(w));
        }(std::move(work), out)).detach();
        loop.runUntilIdle();
        return std::move(*out);
    }
    std::size_t toldOf(ChatEngineField f) const { return static_cast<std::size_t>(std::count(told.begin(), told.end(), f)); }
    // The look is raw JSON put between two keys, so it is either empty or a whole "look" pair with
    // its comma at the end.
    static std::string madeBot(const std::string& id, const std::string& look) {
        // The hub answers a change with the bot under "bot".
        return R"({"bot":{"id":")" + id + R"(","name":"N","provider":"p",)" + look +
               R"("model":"m","effort":"e","instructions":"","approval":"ask","places":[]}})";
    }
    // None stands both for a bot that isn't listed and for a listed one without a look.
    std::optional<BotLook> lookOf(const BotID& bot) const {
        for (const Bot& b : engine->state().bots)
            if (b.id == bot) return b.look;
        return std::nullopt;
    }
};

TEST_F(BotEngineCalls, TestsAreTheHubsReplyOrNone) {
    hub->reply("bot.tests", R"({"bot":"codex","computers":[{"machine":"studio","online":true}]})");
    const auto read = await(tests(engine, BotID::codex()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->computers.at(0).machine, "studio");
    ASSERT_EQ(hub->callsOf("bot.tests").size(), 1u);
    EXPECT_EQ(hub->callsOf("bot.tests")[0].input.dump(), R"({"bot":"codex"})");

    // A computer without its machine makes the whole reply unreadable, so the caller gets none and
    // not a shorter list.
    hub->reply("bot.tests", R"({"bot":"codex","computers":[{"online":true}]})");
    EXPECT_FALSE(await(tests(engine, BotID::codex())));
    hub->fail("bot.tests", HubError::unreachable());
    EXPECT_FALSE(await(tests(engine, BotID::codex())));
    EXPECT_FALSE(await(tests(make(false), BotID::codex())));
}

TEST_F(BotEngineCalls, ANewLookIsTheOneTheHubKeptElseTheOneAsked) {
    const BotLook asked{"bolt", "#FF0000"};
    struct Case {
        const char* name;
        std::string reply;
        BotLook kept;
    };
    // Both cases use the same engine. The first asks for bolt and ends with the hub's leaf; the
    // second starts from that leaf, so ending with bolt shows that the asked look was really
    // written.
    const std::vector<Case> cases = {
        {"the hub's own", madeBot("claude", R"("look":{"symbol":"leaf","color":"#00FF00"},)"), BotLook{"leaf", "#00FF00"}},
        {"none in the reply", madeBot("claude", ""), asked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub->reply("bot.update", c.reply);
        EXPECT_TRUE(await(setBotLook(engine, BotID::claude(), asked)).ok());
        EXPECT_EQ(lookOf(BotID::claude()), c.kept);
        EXPECT_EQ(lookOf(BotID::codex()), (BotLook{"star", "#112233"}));  // the others stay
        EXPECT_EQ(engine->state().newChatBot, BotID::codex());
    }
    const auto sent = hub->callsOf("bot.update");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].input.dump(), R"({"bot":"claude","look":{"symbol":"bolt","color":"#FF0000"},"clientId":"id-1"})");
    EXPECT_EQ(sent[1].input["clientId"], "id-2");  // a new one every time
}

TEST_F(BotEngineCalls, ALookForABotNotListedOrRefusedChangesNoBots) {
    const auto before = engine->state().bots;
    told.clear();
    // Hermes isn't among the two bots listed in SetUp. The call still succeeds, but the reply
    // neither adds a bot nor tells of a change.
    hub->reply("bot.update", madeBot("hermes", ""));
    EXPECT_TRUE(await(setBotLook(engine, BotID::hermes(), BotLook{"bolt", "#FF0000"})).ok());
    EXPECT_EQ(engine->state().bots, before);
    EXPECT_EQ(toldOf(ChatStoreField::bots), 0u);

    hub->fail("bot.update", HubError::server("No such bot."));
    const auto refused = await(setBotLook(engine, BotID::claude(), BotLook{"bolt", "#FF0000"}));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(std::holds_alternative<HubError>(refused.error()));
    EXPECT_EQ(engine->state().bots, before);

    // Without a client the failure is a HubError too, so a caller handles it the same way as a
    // refusal.
    const auto offline = await(setBotLook(make(false), BotID::claude(), BotLook{"bolt", "#FF0000"}));
    ASSERT_FALSE(offline.ok());
    EXPECT_TRUE(std::get<HubError>(offline.error()).is<HubError::NotJoined>());
}

}  // namespace
}  // namespace velto::kit::bots_testing
