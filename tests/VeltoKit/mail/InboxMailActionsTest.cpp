/*
 * Drives the inbox model against a recording hub and checks how marks, answers and dismissals
 * change the model at once, travel to the hub and end. Tests hold a hub action to look at the
 * state in between, then release it and call settle() so that pending work runs. Model, hub, clock
 * and recorded haptics are shared within a test, so call counts and client ids such as ID-1 and
 * ID-2 depend on the order of the steps before them.
 */
#include "VeltoKit/mail/InboxMail.h"

#include <gtest/gtest.h>

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/VeltoKit/mail/MailTesting.h"

namespace velto::kit {
namespace {

using mail_testing::button;
using mail_testing::entry;
using mail_testing::iso;
using mail_testing::time;

std::string sent(const test::RecordingHub::Call& call) { return platform::json::text(call.input); }

struct InboxMailActions : mail_testing::ModelTest {
    FeedEntry asking = entry("ask:1", FeedKind::question, "Ava asks: Which?", time(100));
    const std::string messages = R"({"earlier":[{"key":"n","kind":"notice","subject":"News","at":")" + iso(300) +
                                 R"("},{"key":"m","kind":"notice","subject":"More","at":")" + iso(200) + R"("}]})";

    InboxMailActions() { readEarlier(messages); }
    // The reference points into the list passed in, so with a temporary list it must be used, or
    // copied, within the same expression. An unknown key records a failure and gives back an empty
    // static item, which lets the test carry on without a dangling reference.
    const MailItem& itemNamed(const std::vector<MailItem>& items, const std::string& key) {
        for (const auto& i : items)
            if (i.key == key) return i;
        static MailItem none;
        ADD_FAILURE() << key;
        return none;
    }
    std::size_t reads() const { return hub->callsOf("inbox.messages").size(); }
};

TEST_F(InboxMailActions, MarksChangeAtOnceThenGoToTheHub) {
    hub->hold("inbox.mark");
    auto items = model->items(std::nullopt);
    ASSERT_TRUE(itemNamed(items, "n").unread);
    const std::size_t before = reads();

    model->open(itemNamed(items, "n"));
    EXPECT_EQ(model->selection(), "n");
    EXPECT_FALSE(itemNamed(model->items(std::nullopt), "n").unread) << "shown read before the hub answers";
    settle();
    ASSERT_EQ(hub->callsOf("inbox.mark").size(), 1u);
    EXPECT_EQ(sent(hub->callsOf("inbox.mark")[0]), R"({"key":"n","read":true,"clientId":"ID-1"})");
    EXPECT_EQ(reads(), before) << "the re-read waits for the mark";
    // The outcome is set while the call is still held. A failed mark leaves no answer behind, and
    // the re-read follows all the same.
    hub->fail("inbox.mark", HubFailure(HubError::failing("down")));
    hub->release("inbox.mark");
    settle();
    EXPECT_EQ(reads(), before + 1);
    EXPECT_TRUE(model->answers().empty());

    // The re-read brought the hub's marks back: unread again, so the user sees what the hub holds.
    items = model->items(std::nullopt);
    model->setSelection(std::nullopt);
    MailItem read = itemNamed(items, "m");
    // open() goes by the flag of the item it is given: the model itself holds no read mark for m,
    // yet nothing is sent.
    read.unread = false;
    model->open(read);
    settle();
    EXPECT_EQ(model->selection(), "m");
    EXPECT_EQ(hub->callsOf("inbox.mark").size(), 1u) << "a read item is only selected";

    hub->reply("inbox.mark", "{}");
    model->markUnread(read);
    model->archive(itemNamed(items, "n"));
    // Taken before settle(), so the archived item has to leave the list without waiting for the
    // hub.
    const auto archived = model->items(std::nullopt);
    EXPECT_EQ(archived.size(), 1u);
    settle();
    const auto calls = hub->callsOf("inbox.mark");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(sent(calls[1]), R"({"key":"m","read":false,"clientId":"ID-2"})");
    EXPECT_EQ(sent(calls[2]), R"({"key":"n","archived":true,"clientId":"ID-3"})");
}

