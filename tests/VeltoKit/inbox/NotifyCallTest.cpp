/*
 * Follows an answer from the inbox row it is made from, through the category and buttons of its
 * notification, to the hub call a pressed button gives. The row's key picks the kind of answer and
 * its buttons supply the options; the action id that comes back, with any typed text, picks the
 * call. An action that does not fit gives no call. The last test covers the links that name one
 * message.
 */
#include <gtest/gtest.h>

#include "VeltoKit/inbox/InboxRow.h"
#include "VeltoKit/inbox/NotifyAnswer.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

// An id of nullopt stands for an ask that cannot be answered: it still has a category and buttons,
// but gives no call.
NotifyAnswer ask(std::vector<std::string> options, bool reply, std::optional<std::string> id = "q1") {
    return {NotifyAnswer::Kind::ask, std::nullopt, std::move(id), std::move(options), reply,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}
NotifyAnswer approval(std::optional<std::string> id) {
    return {NotifyAnswer::Kind::approval, std::move(id), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}
// Only `deny` varies, to show what happens when one of the two choices is missing.
NotifyAnswer chat(std::optional<std::string> deny) {
    return {NotifyAnswer::Kind::chat, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            "c1", "r1", "allow-once", std::move(deny)};
}

std::vector<std::string> actionIds(const NotifyAnswer& a) {
    std::vector<std::string> out;
    for (const auto& x : a.actions()) out.push_back(x.id);
    return out;
}

InboxButton button(std::string action, std::map<std::string, std::string> input,
                   std::optional<std::string> note = std::nullopt) {
    return InboxButton{"b", std::move(action), std::move(input), false, std::move(note)};
}

TEST(NotifyAnswerRow, RowsGiveAnswersByTheirKey) {
    InboxRow question;
    question.key = "ask:q9";
    // Only "inbox.answer" buttons that hold an answer and have no note become options, here "yes"
    // and "no". The one with a note turns on the reply instead, and its own answer is ignored.
    question.buttons = {button("inbox.answer", {{"answer", "yes"}}), button("open", {{"answer", "x"}}),
                        button("inbox.answer", {{"answer", "no"}}), button("inbox.answer", {}),
                        button("inbox.answer", {{"answer", "ignored"}}, "Say more")};
    const auto q = notifyAnswer(question);
    ASSERT_TRUE(q);
    EXPECT_EQ(*q, ask({"yes", "no"}, true, "q9"));
    EXPECT_EQ(q->category(), "yesno.reply");
    EXPECT_EQ(actionIds(*q), (std::vector<std::string>{"option.0", "option.1", "reply"}));

    struct Case {
        const char* key;
        std::optional<NotifyAnswer> answer;
    };
    // The id is whatever follows the prefix, even nothing, and the prefix must match in exact
    // case. Other keys have no answer.
    const Case cases[] = {
        {"approval:a7", approval("a7")},
        {"approval:", approval("")},
        {"ask:", ask({}, false, "")},
        {"review:x", std::nullopt},
        {"Approval:a7", std::nullopt},
    };
    for (const Case& c : cases) {
        InboxRow row;
        row.key = c.key;
        EXPECT_EQ(notifyAnswer(row), c.answer) << c.key;
    }
}

TEST(NotifyAnswerRow, CategoriesAndActionsFollowTheOptions) {
    struct Case {
        NotifyAnswer answer;
        const char* category;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {ask({" Yes\t", "NO"}, false), "yesno", {"option.0", "option.1"}},
        {ask({"no", "yes"}, false), "ask.q1", {"option.0", "option.1"}},
        {ask({"\u00A0yes", "no\u3000"}, false), "yesno", {"option.0", "option.1"}},
        {ask({"\u2028yes", "no"}, false), "ask.q1", {"option.0", "option.1"}},
        {ask({}, false), "reply", {"reply"}},
        {ask({"a", "b", "c", "d", "e", "f"}, true), "ask.q1", {"option.0", "option.1", "option.2", "option.3", "reply"}},
        {ask({"yes", "no", "maybe"}, false, std::nullopt), "ask.", {"option.0", "option.1", "option.2"}},
        {approval("a"), "approve", {"approve", "deny"}},
        {chat("d"), "approve", {"approve", "deny"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.category(), c.category) << c.answer.toJson().dump();
        EXPECT_EQ(actionIds(c.answer), c.actions) << c.answer.toJson().dump();
    }
    const auto reply = ask({}, false).actions().back();
    EXPECT_EQ(reply.title, "Reply");
    EXPECT_EQ(reply.style, NotifyAction::Style::text);
    EXPECT_EQ(ask({"Later"}, false).actions().front().title, "Later");
}

TEST(NotifyAnswerRow, APressedActionGivesItsHubCall) {
    using Input = std::map<std::string, std::string>;
    // More options than the four that get buttons, to show that a call may still name the later
    // ones.
    const auto six = ask({"a", "b", "c", "d", "e", "f"}, false);
    struct Case {
        NotifyAnswer answer;
        const char* action;
        std::optional<std::string> text;
        std::optional<NotifyCall> call;
    };
    const Case cases[] = {
        {approval("a7"), "approve", {}, NotifyCall{"approval.decide", Input{{"approvalId", "a7"}, {"decision", "approve"}}, "Approved"}},
        {approval("a7"), "deny", {}, NotifyCall{"approval.decide", Input{{"approvalId", "a7"}, {"decision", "deny"}}, "Denied"}},
        {approval(std::nullopt), "approve", {}, std::nullopt},
        {approval("a7"), "reply", "ok", std::nullopt},
        {approval("a7"), "option.0", {}, std::nullopt},
        {approval("a7"), "Approve", {}, std::nullopt},
        {six, "option.5", {}, NotifyCall{"inbox.answer", Input{{"askId", "q1"}, {"answer", "f"}}, "Answered \u201cf\u201d"}},
        {six, "option.+0", {}, NotifyCall{"inbox.answer", Input{{"askId", "q1"}, {"answer", "a"}}, "Answered \u201ca\u201d"}},
        {six, "option.6", {}, std::nullopt},
        {six, "option.-1", {}, std::nullopt},
        {six, "option.x", {}, std::nullopt},
        {six, "option.", {}, std::nullopt},
        {six, "option.99999999999999999999", {}, std::nullopt},
        {ask({"a", "b"}, false), "option.2", {}, std::nullopt},
        {ask({}, false), "reply", std::nullopt, std::nullopt},
        {ask({}, false), "reply", " \n\t ", std::nullopt},
        {ask({}, false), "reply", "  on it \n", NotifyCall{"inbox.answer", Input{{"askId", "q1"}, {"note", "on it"}}, "Sent your reply"}},
        {ask({}, false, std::nullopt), "reply", "x", std::nullopt},
        {ask({}, false), "reply", "\u2028\v\f\u0085\u00A0\u3000", std::nullopt},
        {ask({}, false), "reply", "\u00A0on it\u2029", NotifyCall{"inbox.answer", Input{{"askId", "q1"}, {"note", "on it"}}, "Sent your reply"}},
        {chat("reject"), "approve", {}, NotifyCall{"chat.answer", Input{{"chatId", "c1"}, {"requestId", "r1"}, {"optionId", "allow-once"}}, "Approved"}},
        {chat("reject"), "deny", {}, NotifyCall{"chat.answer", Input{{"chatId", "c1"}, {"requestId", "r1"}, {"optionId", "reject"}}, "Denied"}},
        {chat(std::nullopt), "approve", {}, std::nullopt},
        {chat(std::nullopt), "deny", {}, std::nullopt},
    };
    // An answer without the id its call needs, be it approvalId or askId, also ends in nullopt.
    for (const Case& c : cases) EXPECT_EQ(c.answer.call(c.action, c.text), c.call) << c.action << " on " << c.answer.toJson().dump();
}

TEST(NotifyAnswerRow, LinksNameOneMessageAndReadBack) {
    // Each id would break a careless link: a bare % would read as an escape, and ? or # would cut
    // the id short.
    for (const char* id : {"m1", "a b", "a/b", "50%", "x?y#z"}) {
        const auto link = NotifyCategory::link(id);
        ASSERT_TRUE(link);
        EXPECT_EQ(NotifyCategory::message(*link), id) << *link;
    }
    EXPECT_EQ(NotifyCategory::link("m1"), "velto://inbox/m1");
    EXPECT_EQ(NotifyCategory::link("a b"), "velto://inbox/a%20b");
    // A slash is left as it is, so everything after "inbox/" belongs to the id, not just one path
    // segment.
    EXPECT_EQ(NotifyCategory::link("a/b"), "velto://inbox/a/b");
    struct Case {
        const char* address;
        std::optional<std::string> message;
    };
    // The scheme and "inbox" must match in exact case, and the id must not be empty; a query or
    // fragment is cut off. The id is checked after decoding: control characters are refused, among
    // them %C2%85, which is U+0085, and so are bytes that are not valid UTF-8, such as a lone %C3
    // or the surrogate %ED%A0%80.
    const Case cases[] = {
        {"velto://inbox/m1?x=1#f", "m1"},
        {"VELTO://inbox/m1", std::nullopt},
        {"https://inbox/m1", std::nullopt},
        {"velto://inbox2/m1", std::nullopt},
        {"velto://Inbox/m1", std::nullopt},
        {"velto://inbox/", std::nullopt},
        {"velto://inbox", std::nullopt},
        {"velto:inbox/m1", std::nullopt},
        {"", std::nullopt},
        {"velto://inbox/%00", std::nullopt},
        {"velto://inbox/m%001", std::nullopt},
        {"velto://inbox/m%0A", std::nullopt},
        {"velto://inbox/m%7F", std::nullopt},
        {"velto://inbox/m%C2%85", std::nullopt},
        {"velto://inbox/%FF", std::nullopt},
        {"velto://inbox/m%C3", std::nullopt},
        {"velto://inbox/m%ED%A0%80", std::nullopt},
        {"velto://inbox/caf%C3%A9%20%E2%80%94", "caf\u00E9 \u2014"},
    };
    for (const Case& c : cases) EXPECT_EQ(NotifyCategory::message(c.address), c.message) << c.address;
    // The same form that call() takes apart, so the two must change together.
    EXPECT_EQ(NotifyCategory::optionAction(0), "option.0");
}

}  // namespace
}  // namespace velto::kit
