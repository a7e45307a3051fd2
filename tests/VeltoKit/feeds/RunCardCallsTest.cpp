/*
 * Checks the hub calls for run cards, run results, acknowledgements and answers. A test gives the
 * recording hub a canned reply, runs the call to its end on a loop, then compares both the value
 * returned and the exact JSON text sent. Reads are strict, while the two sending calls succeed
 * whatever text comes back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "VeltoKit/feeds/RunCardCalls.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using Text = std::optional<std::string>;

// Unset fields are left out of the JSON rather than written as null. The comparison is on text, so
// the key order bot, routineId, limit, reading is checked too.
TEST(RunCardCalls, InputWritesOnlyWhatIsGivenAndReadsBackStrictly) {
    struct Case {
        RunCardsInput input;
        std::string written;
    };
    const std::vector<Case> cases = {
        {{"claude", std::nullopt, 100, std::nullopt}, R"({"bot":"claude","limit":100})"},
        {{std::nullopt, std::nullopt, 100, std::nullopt}, R"({"limit":100})"},
        {{}, "{}"},
        {{"b", "r1", 5, false}, R"({"bot":"b","routineId":"r1","limit":5,"reading":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(test::written(c.input), c.written);
        EXPECT_EQ(test::mustRead<RunCardsInput>(c.written), c.input);
    }
    // A wrong type fails the read and is not converted: text for a number, a number for text, 1
    // for a boolean, an array for the object.
    for (const std::string bad : {R"({"limit":"100"})", R"({"bot":7})", R"({"reading":1})", "[]"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(test::read<RunCardsInput>(bad));
    }
    // On reading, null means the same as an absent key.
    EXPECT_EQ(test::mustRead<RunCardsInput>(R"({"bot":null,"limit":3})"), (RunCardsInput{std::nullopt, std::nullopt, 3, std::nullopt}));
}

// Keeps one loop and one hub together and lets a test wait for a coroutine as if it were a plain
// call. Recorded calls add up within a rig, so a new rig starts the count at 0 again.
struct CallRig {
    platform::MainLoop loop;
    test::RecordingHub hub;
    template <class T>
    T run(asio::awaitable<T> work) { return test::runOnLoop(loop, std::move(work)); }
};

TEST(RunCardCalls, CardsAskForAHundredAndFailAsAWhole) {
    {
        CallRig rig;
        rig.hub.reply("routine.cards", R"({"cards":[
            {"key":"k2","bot":"codex","run":{"id":"run-2"}},
            {"key":"k1","bot":"claude","chatId":"c1","messageId":"m1","run":{"id":"run-1","routine":"News"}}],
            "reading":true})");
        auto cards = rig.run(runCards(rig.hub, "claude", Text{}));
        ASSERT_TRUE(cards);
        ASSERT_EQ(cards->size(), 2u);
        EXPECT_EQ((*cards)[0].key, "k2");  // the hub's order
        EXPECT_EQ((*cards)[0].run.id, "run-2");
        EXPECT_EQ((*cards)[1].chatId, Text("c1"));
        EXPECT_EQ(rig.hub.callsOf("routine.cards").at(0).input.dump(), R"({"bot":"claude","limit":100})");

        (void)rig.run(runCards(rig.hub, Text{}, "r9"));
        // This is the second call on the same hub, hence index 1. Its result is dropped because
        // only the input matters: an unset bot leaves no key, and the limit is still 100.
        EXPECT_EQ(rig.hub.callsOf("routine.cards").at(1).input.dump(), R"({"routineId":"r9","limit":100})");
    }
    struct Case {
        std::string reply;
        bool reads;
        std::size_t count;
    };
    // An empty cards list is a good answer with 0 cards, but a missing list is a failure. One bad
    // card, such as a second one without a run id or a bot, fails the whole reply instead of being
    // skipped.
    const std::vector<Case> cases = {
        {R"({"cards":[]})", true, 0},
        {"{}", false, 0},
        {R"({"cards":[{"key":"k","bot":"b","chatId":5,"run":{"id":"r"}}]})", false, 0},
        {R"({"cards":[{"key":"k","bot":"b","run":{"id":"r"}},{"key":"k2","bot":"b","run":{}}]})", false, 0},
        {R"({"cards":[{"key":"k","bot":"b","run":{"id":"r"}},{"key":"k2","run":{"id":"s"}}]})", false, 0},
        {"<html>ok</html>", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        CallRig rig;
        rig.hub.reply("routine.cards", c.reply);
        auto cards = rig.run(runCards(rig.hub, "b", Text{}));
        ASSERT_EQ(static_cast<bool>(cards), c.reads);
        if (c.reads) EXPECT_EQ(cards->size(), c.count);
    }
}

TEST(RunCardCalls, ResultNeedsEveryKey) {
    CallRig rig;
    rig.hub.reply("routine.result",
                  R"({"runId":"run-1","routineId":"r1","routine":"News","output":"# Hi","cut":true,"chatId":"c"})");
    auto result = rig.run(runResult(rig.hub, "run-1"));
    ASSERT_TRUE(result);
    // The reply has nothing for the last field, which reads as unset without failing the result.
    EXPECT_EQ(*result, (RoutineRunResult{"run-1", "r1", "News", "# Hi", true, "c", std::nullopt}));
    EXPECT_EQ(rig.hub.callsOf("routine.result").at(0).input.dump(), R"({"runId":"run-1"})");

    // This reply also lacks cut and chatId, and now the read fails.
    rig.hub.reply("routine.result", R"({"runId":"run-1","routineId":"r1","routine":"News","output":"x"})");
    EXPECT_FALSE(rig.run(runResult(rig.hub, "run-1")));
}

TEST(RunCardCalls, AcknowledgeAndAnswerSendExactInputsAndIgnoreTheReply) {
    CallRig rig;
    // Neither reply is readable JSON, yet both calls must report success, so their result depends
    // on the hub answering and not on what it says.
    rig.hub.reply("routine.card", "not json at all");
    rig.hub.reply("inbox.answer", "");
    EXPECT_TRUE(rig.run(acknowledgeRunCard(rig.hub, "card-1", "id-1")));
    EXPECT_EQ(rig.hub.callsOf("routine.card").at(0).input.dump(), R"({"cardId":"card-1","clientId":"id-1"})");

    struct Case {
        Text choice, words;
        std::string input;
    };
    // The choice is sent as answer and the words as note. Each is left out when unset, even when
    // both are.
    const std::vector<Case> cases = {
        {"Yes", Text{}, R"({"askId":"a1","answer":"Yes","clientId":"id-2"})"},
        {Text{}, "later please", R"({"askId":"a1","note":"later please","clientId":"id-2"})"},
        {"No", "because", R"({"askId":"a1","answer":"No","note":"because","clientId":"id-2"})"},
        {Text{}, Text{}, R"({"askId":"a1","clientId":"id-2"})"},
    };
    // All cases share one rig and make one call each, so case i is also recorded call i.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].input);
        EXPECT_TRUE(rig.run(answerRunAsk(rig.hub, "a1", cases[i].choice, cases[i].words, "id-2")));
        EXPECT_EQ(rig.hub.callsOf("inbox.answer").at(i).input.dump(), cases[i].input);
    }

    // An error from the hub, unlike an odd reply, does make the call fail.
    rig.hub.fail("inbox.answer", HubError::server("busy"));
    EXPECT_FALSE(rig.run(answerRunAsk(rig.hub, "a1", "Yes", Text{}, "id-3")));
}

}  // namespace
}  // namespace velto::kit
