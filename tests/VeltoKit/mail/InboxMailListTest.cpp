/*
 * Checks how the inbox model merges the feed, the answers given here and the hub's earlier
 * messages into one list, and how that list is narrowed and worded. The fixture prepares one state
 * for its tests: overlapping keys in the three sources, and answers that were sent, are still held
 * or have failed. The list from items() is passed on to shown(), which returns pointers into it,
 * so the list must outlive them. The wording tests at the end need no model.
 */
#include "VeltoKit/mail/InboxMail.h"

#include <gtest/gtest.h>

#include "VeltoKit/approvals/PlainFeedText.h"
#include "tests/VeltoKit/mail/MailTesting.h"

namespace velto::kit {
namespace {

using mail_testing::button;
using mail_testing::entry;
using mail_testing::iso;
using mail_testing::time;
using Place = MailItem::Place;

// The reason opens with the same name as the bot, which lets the wording strip it: "Ava asks:
// Which?" gives the subject "Which?".
FeedEntry question(std::string key, double at, std::string why = "Ava asks: Which?") {
    FeedEntry e = entry(std::move(key), FeedKind::question, std::move(why), time(at));
    e.from.botName = "Ava";
    e.buttons = {button("Blue", "inbox.answer")};
    return e;
}

struct Row {
    std::string key;
    Place place;
    std::string preview;
    bool unread;
    bool answered;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row. A
// failed comparison then prints readable rows instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.key << "/" << static_cast<int>(r.place) << "/" << r.preview << "/" << r.unread << "/" << r.answered;
}

std::vector<Row> rows(const std::vector<MailItem>& items) {
    std::vector<Row> out;
    for (const auto& i : items) out.push_back(Row{i.key, i.place, i.preview, i.unread, i.answer.has_value()});
    return out;
}

struct InboxMailList : mail_testing::ModelTest {
    Feed feed;

