// The road of a notification answer: posted with its category and payload, pressed, answered through
// the hub, then withdrawn once the message no longer waits.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/notifications/Notifications.h"
#include "VeltoKit/inbox/InboxRow.h"
#include "VeltoKit/inbox/NotifyPayload.h"
#include "VeltoKit/inbox/NotifySound.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// One chain in which the steps depend on each other: the payload posted here is the one read back
// on the press, and the alert left behind is the one withdrawn at the end.
TEST(NotifyRoad, AQuestionRowIsPostedPressedAnsweredAndWithdrawn) {
    platform::MainLoop loop;
    test::RecordingHub hub;
    hub.reply("inbox.answer", "{}");
    platform::NotificationRecorder shown;

    InboxRow row;
    row.key = "ask:q1";
    // The first two buttons carry a fixed answer. The third has none, only the prompt "Why?", and
    // is the one pressed as "reply" further down. The three buttons become three actions.
    row.buttons = {{"Ship", "inbox.answer", {{"answer", "Ship it"}}, true, std::nullopt},
                   {"Wait", "inbox.answer", {{"answer", "Wait"}}, false, std::nullopt},
                   {"Say", "inbox.answer", {}, false, "Why?"}};
    const auto answer = notifyAnswer(row);
    ASSERT_TRUE(answer);
    // The category has to be the one the post names, since it holds the buttons. The row key
    // "ask:q1" gives the category "ask.q1".
    shown.setCategories({answer->notificationCategory()});
    const NotifyPayload payload{"c1", "inbox", "m1", answer};
    shown.post({"n1", "Ada asks", "Release", "Ship it?", answer->category(), payload.text(),
                NotifySound(NotifySound::question).notificationSound()});
    EXPECT_EQ(shown.posts[0].category, "ask.q1");
    EXPECT_EQ(shown.posts[0].sound, platform::NotificationSound::named("Velto-question.caf"));
    EXPECT_EQ(shown.categories[0].actions.size(), 3u);

    // Lives outside the handler, which captures it by reference, so a later press overwrites the
    // outcome of an earlier one.
    std::optional<NotifyOutcome> outcome;
    shown.onPress([&](platform::NotificationPress press) {
        // The press brings back only text, so the answer has to survive being written out and
        // parsed again before it can be read.
        auto info = nlohmann::json::parse(press.payload);
        outcome = test::runOnLoop(loop, NotifyOutcome::press(NotifyPayload::read(info), press.action, press.text,
                                                             press.id, &hub));
    });
    ASSERT_TRUE(shown.press("n1", "option.0"));
    ASSERT_TRUE(outcome);
    // The outcome quotes the answer that was sent, "Ship it", and not the button's label, "Ship".
    EXPECT_EQ(*outcome, (NotifyOutcome{"Answered \u201cShip it\u201d", std::nullopt, false}));
    EXPECT_EQ(hub.callsOf("inbox.answer").at(0).input.dump(),
              R"({"answer":"Ship it","askId":"q1","clientId":"notify:n1:option.0"})");

    // A typed reply brings no text here: it isn't understood, and nothing reaches the hub.
    ASSERT_TRUE(shown.press("n1", "reply"));
    // This is the second press's outcome. The count of one below is still the call from the first.
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(hub.callsOf("inbox.answer").size(), 1u);

    std::vector<DeliveredAlert> delivered;
    for (const auto& d : shown.delivered()) delivered.push_back(DeliveredAlert::of(d.id, nlohmann::json::parse(d.payload)));
    // With no named keys and no chat being read, the waiting set alone decides. The alert's
    // message is "m1" and only "m2" still waits, so "n1" is picked.
    const auto ids = NotifyWithdraw::ids(delivered, {}, std::set<std::string>{"m2"}, std::nullopt);
    EXPECT_EQ(ids, std::vector<std::string>{"n1"});
    shown.remove(ids);
    EXPECT_TRUE(shown.delivered().empty());
}

}  // namespace
}  // namespace velto::kit
