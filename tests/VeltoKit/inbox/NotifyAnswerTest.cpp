/*
 * Checks the JSON form of a notification's answer, written and read back, and that two alerts are
 * equal only if their answers are. Reading is strict here: a known field with a value of the wrong
 * type refuses the whole answer, where an inbox row would fall back.
 */
#include "VeltoKit/inbox/NotifyAnswer.h"

#include <gtest/gtest.h>

#include "VeltoKit/inbox/InboxAlert.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

// The members are filled by position: kind, approvalId, askId, options, reply, chatId, requestId,
// allow, deny. A new member in between would shift the values in the tests.
NotifyAnswer only(NotifyAnswer::Kind kind) {
    return {kind, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

TEST(NotifyAnswer, WritesOnlyWhatItHoldsAndReadsItBack) {
    NotifyAnswer ask = only(NotifyAnswer::Kind::ask);
    ask.askId = "q1";
    ask.options = std::vector<std::string>{"yes", "no"};
    ask.reply = true;
    NotifyAnswer chat{NotifyAnswer::Kind::chat, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      "c1", "r1", "allow-once", "reject"};
    const NotifyAnswer bare = only(NotifyAnswer::Kind::approval);
    struct Case {
        // Points at the answers above, which live until the end of the test.
        const NotifyAnswer* answer;
        const char* json;
    };
    const Case cases[] = {
        {&ask, R"({"type":"ask","askId":"q1","options":["yes","no"],"reply":true})"},
        {&chat, R"({"type":"chat","chatId":"c1","requestId":"r1","allow":"allow-once","deny":"reject"})"},
        {&bare, R"({"type":"approval"})"},
    };
    for (const Case& c : cases) {
        // Compared as text, so this fixes the order of the members and that an unset one is left
        // out, not written as null.
        EXPECT_EQ(c.answer->toJson().dump(), c.json);
        EXPECT_EQ(mustRead<NotifyAnswer>(c.json), *c.answer) << c.json;
    }
}

TEST(NotifyAnswer, ReadingRefusesAnUnknownTypeOrAWrongValue) {
    struct Case {
        const char* json;
        bool reads;
    };
    // The kind must match in exact case. One number among the options refuses them all, and the
    // string "true" is no bool. A null, though, reads like a missing field, and unknown fields
    // such as `extra` are ignored.
    const Case cases[] = {
        {R"({"type":"question","askId":"q"})", false},
        {R"({"askId":"q"})", false},
        {R"({"type":"ASK"})", false},
        {R"({"type":7})", false},
        {R"({"type":"ask","options":"yes"})", false},
        {R"({"type":"ask","reply":"true"})", false},
        {R"({"type":"ask","options":["yes",1]})", false},
        {R"({"type":"ask","askId":null,"options":null})", true},
        {R"({"type":"approval","approvalId":"a7","extra":[1]})", true},
    };
    for (const Case& c : cases) EXPECT_EQ(velto::test::read<NotifyAnswer>(c.json).ok(), c.reads) << c.json;
    EXPECT_EQ(NotifyAnswer::Kind::fromRaw("chat"), NotifyAnswer::Kind(NotifyAnswer::Kind::chat));
    EXPECT_EQ(NotifyAnswer::Kind::fromRaw("Chat"), std::nullopt);
}

TEST(InboxAlert, EqualOnlyWithTheSameAnswer) {
    NotifyAnswer a = only(NotifyAnswer::Kind::approval);
    a.approvalId = "a7";
    NotifyAnswer other = a;
    // The two answers differ in this one id, which is enough to make otherwise equal alerts
    // unequal.
    other.approvalId = "a8";
    const InboxAlert alert{"approval:a7", "Ada wants your OK", "Send it", "", a, "c1"};
    EXPECT_EQ(alert, (InboxAlert{"approval:a7", "Ada wants your OK", "Send it", "", a, "c1"}));
    EXPECT_NE(alert, (InboxAlert{"approval:a7", "Ada wants your OK", "Send it", "", other, "c1"}));
    EXPECT_NE(alert, (InboxAlert{"approval:a7", "Ada wants your OK", "Send it", "", std::nullopt, "c1"}));
    EXPECT_EQ(std::string(InboxAlert::page), "inbox");
}

}  // namespace
}  // namespace velto::kit