TEST_F(InboxMailActions, AnswersGoThroughTheirPhases) {
    hub->hold("inbox.answer");
    defaults.set("device.haptics", "full");
    FeedButton deny = button("No", "inbox.answer", FeedVerb::deny);
    deny.input = {{"id", "q1"}};
    model->answer(deny, asking, "not now");
    // This tap is ignored: the first answer keeps its label, and a single call goes out.
    model->answer(button("Yes", "inbox.answer"), asking, std::nullopt);  // a second tap while sending
    ASSERT_TRUE(model->answers().at("ask:1").phase.isSending());
    EXPECT_EQ(model->answers().at("ask:1").label(), "not now");
    settle();
    ASSERT_EQ(hub->callsOf("inbox.answer").size(), 1u);
    // The button's own input is sent together with the client id and the note.
    EXPECT_EQ(sent(hub->callsOf("inbox.answer")[0]), R"({"clientId":"ID-1","id":"q1","note":"not now"})");

    clock.advance(platform::Duration(5));
    hub->reply("inbox.answer", "{}");
    hub->release("inbox.answer");
    settle();
    const MailAnswer& done = model->answers().at("ask:1");
    EXPECT_TRUE(done.phase.isSent());
    // The answer is stamped when the reply comes in, after the clock moved on by 5, and not at the
    // tap.
    EXPECT_EQ(done.at, time(10005));
    // A denial plays a warning at the tap, and the ignored second tap adds nothing before the
    // success.
    EXPECT_EQ(played, (std::vector<Haptic>{Haptic::warning, Haptic::success}));
    EXPECT_EQ(levels.front(), HapticLevel::full);
    EXPECT_TRUE(model->changeIDs().empty());

    // Still there until the hub's earlier messages list the key.
    readEarlier(R"({"earlier":[{"key":"ask:1","kind":"ask"}]})");
    // Listing the key isn't enough by itself; the answer goes when forgetSettledAnswers() is
    // called.
    EXPECT_TRUE(model->answers().count("ask:1"));
    model->forgetSettledAnswers();
    EXPECT_FALSE(model->answers().count("ask:1"));
}

TEST_F(InboxMailActions, ClientIdsLastUntilTheHubSurelyHasTheAnswer) {
    struct Case {
        const char* what;
        HubFailure failure;
        bool sameId;
    };
    // The first three failures leave open whether the hub acted on the answer, so a retry repeats
    // the client id. The last two are a clear no, after which the retry counts as a new change and
    // gets a new id.
    const std::vector<Case> cases{
        {"5xx", HubError::failing("Busy"), true},
        {"unreachable", HubError::unreachable(), true},
        {"gateway", HubError::gateway(), true},
        {"4xx", HubError::server("Bad key"), false},
        {"refused", HubError::refused(), false},
    };
    for (const Case& c : cases) {
        // Hub and model live through the whole loop, so an action and key of its own keep the call
        // positions 0, 1 and 2 within one case.
        const std::string action = std::string("act.") + c.what;
        hub->fail(action, c.failure);
        FeedEntry e = entry(std::string("k-") + c.what, FeedKind::question, "q");
        model->answer(button("Go", action), e, std::nullopt);
        settle();
        const MailAnswer& failed = model->answers().at(e.key);
        ASSERT_TRUE(failed.phase.isFailed()) << c.what;
        EXPECT_EQ(failed.phase.failure, failureDescription(c.failure)) << c.what;
        hub->reply(action, "{}");
        // Only the key is passed: the button and entry to send again come from the failed answer
        // the model has kept. It is sending again before settle() runs.
        model->retry(e.key);
        EXPECT_TRUE(model->answers().at(e.key).phase.isSending());
        settle();
        const auto calls = hub->callsOf(action);
        ASSERT_EQ(calls.size(), 2u) << c.what;
        EXPECT_EQ(calls[0].input["clientId"] == calls[1].input["clientId"], c.sameId) << c.what;
        EXPECT_TRUE(model->answers().at(e.key).phase.isSent()) << c.what;
        // Success gives the id up: the next answer is a new change.
        model->answer(button("Go", action), e, std::nullopt);
        settle();
        EXPECT_NE(hub->callsOf(action).at(2).input["clientId"], calls[1].input["clientId"]) << c.what;
    }

    // Without a hub the answer still gets a phase, a failure that says so, and no client id is
    // left over. Being failed, it can be discarded.
    auto lonely = makeModel(nullptr);
    lonely->answer(button("Go", "act"), asking, std::nullopt);
    settle();
    EXPECT_EQ(lonely->answers().at("ask:1").phase,
              MailPhase::failed(failureDescription(HubFailure(HubError::notJoined()))));
    EXPECT_TRUE(lonely->changeIDs().empty());
    lonely->discard("ask:1");
    EXPECT_TRUE(lonely->answers().empty());
}

