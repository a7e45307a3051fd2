/*
 * Checks which inbox rows become alerts, and with what words, as a watch is shown one inbox after
 * another. The watch remembers what earlier looks held, so the order of the looks is part of each
 * test: the first look is always quiet, and a row is told once for as long as it stays. Reviews
 * also depend on the task list passed in beside the inbox.
 */
#include "VeltoKit/inbox/InboxWatch.h"

#include <gtest/gtest.h>

#include "VeltoKit/inbox/NotifyAnswer.h"

namespace velto::kit {
namespace {

// Sets plain and hubPlain the way a read row has them: without a plain text, `why` stands in and
// the flag is false. The chatId follows from the key, which is how the expected alerts below get
// theirs.
InboxRow row(std::string key, InboxKind kind, std::string why, std::optional<std::string> plain = std::nullopt) {
    InboxRow r;
    r.key = std::move(key);
    r.kind = kind;
    r.why = std::move(why);
    r.hubPlain = plain.has_value();
    r.plain = plain ? *plain : r.why;
    r.chatId = "chat-" + r.key;
    return r;
}

TaskItem task(std::string id, TaskShown state, std::string owner = "claude", std::string updatedBy = "claude") {
    TaskItem t;
    t.id = std::move(id);
    t.title = "Write the notes";
    t.state = state;
    t.owner = std::move(owner);
    t.updatedBy = std::move(updatedBy);
    return t;
}

std::vector<std::string> keys(const std::vector<InboxAlert>& alerts) {
    std::vector<std::string> out;
    for (const auto& a : alerts) out.push_back(a.key);
    return out;
}

TEST(InboxWatch, LooksInOrder) {
    InboxWatch watch;
    std::vector<InboxRow> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(row("ask:" + std::to_string(i), InboxKind::question, "q"));
    EXPECT_TRUE(watch.look(Inbox::of(rows), {}).empty()) << "the first look is quiet";
    EXPECT_TRUE(watch.look(Inbox::of(rows), {}).empty());

    // The hub's plain text is used, not `why`. It is split at the first "asks: ", so the title is
    // "Ava asks" and the second "asks:" stays in the subtitle.
    InboxRow asking = row("ask:new", InboxKind::question, "Ava asks: a", "Ava asks: which one? asks: really");
    asking.detail = "the details";
    rows.push_back(asking);
    rows.push_back(asking);  // one key twice: one alert
    rows.push_back(row("chat:q", InboxKind::question, "q"));
    auto alerts = watch.look(Inbox::of(rows), {});
    // Thirteen rows, one alert: ten are known, "ask:new" counts once, and "chat:q" gets none
    // because its key does not start with "ask:".
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (InboxAlert{"ask:new", "Ava asks", "which one? asks: really", "the details",
                                     notifyAnswer(asking), "chat-ask:new"}));
    EXPECT_TRUE(watch.look(Inbox::of(rows), {}).empty()) << "neither again, not even the non-ask question";

    // Takes off "chat:q" and both copies of "ask:new".
    rows.pop_back();
    rows.pop_back();
    rows.pop_back();
    // This look is what makes the watch forget the key. Without it the row put back below would
    // still count as known.
    EXPECT_TRUE(watch.look(Inbox::of(rows), {}).empty());
    rows.push_back(asking);
    EXPECT_EQ(keys(watch.look(Inbox::of(rows), {})), std::vector<std::string>{"ask:new"}) << "back is new";
}

TEST(InboxWatch, ReviewsWaitForTheirToDo) {
    InboxWatch watch;
    (void)watch.look(Inbox{}, {});
    InboxRow review = row("review:1", InboxKind::review, "Scout finished the notes");
    review.taskId = "t1";
    InboxRow mine = row("review:2", InboxKind::review, " finished it");
    mine.taskId = "t2";
    InboxRow moved = row("review:3", InboxKind::review, "x");
    moved.taskId = "t3";
    InboxRow capital = row("review:4", InboxKind::review, "no verb here");
    capital.taskId = "t4";
    const Inbox inbox = Inbox::of({review, mine, moved, capital, row("review:none", InboxKind::review, "x")});

    // One reason per task: t1 is not in review yet, t2 is owned by "you", t3 was last updated by
    // "You". Only t4 gets through: the owner is compared with "you" in exact case, and its "You"
    // is not that.
    const std::vector<TaskItem> working{task("t1", TaskShown::working()), task("t2", TaskShown::review(), "you"),
                                        task("t3", TaskShown::review(), "claude", "You"),
                                        task("t4", TaskShown::review(), "You")};
    auto first = watch.look(inbox, working);
    ASSERT_EQ(keys(first), std::vector<std::string>{"review:4"});
    // The name is what stands before " finished". Here that word is missing, so the whole text is
    // taken as the name.
    EXPECT_EQ(first[0], (InboxAlert{"review:4", "no verb here finished a task", "Ready to check", "Write the notes",
                                    std::nullopt, "chat-review:4"}));

    // The row of t1 has been in the inbox since the look before, but was not told then. It is told
    // now that its task is in review, and "review:4" is not told again.
    const std::vector<TaskItem> reviewed{task("t1", TaskShown::review())};
    auto later = watch.look(inbox, reviewed);
    ASSERT_EQ(keys(later), std::vector<std::string>{"review:1"});
    EXPECT_EQ(later[0].title, "Scout finished a task");
    EXPECT_TRUE(watch.look(inbox, reviewed).empty());

    InboxWatch fresh;
    (void)fresh.look(Inbox{}, {});
    // The row that was held back above is told once its task's owner is "claude". Its text starts
    // with " finished", which leaves no name, so "A bot" stands in.
    EXPECT_EQ(fresh.look(Inbox::of({mine}), {task("t2", TaskShown::review(), "claude")})[0].title,
              "A bot finished a task");
}

TEST(InboxWatch, ApprovalsAndDrafts) {
    InboxWatch watch;
    (void)watch.look(Inbox{}, {});
    InboxRow wish = row("approval:1", InboxKind::approval, "Scout wants to \u00E9dit the wiki wants to now");
    InboxRow bare = row("approval:2", InboxKind::approval, "delete the branch");
    // With a plain text from the hub that text becomes the title, and nothing is split.
    InboxRow plain = row("approval:3", InboxKind::approval, "x", "Let Scout edit?");
    // A draft needs no task to be told, unlike the "review:" rows. It carries no answer.
    InboxRow draft = row("draft:1", InboxKind::review, "x", "Reply to Sam");
    auto alerts = watch.look(Inbox::of({wish, bare, plain, draft, row("f", InboxKind::failed, "x")}), {});
    // Five rows, four alerts: the failed one gives none.
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[0].title, "Scout wants your OK");
    EXPECT_EQ(alerts[0].subtitle, "\u00C9dit the wiki wants to now");
    EXPECT_EQ(alerts[1].title, "A bot wants your OK");
    EXPECT_EQ(alerts[1].subtitle, "Delete the branch");
    EXPECT_EQ(alerts[2], (InboxAlert{"approval:3", "Let Scout edit?", "Asking", "", notifyAnswer(plain), "chat-approval:3"}));
    EXPECT_EQ(alerts[3], (InboxAlert{"draft:1", "Reply to Sam", "Review", "", std::nullopt, "chat-draft:1"}));
}

}  // namespace
}  // namespace velto::kit
