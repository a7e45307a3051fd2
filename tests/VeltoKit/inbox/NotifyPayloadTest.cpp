/*
 * Covers both ends of a notification answer: reading the JSON a notification carries into a
 * payload, and turning a pressed action into a hub call and an outcome. The reading tests compare
 * whole payloads, so an entry that fills in too much fails as surely as one that goes missing. The
 * pressing tests run through a rig that drives the call on a main loop against a recording hub. A
 * reply or failure therefore has to be registered before the press, and the recorded calls are
 * read after it.
 */
#include "VeltoKit/inbox/NotifyPayload.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using nlohmann::json;

// Sets the kind and the approval id and leaves the other fields empty, so an equality check also
// shows that reading filled in nothing else.
NotifyAnswer approvalAnswer(std::string id) {
    return {NotifyAnswer::Kind::approval, std::move(id), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

TEST(NotifyPayload, ReadsEachEntryOnlyWhenItHasItsType) {
    const NotifyAnswer a = approvalAnswer("a7");
    struct Case {
        json info;
        NotifyPayload payload;
    };
    // Entries are judged one by one: a wrong type empties that entry and leaves the rest alone. An
    // empty page or message is kept as "", but an empty chatId reads as none. The answer has to be
    // an object with a known type and well-typed fields: its own JSON given as a string, a missing
    // type, the word "question" or options of numbers all leave no answer.
    const Case cases[] = {
        {json{{"chatId", ""}, {"page", ""}, {"message", ""}}, {std::nullopt, "", "", std::nullopt}},
        {json{{"chatId", 5}, {"page", true}, {"message", nullptr}}, {}},
        {json{{"chatId", "c1"}, {"answer", a.userInfo()}}, {"c1", std::nullopt, std::nullopt, a}},
        {json{{"answer", a.toJson().dump()}}, {}},
        {json{{"answer", {{"approvalId", "a7"}}}}, {}},
        {json{{"answer", {{"type", "question"}}}}, {}},
        {json{{"answer", {{"type", "ask"}, {"options", {1, 2}}}}}, {}},
        {json{{"answer", json::array({1})}}, {}},
        {json{{"answer", 5}}, {}},
        {json::array(), {}},
        {json("text"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(NotifyPayload::read(c.info), c.payload) << c.info.dump();

    // The round trip goes through text, since that is the form in which a posted notification
    // carries its payload.
    const NotifyPayload full{"c1", "inbox", "m1", a};
    EXPECT_EQ(NotifyPayload::read(json::parse(full.text())), full);
}

TEST(NotifyPayload, ADeeplyNestedAnswerIsNoAnswer) {
    std::string deep = R"({"answer":{"type":"ask","x":)";
    // The brackets are balanced, so the depth alone can be the reason for the refusal.
    for (int i = 0; i < 5000; ++i) deep += "[";
    for (int i = 0; i < 5000; ++i) deep += "]";
    deep += "}}";
    const auto parsed = platform::json::parseForChange(deep);
    // The platform refuses a document this deep before anything reads it.
    EXPECT_FALSE(parsed);
    std::string shallow = R"({"answer":{"type":"approval","approvalId":"","x":)";
    // These 900 arrays sit inside two objects, which makes 902 levels. The empty approvalId is
    // deliberate too: it is kept as "" and still makes an answer.
    for (int i = 0; i < 900; ++i) shallow += "[";
    for (int i = 0; i < 900; ++i) shallow += "]";
    shallow += "}}";
    const auto readable = platform::json::parseForChange(shallow);
    ASSERT_TRUE(readable);
    // Deep but inside the limit: the unknown key is skipped and the answer stands.
    EXPECT_EQ(NotifyPayload::read(*readable).answer, approvalAnswer(""));
}

// A fresh loop and hub for one scenario; calls pile up in the hub for as long as the rig lives.
struct PressRig {
    platform::MainLoop loop;
    test::RecordingHub hub;
    // Waits for the press to finish and hands back its outcome. The id is fixed at "r1", which is
    // why it turns up in the client ids, and linked = false passes a null hub.
    NotifyOutcome press(const NotifyPayload& p, std::string action, std::optional<std::string> text = {},
                        bool linked = true) {
        return test::runOnLoop(loop, NotifyOutcome::press(p, std::move(action), std::move(text), "r1",
                                                          linked ? &hub : nullptr));
    }
};

TEST(NotifyOutcome, SendsTheCallUnderTheNotificationsClientId) {
    PressRig rig;
    rig.hub.reply("approval.decide", "{}");
    const NotifyPayload payload{std::nullopt, std::nullopt, std::nullopt, approvalAnswer("a7")};
    EXPECT_EQ(rig.press(payload, "approve"), (NotifyOutcome{"Approved", std::nullopt, false}));
    ASSERT_EQ(rig.hub.callsOf("approval.decide").size(), 1u);
    // The client id joins the press id and the action: "r1" and "approve" give
    // "notify:r1:approve". The dumped text is compared, so the order of the fields counts as well.
    EXPECT_EQ(rig.hub.callsOf("approval.decide")[0].input.dump(),
              R"({"approvalId":"a7","decision":"approve","clientId":"notify:r1:approve"})");
    EXPECT_FALSE(rig.hub.callsOf("approval.decide")[0].timeout);  // the action's own 20 s

    NotifyAnswer q{NotifyAnswer::Kind::ask, std::nullopt, "q1", std::vector<std::string>{"yes", "no"}, false,
                   std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    rig.hub.reply("inbox.answer", "{}");
    // The number in the action is a zero-based index into the options, so "option.0" sends "yes",
    // and the title quotes it.
    EXPECT_EQ(rig.press({std::nullopt, std::nullopt, std::nullopt, q}, "option.0").title, "Answered \u201cyes\u201d");
    EXPECT_EQ(rig.hub.callsOf("inbox.answer")[0].input.dump(),
              R"({"answer":"yes","askId":"q1","clientId":"notify:r1:option.0"})");
}

TEST(NotifyOutcome, EveryFailureBecomesAnOutcome) {
    const NotifyPayload payload{std::nullopt, std::nullopt, std::nullopt, approvalAnswer("a7")};
    const std::string notUnderstood = "That answer wasn't understood. Open it in Velto.";
    {
        PressRig rig;
        // An approval takes no "reply", an empty payload has no answer to give, and an unlinked
        // app has no hub. The three share one rig, so the single check for no calls below covers
        // them all.
        EXPECT_EQ(rig.press(payload, "reply", ""), (NotifyOutcome{"Couldn't send your answer", notUnderstood, true}));
        EXPECT_EQ(rig.press(NotifyPayload{}, "approve"), (NotifyOutcome{"Couldn't send your answer", notUnderstood, true}));
        EXPECT_EQ(rig.press(payload, "approve", {}, false),
                  (NotifyOutcome{"Couldn't send your answer", "This app isn't linked to your Velto.", true}));
        EXPECT_TRUE(rig.hub.calls.empty());
    }
    struct Case {
        HubFailure failure;
        NotifyOutcome outcome;
    };
    // The capitals show that the hub's words are matched without regard to case.
    const std::string already = "Sorry, this request WAS ALREADY ANSWERED by Ada.";
    // Only a server error has its words looked at: the same sentence in a failing error stays an
    // ordinary failure. A request that is already settled or has stopped waiting shows the hub's
    // own words and doesn't count as failed; the other errors show their failure description and
    // do.
    const Case cases[] = {
        {HubError::server(already), {"Already answered", already, false}},
        {HubError::server("It was already denied"), {"Already answered", "It was already denied", false}},
        {HubError::server("The bot waited too long."), {"No longer waiting", "The bot waited too long.", false}},
        {HubError::server("Question has ended"), {"No longer waiting", "Question has ended", false}},
        {HubError::failing(already), {"Couldn't send your answer", failureDescription(HubError::failing(already)), true}},
        {HubError::server("No such approval"), {"Couldn't send your answer", failureDescription(HubError::server("No such approval")), true}},
        {HubError::unreachable(), {"Couldn't send your answer", failureDescription(HubError::unreachable()), true}},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps one registered failure from reaching the next.
        PressRig rig;
        rig.hub.fail("approval.decide", c.failure);
        EXPECT_EQ(rig.press(payload, "deny"), c.outcome);
    }
    PressRig rig;
    // The hub did reply, but with something that isn't JSON, and that must not pass for a decision
    // that was taken.
    rig.hub.reply("approval.decide", "<html>ok</html>");
    EXPECT_TRUE(rig.press(payload, "deny").failed);
}

}  // namespace
}  // namespace velto::kit
