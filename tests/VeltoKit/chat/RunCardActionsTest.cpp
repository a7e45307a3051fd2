// The engine's run-card actions over the recording hub: what each sends, the client id kept across a
// retry the hub may have taken, what comes back, and the forms without a hub.

#include <gtest/gtest.h>

#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "tests/VeltoKit/chat/EngineTesting.h"
#include "tests/support/RunOnLoop.h"
#include "VeltoKit/chat/RunCardActions.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit::test {
namespace {

using velto::test::runOnLoop;

// Fills the fields the actions use. The default routine name serves tests that do not look at it.
RunCard cardOf(std::string id, std::string runId, std::string routine = "Morning news") {
    RunCard card;
    card.id = std::move(id);
    card.runId = std::move(runId);
    card.routine = std::move(routine);
    return card;
}

RunCardAsk askOf(std::string id) {
    RunCardAsk ask;
    ask.id = std::move(id);
    ask.question = "Which feed?";
    return ask;
}

struct RunCardActions : EngineFixture {
    // Gives the input of one recorded call as JSON text, counted from zero among the calls of that
    // name. Comparing whole texts makes an extra or a missing key fail the test, and at() throws
    // if the call was never made.
    std::string inputOf(const std::string& name, std::size_t at = 0) const {
        return platform::json::text(hub->callsOf(name).at(at).input);
    }
    // The client id is generated anew, so tests read it back from the recorded call and build it
    // into the text they expect.
    std::string clientIdOf(const std::string& name, std::size_t at) const {
        return hub->callsOf(name).at(at).input.at("clientId").get<std::string>();
    }
};

TEST_F(RunCardActions, eachSendsItsActionWithExactlyTheGivenKeys) {
    // The keys come as k2 before k1, so any sorting on the way would show. This one reply serves
    // all three calls in the loop below.
    hub->reply("routine.cards", R"({"cards":[{"key":"k2","bot":"claude","run":{"id":"c2"}},)"
                                R"({"key":"k1","bot":"scout","chatId":"ch","run":{"id":"c1"}}]})");
    hub->reply("routine.result",
               R"({"runId":"run-1","routineId":"r1","routine":"Morning news","output":"All quiet.","cut":false})");
    hub->reply("routine.card", R"({"ok":true})");
    hub->reply("inbox.answer", R"({})");

    struct Case {
        const char* name;
        std::optional<BotID> bot;
        std::optional<std::string> routine;
        std::string input;
    };
    // A bot or routine key is sent when its value is given and left out otherwise, while the limit
    // goes along in all three cases. A bot id that is not one of the known ones passes through as
    // its raw text.
    const std::vector<Case> cards = {
        {"neither", std::nullopt, std::nullopt, R"({"limit":100})"},
        {"a bot", BotID::claude(), std::nullopt, R"({"bot":"claude","limit":100})"},
        {"an unknown bot and a routine", BotID::fromRaw("scout"), "r1", R"({"bot":"scout","routineId":"r1","limit":100})"},
    };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(cards[i].name);
        auto got = runOnLoop(loop, runCards(engine, cards[i].bot, cards[i].routine));
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), 2u);
        EXPECT_EQ((*got)[0].key, "k2") << "the hub's order";
        EXPECT_EQ((*got)[1].chatId, std::optional<std::string>("ch"));
        // There is one call per case, so the case index is also the call index.
        EXPECT_EQ(inputOf("routine.cards", i), cards[i].input);
    }

    // The run is looked up by the card's run id; the card's own id is not sent.
    auto run = runOnLoop(loop, result(engine, cardOf("card-1", "run-1")));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->output, "All quiet.");
    EXPECT_EQ(inputOf("routine.result"), R"({"runId":"run-1"})") << "no client id: it only reads";

    EXPECT_EQ(runOnLoop(loop, acknowledge(engine, cardOf("card-1", "run-1"))), std::nullopt);
    const std::string ackId = clientIdOf("routine.card", 0);
    // The id has to parse as a UUID, which comparing the input with itself below would not show.
    EXPECT_TRUE(platform::Uuid::parse(ackId));
    EXPECT_EQ(inputOf("routine.card"), R"({"cardId":"card-1","clientId":")" + ackId + R"("})");

    // With neither answer nor note, their keys are absent instead of null. The second call gives
    // both and shows them between the ask id and the client id.
    EXPECT_EQ(runOnLoop(loop, answer(engine, askOf("ask-1"), std::nullopt, std::nullopt)), std::nullopt);
    EXPECT_EQ(inputOf("inbox.answer", 0), R"({"askId":"ask-1","clientId":")" + clientIdOf("inbox.answer", 0) + R"("})");
    EXPECT_EQ(runOnLoop(loop, answer(engine, askOf("ask-1"), "BBC", "and the weather")), std::nullopt);
    EXPECT_EQ(inputOf("inbox.answer", 1), R"({"askId":"ask-1","answer":"BBC","note":"and the weather","clientId":")" +
                                              clientIdOf("inbox.answer", 1) + R"("})");
    EXPECT_NE(clientIdOf("inbox.answer", 0), clientIdOf("inbox.answer", 1)) << "a success lets its id go";
    EXPECT_TRUE(engine->actionIDs.empty());
}

