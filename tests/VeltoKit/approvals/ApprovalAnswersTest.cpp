/*
 * Checks how an approval is turned into buttons and how an answer is turned into the input sent to
 * the hub. ApprovalDecide builds and reads that input; ApprovalChoices gathers the scopes,
 * meanings and durations from a feed row, a bot question or a reading, and makes the allow and
 * deny buttons. The later tests cover the buttons and feed entry made for a question, and the
 * reading fetched from the hub. Most rules are held in tables of cases, where the case's name or
 * JSON is printed on a failure.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/approvals/ApprovalAnswers.h"
#include "VeltoKit/feeds/Feed.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using Map = std::map<std::string, std::string>;
using S = ApprovalScope;

// The input goes in unchecked, so tests can also build buttons that lack an approval id or a
// decision.
FeedButton decide(Map input, std::optional<std::string> lasts = std::nullopt, std::string label = "b") {
    FeedButton b;
    b.label = std::move(label);
    b.action = "approval.decide";
    b.input = std::move(input);
    b.lasts = std::move(lasts);
    return b;
}

// The default key is "approval:" plus the request id that approvalQuestion uses, which is how
// approvalEntry finds the row for that question.
FeedEntry approvalRow(std::vector<FeedButton> buttons, std::string key = "approval:r1") {
    FeedEntry e;
    e.key = std::move(key);
    e.kind = FeedKind::approval;
    e.why = "Send the email";
    e.plain = "Send it";
    e.buttons = std::move(buttons);
    return e;
}

// Repeats a whole string, since std::string's fill constructor repeats a single byte and would
// split a two-byte character.
std::string repeatPiece(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Leaves approvalId and scopes unset, so the request id has to serve as the approval until a test
// sets them.
BotQuestion approvalQuestion(bool allowForChat = false) {
    BotQuestion q;
    q.requestId = "r1";
    q.title = "May I send?";
    q.kind = BotQuestion::Kind::approval;
    q.allowForChat = allowForChat;
    q.technical = "send mail";
    return q;
}

TEST(ApprovalAnswers, TheDecideInputCarriesExactlyItsKeys) {
    // Longer than the 500 characters a reason may keep. The case below puts two spaces before it
    // and still expects 500 letters, so trimming comes before the cut; the other order would leave
    // 498.
    const std::string reason600(600, 'r');
    struct Case {
        const char* name;
        DecideInput input;
        Map expected;
    };
    // A scope adds its own key and the older flag beside it, while the flag alone adds no scope. A
    // denial drops flags and scope, and only a denial carries a reason. The limit counts
    // characters: 501 two-byte letters are cut to 500, which is 1000 bytes. Other approvals are
    // joined as given, repeats included, but a list holding just the approval itself adds nothing.
    const Case cases[] = {
        {"chat scope", ApprovalDecide::input("A", true, false, false, {}, S::chat),
         {{"approvalId", "A"}, {"decision", "approve"}, {"forChat", "true"}, {"scope", "chat"}}},
        {"always, no scope", ApprovalDecide::input("A", true, true),
         {{"approvalId", "A"}, {"decision", "approve"}, {"always", "true"}}},
        {"always scope", ApprovalDecide::input("A", true, false, false, {}, S::always),
         {{"approvalId", "A"}, {"decision", "approve"}, {"always", "true"}, {"scope", "always"}}},
        {"approve with a reason", ApprovalDecide::input("A", true, false, false, {}, std::nullopt, "why"),
         {{"approvalId", "A"}, {"decision", "approve"}}},
        {"deny ignores scope", ApprovalDecide::input("A", false, true, true, {}, S::always),
         {{"approvalId", "A"}, {"decision", "deny"}}},
        {"deny with a trimmed reason", ApprovalDecide::input("A", false, true, true, {}, S::always, " \n too risky\n "),
         {{"approvalId", "A"}, {"decision", "deny"}, {"reason", "too risky"}}},
        {"a blank reason", ApprovalDecide::input("A", false, false, false, {}, std::nullopt, " \n\t "),
         {{"approvalId", "A"}, {"decision", "deny"}}},
        {"600 characters", ApprovalDecide::input("A", false, false, false, {}, std::nullopt, "  " + reason600),
         {{"approvalId", "A"}, {"decision", "deny"}, {"reason", std::string(500, 'r')}}},
        {"graphemes, not bytes", ApprovalDecide::input("A", false, false, false, {}, std::nullopt, repeatPiece("\xC3\xA9", 501)),
         {{"approvalId", "A"}, {"decision", "deny"}, {"reason", repeatPiece("\xC3\xA9", 500)}}},
        {"also others", ApprovalDecide::input("A", true, false, false, {"A", "B", "B"}),
         {{"approvalId", "A"}, {"decision", "approve"}, {"approvalIds", "A,B,B"}}},
        {"also itself only", ApprovalDecide::input("A", true, false, false, {"A"}),
         {{"approvalId", "A"}, {"decision", "approve"}}},
    };
    // Whole maps are compared, so an extra key fails as surely as a missing one.
    for (const auto& c : cases) EXPECT_EQ(c.input, c.expected) << c.name;

    // Reading is stricter than writing: approvalId comes first, then the list split at commas,
    // with empty pieces and repeats dropped. "A" with "A,,B,A" gives A and B.
    EXPECT_EQ(ApprovalDecide::ids({{"approvalId", "A"}, {"approvalIds", "A,,B,A"}}), (std::vector<std::string>{"A", "B"}));
    // Pieces aren't trimmed, so the space stays in " C".
    EXPECT_EQ(ApprovalDecide::ids({{"approvalIds", "B, C"}}), (std::vector<std::string>{"B", " C"}));
    EXPECT_TRUE(ApprovalDecide::ids({{"decision", "approve"}}).empty());
}

TEST(ApprovalAnswers, ChoicesNormalise) {
    FeedButton hubAlways = decide({{"approvalId", "A"}, {"decision", "approve"}, {"always", "true"}}, "30 days", "Always");
    struct Case {
        const char* name;
        ApprovalChoices choices;
        std::vector<S> scopes;
        bool keepsHubAlways;
    };
    // A listed set is put in the order once, chat, always, without repeats and with once added if
    // absent. It also overrides what was offered: the first case offers chat and a hub button, yet
    // gets neither. No list at all means the scopes follow the offers, while an empty list means
    // once alone, even with chat offered.
    const Case cases[] = {
        {"listed with repeats", ApprovalChoices::make("A", std::vector<S>{S::always, S::once, S::always}, {}, {}, hubAlways, true),
         {S::once, S::always}, false},
        {"none listed, all offered", ApprovalChoices::make("A", std::nullopt, {}, {}, hubAlways, true),
         {S::once, S::chat, S::always}, true},
        {"none listed, nothing offered", ApprovalChoices::make("A", std::nullopt, {}, {}, std::nullopt, false), {S::once}, false},
        {"empty list", ApprovalChoices::make("A", std::vector<S>{}, {}, {}, std::nullopt, true), {S::once}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.choices.scopes, c.scopes) << c.name;
        EXPECT_EQ(c.choices.hubAlways.has_value(), c.keepsHubAlways) << c.name;
        // The last scope is enough to look at because always sorts to the end, and once keeps the
        // list from being empty.
        EXPECT_EQ(offersAlways(c.choices), c.scopes.back() == S::always) << c.name;
    }
    // Meanings with both texts empty count as none; one filled text is enough to keep them.
    EXPECT_FALSE(ApprovalChoices::make("A", std::nullopt, ApprovalMeans{"", ""}, {}, {}, false).means);
    EXPECT_TRUE(ApprovalChoices::make("A", std::nullopt, ApprovalMeans{"send", ""}, {}, {}, false).means);

    // allow(always): the hub's own button untouched, else one built here.
    auto withHub = ApprovalChoices::make("A", std::nullopt, {}, {}, hubAlways, false);
    // Equality covers the label and duration too, so the hub's "Always" and "30 days" must come
    // through.
    EXPECT_EQ(withHub.allow(S::always), hubAlways);
    // With no hub button the built one carries both the flag and the scope, and isn't primary, so
    // approving once stays the prominent choice.
    auto built = ApprovalChoices::make("A", std::vector<S>{S::always}, {}, {}, std::nullopt, false).allow(S::always);
    EXPECT_EQ(built.label, "Always allow");
    EXPECT_EQ(built.verb, FeedVerb::always);
    EXPECT_FALSE(built.primary);
    EXPECT_EQ(built.input, (Map{{"approvalId", "A"}, {"decision", "approve"}, {"always", "true"}, {"scope", "always"}}));
    auto once = withHub.allow(S::once);
    EXPECT_EQ(once.label, "Approve");
    EXPECT_TRUE(once.primary);
    EXPECT_EQ(once.verb, FeedVerb::allow);
    // Chat wasn't offered to make above, yet allow still builds the button. It doesn't check the
    // scopes, so a caller must look there first.
    EXPECT_EQ(withHub.allow(S::chat).label, "Allow for this chat");
    auto deny = withHub.deny("no");
    EXPECT_EQ(deny.label, "Deny");
    EXPECT_EQ(deny.verb, FeedVerb::deny);
    EXPECT_EQ(deny.input, (Map{{"approvalId", "A"}, {"decision", "deny"}, {"reason", "no"}}));
}

TEST(ApprovalAnswers, RowsGiveChoicesOnlyForOneAnswerableApproval) {
    FeedButton approve = decide({{"approvalId", "A"}, {"decision", "approve"}}, "this once");
    // Chat is recognised here by its flag and always, on the next line, by its scope alone, so
    // either form has to be understood.
    FeedButton chat = decide({{"approvalId", "A"}, {"decision", "approve"}, {"forChat", "true"}}, "this chat");
    FeedButton always = decide({{"approvalId", "A"}, {"decision", "approve"}, {"scope", "always"}}, "ever");
    FeedButton deny = decide({{"approvalId", "A"}, {"decision", "deny"}}, "now");
    // Answers two approvals at once, so it can't stand for a single one. It comes first in the row
    // below to show that it is passed over and not taken as the once button.
    FeedButton bulk = decide({{"approvalId", "A"}, {"decision", "approve"}, {"approvalIds", "A,B"}}, "all");
    FeedEntry item = approvalRow({approve}, "approval:r2");

    auto full = ApprovalChoices::from(approvalRow({bulk, approve, chat, always, deny}));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->approvalId, "A");
    EXPECT_EQ(full->scopes, (std::vector<S>{S::once, S::chat, S::always}));
    EXPECT_EQ(full->hubAlways, always);
    // Denial has a duration though it isn't a scope, and the bulk button's "all" is absent.
    EXPECT_EQ(full->lasts, (Map{{"once", "this once"}, {"chat", "this chat"}, {"always", "ever"}, {"deny", "now"}}));

    // Having items doesn't by itself stop a row from being answered. Each copy below changes one
    // thing, the bulk flag or the key's prefix, so its refusal can be traced to that change.
    FeedEntry grouped = approvalRow({approve});
    grouped.items = {item};
    FeedEntry bulkGroup = grouped;
    bulkGroup.bulk = true;
    FeedEntry keyedGroup = grouped;
    keyedGroup.key = "approvals:today";
    FeedEntry notApproval = approvalRow({approve});
    notApproval.kind = FeedKind::question;
    struct Case {
        const char* name;
        FeedEntry row;
        bool answers;
    };
    // A deny button isn't enough: the second case has one with a proper approvalId and still gives
    // no choices.
    const Case cases[] = {
        {"no buttons", approvalRow({}), false},
        {"only approvalIds", approvalRow({bulk, deny}), false},
        {"no approvalId", approvalRow({decide({{"decision", "approve"}})}), false},
        {"a question", notApproval, false},
        {"bulk group", bulkGroup, false},
        {"approvals: group", keyedGroup, false},
        {"a plain group", grouped, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ApprovalChoices::from(c.row).has_value(), c.answers) << c.name;
}

TEST(ApprovalAnswers, QuestionsTakeTheFirstPresentSourceAndNeverAHubButton) {
    FeedButton always = decide({{"approvalId", "A"}, {"decision", "approve"}, {"always", "true"}}, "ever");
    FeedEntry row = approvalRow({always});
    row.scopes = std::vector<S>{S::once, S::always};
    // Differs from the row in both scopes and durations, so the results below show which source
    // was used.
    ApprovalReading reading{std::vector<S>{S::once, S::chat}, ApprovalMeans{"a", "d"}, Map{{"once", "read"}}};

    auto q = approvalQuestion();
    auto fromRow = ApprovalChoices::from(q, row, reading);
    ASSERT_TRUE(fromRow);
    // The row's button names "A", but the question's own request id wins.
    EXPECT_EQ(fromRow->approvalId, "r1");
    EXPECT_EQ(fromRow->scopes, (std::vector<S>{S::once, S::always}));
    // The always scope is offered without the hub's button, so allow would build its own.
    EXPECT_FALSE(fromRow->hubAlways);
    // Durations come whole from the row; the reading's "once" isn't merged in. The row has no
    // meanings, so those fall through to the reading, as each part is looked up separately.
    EXPECT_EQ(fromRow->lasts, (Map{{"always", "ever"}}));
    EXPECT_EQ(fromRow->means, (ApprovalMeans{"a", "d"}));

    auto fromReading = ApprovalChoices::from(q, std::nullopt, reading);
    EXPECT_EQ(fromReading->scopes, (std::vector<S>{S::once, S::chat}));
    EXPECT_EQ(fromReading->lasts, (Map{{"once", "read"}}));
    q.approvalId = "A";
    q.scopes = std::vector<S>{S::chat};
    // The question's own scopes come before the row's and the reading's. It lists chat alone, and
    // once is added.
    EXPECT_EQ(ApprovalChoices::from(q, row, reading)->scopes, (std::vector<S>{S::once, S::chat}));
    EXPECT_EQ(ApprovalChoices::from(q, row, reading)->approvalId, "A");
    q.kind = BotQuestion::Kind::question;
    // The kind is decisive: a row and a reading don't turn a plain question into an approval.
    EXPECT_FALSE(ApprovalChoices::from(q, row, reading));
}

TEST(ApprovalAnswers, AQuestionsButtonsAndEntry) {
    auto two = approvalButtons(approvalQuestion(false));
    ASSERT_TRUE(two);
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].label, "Approve");
    EXPECT_EQ((*two)[0].input, (Map{{"approvalId", "r1"}, {"decision", "approve"}}));
    EXPECT_EQ((*two)[1].label, "Deny");
    auto three = *approvalButtons(approvalQuestion(true));
    ASSERT_EQ(three.size(), 3u);
    // The chat button sits between Approve and Deny, so Deny's index depends on whether chat is
    // allowed.
    EXPECT_EQ(three[1].label, allowForChatLabel);
    EXPECT_TRUE(allowsForChat(three[1]));
    EXPECT_FALSE(allowsForChat(three[0]));
    EXPECT_FALSE(three[1].primary);

    // No feed: the question stands in, the request id as the approval.
    auto bare = approvalEntry(approvalQuestion(), nullptr);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->key, "approval:r1");
    // The title fills both texts because the question has no separate plain wording.
    EXPECT_EQ(bare->why, "May I send?");
    EXPECT_EQ(bare->plain, "May I send?");
    EXPECT_EQ(bare->details, "send mail");
    EXPECT_EQ(bare->from.approvalId, "r1");
    EXPECT_TRUE(bare->hubPlain);

    // A row in `later` loses to one in `rows`; one level deep counts.
    FeedEntry inRows = approvalRow({}, "group");
    // Its button names approval "x", unlike the question's "r1", to show below whose buttons the
    // entry ends up with.
    FeedEntry sub = approvalRow({decide({{"approvalId", "x"}, {"decision", "approve"}})});
    sub.why = "from rows";
    sub.details = "row details";
    inRows.items = {sub};
    FeedEntry inLater = approvalRow({});
    inLater.why = "from later";
    Feed feed;
    feed.rows = {inRows};
    feed.later = {inLater};
    auto found = approvalEntry(approvalQuestion(), &feed);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->why, "from rows");
    EXPECT_EQ(found->details, "row details");
    // The row gives the texts, but its buttons are replaced by the question's, so an answer goes
    // to "r1" and not to "x".
    EXPECT_EQ(found->buttons, *approvalButtons(approvalQuestion()));
    feed.rows.clear();
    EXPECT_EQ(approvalEntry(approvalQuestion(), &feed)->why, "from later");

    auto q = approvalQuestion();
    q.kind = BotQuestion::Kind::question;
    EXPECT_FALSE(approvalButtons(q));
    EXPECT_FALSE(approvalEntry(q, nullptr));
}

TEST(ApprovalAnswers, ReadingsAreLenientAndAFailureGivesNone) {
    struct Case {
        const char* json;
        std::optional<std::vector<S>> scopes;
        bool means;
    };
    // Bad content doesn't fail the decoding. An unknown scope is dropped, and a list left empty
    // becomes once; a value of the wrong type counts as absent. The last case keeps the order
    // given and adds no once, since that tidying belongs to ApprovalChoices::make.
    const Case cases[] = {
        {R"({"scopes":[]})", std::vector<S>{S::once}, false},
        {R"({"scopes":["sometimes"]})", std::vector<S>{S::once}, false},
        {R"({"scopes":"chat","means":5})", std::nullopt, false},
        {R"({"scopes":["always","chat"],"means":{"approve":"go"}})", std::vector<S>{S::always, S::chat}, true},
    };
    for (const auto& c : cases) {
        auto r = platform::json::decode<ApprovalReading>(c.json);
        ASSERT_TRUE(r) << c.json;
        EXPECT_EQ(r->scopes, c.scopes) << c.json;
        EXPECT_EQ(r->means.has_value(), c.means) << c.json;
    }

    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    // The reading sits inside an "approval" object here, while the cases above decode the bare
    // object.
    hub.reply("approval.read", R"({"approval":{"scopes":["chat"]}})");
    auto read = test::runOnLoop(loop, ApprovalReading::read("A", hub));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->scopes, (std::vector<S>{S::chat}));
    EXPECT_EQ(hub.calls.back().input.dump(), R"({"approvalId":"A"})");
    // An answer that isn't JSON and a refusal by the hub end alike, with no reading and no error
    // for the caller to handle.
    hub.reply("approval.read", "<html>200</html>");
    EXPECT_FALSE(test::runOnLoop(loop, ApprovalReading::read("A", hub)));
    hub.fail("approval.read", HubError::refused());
    EXPECT_FALSE(test::runOnLoop(loop, ApprovalReading::read("A", hub)));
}

}  // namespace
}  // namespace velto::kit