    InboxMailList() {
        FeedEntry ask2 = question("ask:2", 110);
        ask2.buttons = {button("Hold", "held.answer")};
        FeedEntry renewed = question("chat:4", 200);
        renewed.from.requestId = "r4";
        feed.rows = {question("ask:1", 100), ask2, question("ask:3", 120), renewed};
        // ask:1 stands in both rows and later, yet must be listed once, under needs.
        feed.later = {question("ask:1", 100), question("snz", 50)};
        feed.done = {entry("done:1", FeedKind::other, "Finished")};

        // The overlaps and gaps matter here: done:1 is also in the feed's done part, m-undated has
        // no time to sort by, and m-tie has the same time as the answers sent below. The mark at
        // 150 is later than ask:1 at 100, so that question starts out read.
        readEarlier(R"({"earlier":[)"
                    R"({"key":"m-new","kind":"notice","from":"Bee","subject":"News","at":")" + iso(300) + R"("},)"
                    R"({"key":"m-old","kind":"ask","subject":"Old","result":"Red","at":")" + iso(90) + R"("},)"
                    R"({"key":"m-undated","kind":"notice","subject":"No time"},)"
                    R"({"key":"done:1","kind":"notice","subject":"Also done"},)"
                    R"({"key":"m-tie","kind":"approval","subject":"Tie","result":"Allowed","at":")" + iso(10000) + R"("}],)"
                    R"("marks":[{"key":"ask:1","readAt":")" + iso(150) + R"("}]})");

        hub->reply("inbox.answer", "{}");
        hub->hold("held.answer");
        hub->fail("fail.answer", HubFailure(HubError::server("No such question.")));
        model->answer(button("Blue", "inbox.answer"), feed.rows[2], "Blue");
        // It shares its key with the row at 200 but is older and lacks the request id set there.
        // The answer therefore belongs to the earlier request, and the renewed row must stay open.
        FeedEntry older = question("chat:4", 130);
        model->answer(button("Blue", "inbox.answer"), older, std::nullopt);
        model->answer(button("Hold", "held.answer"), feed.rows[1], std::nullopt);
        FeedEntry gone = question("gone", 5);
        model->answer(button("Nope", "fail.answer"), gone, std::nullopt);
        // Lets the sent and failed answers finish, while the one to ask:2 stays held and so
        // remains in the sending phase.
        settle();
    }
};

TEST_F(InboxMailList, ItemsComeFromTheFeedAnswersAndEarlierMessages) {
    const auto items = model->items(feed);
    // A sent answer moves ask:3 to the earlier part although the feed still lists it. The held and
    // failed ones stay under needs, even "gone", which the feed doesn't have. Earlier items run
    // from newest to oldest with undated ones last, and m-tie comes before the answer of the same
    // time. m-old and m-tie count as read without a mark, unlike the notices.
    EXPECT_EQ(rows(items), (std::vector<Row>{
                               {"ask:1", Place::needs, "", false, false},
                               {"ask:2", Place::needs, "", true, true},
                               {"chat:4", Place::needs, "", true, false},
                               {"gone", Place::needs, "", true, true},
                               {"snz", Place::snoozed, "", true, false},
                               {"m-tie", Place::earlier, "Allowed", false, false},
                               {"ask:3", Place::earlier, "Answered \u00B7 Blue", false, true},
                               {"m-new", Place::earlier, "", true, false},
                               {"m-old", Place::earlier, "Answered \u00B7 Red", false, false},
                               {"m-undated", Place::earlier, "", true, false},
                               {"done:1", Place::done, "", true, false},
                           }));
    EXPECT_EQ(items[0].subject, "Which?");
    EXPECT_EQ(items[0].from, "Ava");
    EXPECT_TRUE(items[3].answer->phase.isFailed());
    EXPECT_EQ(items[3].answer->phase.failure, "No such question.");
    EXPECT_EQ(items[6].subject, "Which?");

    const auto bare = model->items(std::nullopt);
    std::vector<std::string> keys;
    for (const auto& i : bare) keys.push_back(i.key);
    // With no renewed row to override it, the sent answer to chat:4 now shows. done:1 falls back
    // to its undated earlier message and so sorts to the end.
    EXPECT_EQ(keys, (std::vector<std::string>{"ask:2", "gone", "m-tie", "ask:3", "chat:4", "m-new", "m-old",
                                              "m-undated", "done:1"}))
        << "without a feed: answers in flight, sent answers and every earlier message";
}

TEST_F(InboxMailList, ShownFollowsThePartFilterAndSearch) {
    feed.rows[0].why = "Ava asks: Caf\u00E9 or tea?";
    const auto items = model->items(feed);
    auto keys = [&] {
        std::vector<std::string> out;
        for (const MailItem* i : model->shown(items)) out.push_back(i->key);
        return out;
    };
    EXPECT_EQ(keys(), (std::vector<std::string>{"ask:1", "ask:2", "chat:4", "gone", "snz"}));
    // The search is trimmed and ignores case and accents, so both "cafe" and "CAFÉ" find "Café".
    model->setSearch(" \t cafe ");
    EXPECT_EQ(keys(), std::vector<std::string>{"ask:1"});
    model->setSearch("CAF\u00C9");
    EXPECT_EQ(keys(), std::vector<std::string>{"ask:1"});
    // A search of spaces alone hides nothing, so from here the filter alone decides.
    model->setSearch("   ");
    model->setFilter(MailFilter::needs);
    EXPECT_EQ(keys(), (std::vector<std::string>{"ask:1", "ask:2", "chat:4", "gone"}));
    model->setFilter(MailFilter::unread);
    EXPECT_EQ(keys(), (std::vector<std::string>{"ask:2", "chat:4", "gone", "snz"}));
    // Switches to the earlier and done items while the unread filter stays on, which leaves out
    // m-tie, ask:3 and m-old.
    model->setShowsDone(true);
    EXPECT_EQ(keys(), (std::vector<std::string>{"m-new", "m-undated", "done:1"}));
    // The match is on the sender, Bee, as the word isn't in the subject.
    model->setSearch("bee");
    EXPECT_EQ(keys(), std::vector<std::string>{"m-new"});
}

TEST_F(InboxMailList, ReviewItemsAndCurrentRequests) {
    // The feed has no chat:99, so the request id r4 leads to the row that now carries the request.
    FeedEntry fallback = question("chat:99", 1);
    fallback.from.requestId = "r4";
    EXPECT_EQ(model->reviewItem("chat:99", feed, fallback)->key, "chat:4") << "the same request under another key";

    FeedEntry group = entry("group", FeedKind::question, "several");
    FeedEntry inner = question("ask:inner", 3);
    inner.from.requestId = "r9";
    group.items = {inner};
    // The search also goes into the items nested in a group, first by request id and further down
    // by key.
    feed.inChat = {group};
    fallback.from.requestId = "r9";
    EXPECT_EQ(model->reviewItem("chat:99", feed, fallback)->key, "ask:inner");
    // With no match by key or request id, the fallback itself becomes the item.
    fallback.from.requestId = "r-none";
    EXPECT_EQ(model->reviewItem("chat:99", feed, fallback)->key, "chat:99");

    EXPECT_EQ(model->reviewItem("ask:inner", feed, std::nullopt)->place, Place::needs);
    EXPECT_EQ(model->reviewItem("m-old", feed, std::nullopt)->place, Place::earlier);
    EXPECT_EQ(model->reviewItem("nothing", feed, std::nullopt), std::nullopt);
    EXPECT_EQ(model->reviewItem("nothing", feed, fallback)->key, "chat:99");

    FeedEntry review = entry("review:1", FeedKind::review, "Check the notes", time(1));
    review.buttons = {button("Good", "review.verdict", FeedVerb::allow)};
    hub->reply("review.verdict", "{}");
    model->answer(review.buttons[0], review, std::nullopt);
    settle();
    EXPECT_TRUE(model->currentRequest(review).answer);
    // A review can come again under its old key. The answer counts only if the time and the
    // buttons are those it was given to, and here the time moves from 1 to 2.
    FeedEntry asked = review;
    asked.at = time(2);
    EXPECT_FALSE(model->currentRequest(asked).answer) << "asked again";
    // Back to the answered time, so that the extra button alone makes the difference.
    asked = review;
    asked.buttons.push_back(button("Redo", "review.verdict", FeedVerb::deny));
    EXPECT_FALSE(model->currentRequest(asked).answer) << "other buttons";
    FeedEntry q = question("ask:3", 999);
    EXPECT_TRUE(model->currentRequest(q).answer) << "only reviews are matched";
}

TEST(InboxMailWords, SubjectPreviewAndName) {
    // The opening is removed once; the same words further on belong to the question and stay.
    FeedEntry q = question("ask:1", 1, "Ava asks: Which? Ava asks: really");
    q.detail = "Some detail";
    EXPECT_EQ(InboxMail::words(q), (InboxMail::Words{"Which? Ava asks: really", "Some detail"}));
    // One visible character, made of five code points and 18 bytes in UTF-8. Cutting the opening
    // with mixed units would leave a remnant or eat into the question.
    q.from.botName = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    q.why = q.from.botName.value() + " asks: Which?";
    EXPECT_EQ(InboxMail::words(q).subject, "Which?") << "the name counted in characters";

    FeedEntry bulk = entry("approvals:all", FeedKind::approval, "Three approvals");
    bulk.items = {entry("a", FeedKind::approval, "a"), entry("b", FeedKind::approval, "b"),
                  entry("c", FeedKind::approval, "c")};
    // Without a detail the preview counts the entries inside; a detail takes its place.
    EXPECT_EQ(InboxMail::words(bulk).preview, "3 approvals");
    bulk.detail = "All of them";
    EXPECT_EQ(InboxMail::words(bulk).preview, "All of them");

    FeedEntry approval = entry("approval:1", FeedKind::approval, "Scout wants to edit");
    // The plain line takes the place of the reason as subject. The preview names the buttons that
    // decide and passes over the one that only opens.
    approval.setPlain("Let Scout edit?");
    approval.buttons = {button("Open", "open", FeedVerb::open), button("Allow", "approval.decide", FeedVerb::allow),
                        button("Deny", "approval.decide", FeedVerb::deny)};
    EXPECT_EQ(InboxMail::words(approval), (InboxMail::Words{"Let Scout edit?", "Allow \u00B7 Deny"}));
    // Keeps just the open button. With no decision left to name, the preview falls back to the
    // project.
    approval.buttons.resize(1);
    approval.from.projectName = "Garden";
    EXPECT_EQ(InboxMail::words(approval).preview, "Garden");

    FeedEntry closed = question("ask:2", 1);
    closed.guide = ItemGuide{};
    closed.guide->title = "Guide title";
    // Once the guide is closed, its own text replaces the question's preview, as its title does
    // the subject.
    closed.guide->closed = GuideClosed{ClosedHow::expired, "It expired", std::nullopt, std::nullopt};
    EXPECT_EQ(InboxMail::words(closed), (InboxMail::Words{"Guide title", "It expired"}));

    FeedEntry failed = entry("f", FeedKind::failed, "Scout couldn't finish");
    failed.detail = "disk full";
    EXPECT_EQ(InboxMail::words(failed).preview, plainExplanation(failed).value());

    // Fields are added from the weakest to the strongest source of a name: the app's name stands
    // in for none, a project beats that, and a bot beats the project and gets a capital letter.
    FeedEntry anonymous = entry("x", FeedKind::other, "x");
    EXPECT_EQ(InboxMail::name(anonymous), "Velto");
    anonymous.from.projectName = "Garden";
    EXPECT_EQ(InboxMail::name(anonymous), "Garden");
    anonymous.from.bot = "hermes";
    EXPECT_EQ(InboxMail::name(anonymous), "Hermes");
}

}  // namespace
}  // namespace velto::kit