TEST_F(RunCardActions, aRetryAfterAFailureTheHubMayHaveTakenSendsTheSameClientId) {
    struct Case {
        const char* name;
        HubFailure failure;
        // Whether the retry must repeat the client id, which holds when the failure leaves open
        // whether the hub acted.
        bool sameId;
    };
    // The first three failures may come after the hub has done the work, so the id is kept and the
    // hub can recognise the repeat. The last two are a definite no, so the next press counts as a
    // new action.
    const std::vector<Case> cases = {
        {"a 5xx", HubError::failing("Internal error"), true},
        {"no answer", HubError::unreachable(), true},
        {"the gateway", HubError::gateway(), true},
        {"a 4xx", HubError::server("No such card."), false},
        {"a refused key", HubError::refused(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hub and engine per case start with no calls and no kept ids. Call 0 is then the
        // failed try and call 1 the retry. The hub is replaced first, so that the new engine is
        // made with it.
        hub = std::make_shared<EngineHub>();
        engine = make();
        for (const char* name : {"routine.card", "inbox.answer"}) hub->fail(name, c.failure);
        auto problem = runOnLoop(loop, acknowledge(engine, cardOf("card-1", "run-1")));
        EXPECT_EQ(problem, failureDescription(c.failure));
        (void)runOnLoop(loop, answer(engine, askOf("ask-1"), "yes", std::nullopt));
        // Kept ids are filed under the action and the id it acts on, so acknowledging a card and
        // answering an ask never share one.
        EXPECT_EQ(engine->actionIDs.count("acknowledge card-1"), c.sameId ? 1u : 0u);
        EXPECT_EQ(engine->actionIDs.count("answer ask-1"), c.sameId ? 1u : 0u);
        // Replaces the failure set above, so the retry succeeds.
        hub->reply("routine.card", "{}");
        hub->reply("inbox.answer", "{}");
        EXPECT_EQ(runOnLoop(loop, acknowledge(engine, cardOf("card-1", "run-1"))), std::nullopt);
        EXPECT_EQ(runOnLoop(loop, answer(engine, askOf("ask-1"), "yes", std::nullopt)), std::nullopt);
        EXPECT_EQ(clientIdOf("routine.card", 0) == clientIdOf("routine.card", 1), c.sameId);
        EXPECT_EQ(clientIdOf("inbox.answer", 0) == clientIdOf("inbox.answer", 1), c.sameId);
        // Success clears the kept id in all five cases, whether or not the retry reused it.
        EXPECT_TRUE(engine->actionIDs.empty());
    }
}

TEST_F(RunCardActions, twoPressesWhileTheFirstWaitsSendOneClientId) {
    hub->reply("routine.card", "{}");
    // Held calls are recorded but get no answer yet, which keeps the first press open while the
    // second arrives.
    hub->hold("routine.card");
    // The engine is passed as a parameter and not captured. Parameters are copied into the
    // coroutine frame, while captures would live in the temporary lambda, which is gone before the
    // coroutine resumes.
    auto first = platform::spawn(loop, [](std::shared_ptr<ChatEngine> e) -> asio::awaitable<void> {
        (void)co_await acknowledge(std::move(e), cardOf("card-1", "run-1"));
    }(engine));
    auto second = platform::spawn(loop, [](std::shared_ptr<ChatEngine> e) -> asio::awaitable<void> {
        (void)co_await acknowledge(std::move(e), cardOf("card-1", "run-1"));
    }(engine));
    loop.runUntilIdle();
    // The second press is not swallowed: both calls reach the hub, and the shared client id is
    // what marks them as one action.
    ASSERT_EQ(hub->waiting("routine.card"), 2u);
    EXPECT_EQ(clientIdOf("routine.card", 0), clientIdOf("routine.card", 1));
    while (hub->release("routine.card")) loop.runUntilIdle();
    loop.runUntilIdle();
    // Two successes end under the same key, and the map must be empty after both.
    EXPECT_TRUE(engine->actionIDs.empty());
}

TEST_F(RunCardActions, withoutAHubNothingIsSent) {
    // Makes an engine without a hub. The two reading calls then return the failure itself, while
    // the two acting ones return its words for the user.
    engine = make(false);
    auto cards = runOnLoop(loop, runCards(engine, BotID::claude(), std::nullopt));
    ASSERT_FALSE(cards);
    EXPECT_EQ(cards.error(), HubFailure(HubError::notJoined()));
    auto run = runOnLoop(loop, result(engine, cardOf("card-1", "run-1")));
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), HubFailure(HubError::notJoined()));
    EXPECT_EQ(runOnLoop(loop, acknowledge(engine, cardOf("card-1", "run-1"))),
              std::optional<std::string>("Not connected to a Velto yet"));
    EXPECT_EQ(runOnLoop(loop, answer(engine, askOf("ask-1"), std::nullopt, "hi")),
              std::optional<std::string>("Not connected to a Velto yet"));
    EXPECT_TRUE(hub->calls.empty());
    // A press that could not be sent leaves no client id behind for a later one.
    EXPECT_TRUE(engine->actionIDs.empty());
}

TEST_F(RunCardActions, aReplyToARunIsKeptPerChatAndACardWithoutARunChangesNothing) {
    // The third reply is for c1 again and replaces the first, so c1 ends with run-3 and c2 keeps
    // run-2. An empty routine name is accepted.
    reply(*engine, cardOf("card-1", "run-1", "Morning news"), "c1");
    reply(*engine, cardOf("card-2", "run-2", "Backups"), "c2");
    reply(*engine, cardOf("card-3", "run-3", ""), "c1");
    // Counts the change notices so far. The card with an empty run id must neither replace the
    // reply of c1 nor send another notice.
    const std::size_t before = toldOf(OutboxField::replyingTo);
    reply(*engine, cardOf("card-4", "", "Ignored"), "c1");
    EXPECT_EQ(toldOf(OutboxField::replyingTo), before);
    EXPECT_EQ(engine->replyingTo(), (std::map<std::string, RunReply>{{"c1", RunReply{"run-3", ""}},
                                                                     {"c2", RunReply{"run-2", "Backups"}}}));
}

}  // namespace
}  // namespace velto::kit::test