TEST_F(InboxMailActions, OpenBackDismissAndTheSelectedItem) {
    std::vector<std::string> opened;
    model->openButton = [&](const FeedButton& b) { opened.push_back(b.label); };
    // An open button goes to the callback and is never recorded as an answer.
    model->answer(button("See", "open", FeedVerb::open), asking, std::nullopt);
    EXPECT_EQ(opened, std::vector<std::string>{"See"});
    EXPECT_TRUE(model->answers().empty());

    hub->reply("inbox.dismiss", "{}");
    FeedButton back = button("Back", "inbox.dismiss", FeedVerb::done);
    back.input = {{"back", "true"}, {"key", "ask:1"}};
    model->answer(back, asking, std::nullopt);
    settle();
    EXPECT_TRUE(model->answers().empty()) << "a dismissal that goes back leaves nothing";

    played.clear();
    hub->hold("inbox.dismiss");
    model->dismiss(asking);
    // Unlike an answer, a dismissal plays nothing at the tap.
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(model->answers().at("ask:1").button.label, "Dismissed");
    model->discard("ask:1");
    EXPECT_TRUE(model->answers().count("ask:1")) << "only a failed answer is discarded";
    settle();
    // Opening took no client id and the dismissal that goes back took ID-1, so this one is ID-2.
    EXPECT_EQ(sent(hub->callsOf("inbox.dismiss").back()), R"({"clientId":"ID-2","key":"ask:1"})");
    hub->release("inbox.dismiss");
    settle();
    EXPECT_EQ(model->answers().at("ask:1").preview(), "Dismissed");

    // Answering the selected earlier message marks it read in the model only.
    hub->reply("inbox.answer", "{}");
    // An answer leads to a re-read, and the hub's messages carry no mark for n. Held here, they
    // can't replace the local read mark before it is checked.
    hub->hold("inbox.messages");
    model->setSelection("n");
    FeedEntry onMessage = entry("n", FeedKind::question, "q", time(300));
    model->answer(button("Yes", "inbox.answer"), onMessage, std::nullopt);
    settle();
    EXPECT_FALSE(model->earlier->value()->isUnread("n", time(300)));
    EXPECT_TRUE(hub->callsOf("inbox.mark").empty());
    hub->release("inbox.messages");
    settle();
}

TEST_F(InboxMailActions, HeldRepliesEndInAnyOrderAndTheHostRefreshComesFirst) {
    // Counting the reads inside refresh shows the order: if the re-read ran first, the samples
    // would be one higher.
    std::vector<std::size_t> readsAtRefresh;
    // A coroutine lambda keeps its captures in the closure and not in the coroutine, so
    // model->refresh must stay in place while a refresh runs.
    model->refresh = [this, &readsAtRefresh]() -> asio::awaitable<void> {
        readsAtRefresh.push_back(reads());
        co_return;
    };
    hub->hold("one");
    hub->hold("two");
    hub->reply("one", "{}");
    hub->fail("two", HubFailure(HubError::failing("Broken")));
    model->answer(button("1", "one"), entry("a", FeedKind::question, "q"), std::nullopt);
    model->answer(button("2", "two"), entry("b", FeedKind::question, "q"), std::nullopt);
    settle();
    const std::size_t before = reads();
    hub->release("two");
    settle();
    EXPECT_TRUE(model->answers().at("b").phase.isFailed());
    EXPECT_TRUE(model->answers().at("a").phase.isSending());
    hub->release("one");
    settle();
    EXPECT_TRUE(model->answers().at("a").phase.isSent());
    // Both endings, the failure and the success, bring one refresh followed by one re-read.
    EXPECT_EQ(readsAtRefresh, (std::vector<std::size_t>{before, before + 1}));
    EXPECT_EQ(reads(), before + 2);
    EXPECT_EQ(played, (std::vector<Haptic>{Haptic::send, Haptic::send, Haptic::error, Haptic::success}));

    std::vector<InboxMailField> told;
    // Observers hear about changes, not calls: the filter is already all and the search already
    // empty, so only the step to needs is told.
    model->observe([&](InboxMailField f) { told.push_back(f); });
    model->setFilter(MailFilter::all);
    model->setSearch("");
    model->setFilter(MailFilter::needs);
    EXPECT_EQ(told, std::vector<InboxMailField>{InboxMailField::filter});
}

}  // namespace
}  // namespace velto::kit
