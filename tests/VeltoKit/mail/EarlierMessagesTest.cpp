/*
 * Checks the earlier messages of an inbox and their read marks: forgiving JSON reading, the unread
 * rule, local marking, and the hub calls that send a mark and fetch the messages. Marking gives
 * back a changed copy, so the value it was called on can be compared afterwards. The value tests
 * need no hub; the call tests run on a main loop against a recording hub, whose replies must be
 * set before the call that uses them.
 */
#include "VeltoKit/mail/EarlierMessages.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "tests/VeltoKit/mail/MailTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using mail_testing::iso;
using mail_testing::time;

platform::Result<EarlierMessages, platform::json::DecodeError> readEarlier(const std::string& text) {
    return platform::json::decode<EarlierMessages>(text);
}

TEST(EarlierMessagesReading, KeysFallBackOneByOne) {
    struct Case {
        const char* json;
        std::size_t messages;
        std::size_t marks;
    };
    // A bad value costs only its own key or element. In the third case the notice without a key
    // and the 7 are dropped, which leaves one message, and the mark without a key goes too.
    for (const Case& c : std::vector<Case>{{"{}", 0, 0},
                                          {R"({"earlier":5,"marks":null})", 0, 0},
                                          {R"({"earlier":[{"kind":"notice"},7,{"key":"a"}],"marks":[{"readAt":"x"},{"key":"a"}]})", 1, 1}}) {
        auto read = readEarlier(c.json);
        ASSERT_TRUE(read) << c.json;
        EXPECT_EQ(read->earlier.size(), c.messages) << c.json;
        EXPECT_EQ(read->marks.size(), c.marks) << c.json;
    }
    // The leniency stops at the outside: text that isn't JSON, or whose outer value isn't an
    // object, is an error and not an empty result.
    EXPECT_FALSE(readEarlier("[]"));
    EXPECT_FALSE(readEarlier("<html>busy</html>"));

    // An unknown kind, a number as subject, an unreadable time and an incomplete thread all fall
    // back to their defaults, so the message equals a fresh one with just the key set.
    auto bare = readEarlier(R"({"earlier":[{"key":"k","kind":"shout","subject":3,"at":"later","thread":{"bot":"x"}}]})");
    ASSERT_TRUE(bare);
    MessageEntry expected;
    expected.key = "k";
    EXPECT_EQ(bare->earlier.at(0), expected);

    auto full = readEarlier(R"({"earlier":[{"key":"k","kind":"ask","from":"Ava","plain":"","subject":"S","result":"",)"
                            R"("at":")" + iso(60) + R"(","thread":{"chatId":"c","kind":"own"}}],)"
                            R"("marks":[{"key":"k","readAt":")" + iso(30) + R"(","archivedAt":7}]})");
    ASSERT_TRUE(full);
    const MessageEntry& m = full->earlier.at(0);
    EXPECT_EQ(m.kind, MessageKind::ask);
    EXPECT_EQ(m.title(), "S") << "an empty plain line gives way to the subject";
    // Unlike the empty plain line, an empty result is kept as it came.
    EXPECT_EQ(m.result, "");
    EXPECT_EQ(m.at, time(60));
    ASSERT_TRUE(m.thread);
    EXPECT_EQ(m.thread->kind, ItemThread::Kind::own);
    // The number in archivedAt is read as no time, while readAt of the same mark survives.
    EXPECT_EQ(full->marks.at(0), (InboxMark{"k", time(30), std::nullopt}));
}

TEST(EarlierMessagesReading, UnreadFollowsTheFirstMarkOfTheKey) {
    // The two marks of k tell first from latest: a message at 101 is unread against 100 but would
    // be read against 500. Equal times count as read, and so does an undated message once its mark
    // has a read time. The blank mark has only an archive time, which leaves its message unread.
    EarlierMessages held{{}, {InboxMark{"k", time(100), std::nullopt}, InboxMark{"k", time(500), std::nullopt},
                              InboxMark{"blank", std::nullopt, time(1)}}};
    struct Case {
        const char* key;
        std::optional<platform::Date> at;
        bool unread;
    };
    for (const Case& c : std::vector<Case>{{"none", std::nullopt, true},
                                          {"blank", time(0), true},
                                          {"k", std::nullopt, false},
                                          {"k", time(100), false},
                                          {"k", time(101), true},
                                          {"k", time(50), false}})
        EXPECT_EQ(held.isUnread(c.key, c.at), c.unread) << c.key;
}

TEST(EarlierMessagesMarking, AppliesOneChangeToACopy) {
    const MessageEntry a = mail_testing::message("k", MessageKind::notice, time(1));
    const MessageEntry b = mail_testing::message("other", MessageKind::notice, time(2));
    const InboxMark otherMark{"other", time(5), std::nullopt};
    struct Case {
        const char* what;
        std::vector<InboxMark> marks;
        // An empty value means that this side of the mark is left as it was, which differs from
        // false.
        std::optional<bool> read, archived;
        std::vector<InboxMark> marksAfter;
        std::vector<MessageEntry> earlierAfter;
    };
    const platform::Date now = time(1000);
    // Where k still has a mark afterwards, it stands last, even if nothing changed, and duplicates
    // become one: read times 3 and none turn into a single mark read at 3 and archived at 1000.
    // Reading keeps the later of now and the stored time, so 2000 stays and 300 becomes 1000. A
    // message whose mark has an archive time drops out of the earlier messages.
    const std::vector<Case> cases{
        {"read, no mark", {otherMark}, true, std::nullopt, {otherMark, {"k", now, std::nullopt}}, {a, b}},
        {"read, a later read kept", {{"k", time(2000), std::nullopt}, otherMark}, true, std::nullopt,
         {otherMark, {"k", time(2000), std::nullopt}}, {a, b}},
        {"opening after a newer notice reads now", {{"k", time(300), std::nullopt}}, true, std::nullopt,
         {{"k", now, std::nullopt}}, {a, b}},
        {"unread drops a mark without an archive", {{"k", time(300), std::nullopt}, otherMark}, false, std::nullopt,
         {otherMark}, {a, b}},
        {"archive, twice marked", {{"k", time(3), std::nullopt}, otherMark, {"k", std::nullopt, std::nullopt}},
         std::nullopt, true, {otherMark, {"k", time(3), now}}, {b}},
        {"no change moves the mark last", {{"k", std::nullopt, time(4)}, otherMark}, std::nullopt, std::nullopt,
         {otherMark, {"k", std::nullopt, time(4)}}, {b}},
    };
    for (const Case& c : cases) {
        const EarlierMessages before{{a, b}, c.marks};
        const EarlierMessages after = before.marking("k", c.read, c.archived, now);
        EXPECT_EQ(after.marks, c.marksAfter) << c.what;
        EXPECT_EQ(after.earlier, c.earlierAfter) << c.what;
        EXPECT_EQ(before.marks, c.marks) << c.what << ": the original stays";
    }
}

TEST(EarlierMessagesCalls, MarkAndReadSendWhatTheHubExpects) {
    // An absent choice leaves its key out, while false is written, so "no change" and "set to
    // false" stay distinct in what is sent.
    EXPECT_EQ(platform::json::text(MarkInput{"k", true, std::nullopt, "C"}.toJson()),
              R"({"key":"k","read":true,"clientId":"C"})");
    EXPECT_EQ(platform::json::text(MarkInput{"k", std::nullopt, false, "C"}.toJson()),
              R"({"key":"k","archived":false,"clientId":"C"})");

    platform::MainLoop loop;
    test::RecordingHub hub;
    hub.reply("inbox.mark", "{}");
    auto marked = test::runOnLoop(loop, mark(hub, "k", false, true, "C"));
    EXPECT_TRUE(marked);
    EXPECT_EQ(platform::json::text(hub.callsOf("inbox.mark").at(0).input),
              R"({"key":"k","read":false,"archived":true,"clientId":"C"})");

    // No reply set: the hub doesn't offer it.
    auto lacking = test::runOnLoop(loop, earlierMessages(hub));
    ASSERT_TRUE(lacking);
    EXPECT_EQ(*lacking, EarlierMessages{});
    EXPECT_EQ(platform::json::text(hub.callsOf("inbox.messages").at(0).input), "{}");

    // The text sounds like a missing action, but it arrives as an ordinary failure, so it must
    // surface as an error instead of the empty value above.
    hub.fail("inbox.messages", HubFailure(HubError::failing("inbox.messages isn't on the list")));
    auto failing = test::runOnLoop(loop, earlierMessages(hub));
    ASSERT_FALSE(failing);
    hub.reply("inbox.messages", "<html>ok</html>");
    EXPECT_FALSE(test::runOnLoop(loop, earlierMessages(hub)));
}

TEST(EarlierMessagesReading, LargeRepliesAndRepeatedKeys) {
    // Builds close to 9 MB of messages that share just seven keys, k0 to k6, so archiving k1 has
    // to remove 5715 copies and not only the first.
    std::string big = R"({"earlier":[)";
    for (int i = 0; i < 40000; ++i)
        big += (i ? "," : "") + std::string(R"({"key":"k)") + std::to_string(i % 7) + R"(","body":")" +
               std::string(200, 'x') + R"("})";
    big += R"(],"marks":[{"key":"k1","readAt":")" + iso(5) + R"("},{"key":"k1"}]})";
    auto read = readEarlier(big);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isUnread("k1", time(5)));
    auto archived = read->marking("k1", std::nullopt, true, time(9));
    // The second, empty mark of k1 is folded into the first: read time 5 stays and archive time 9
    // joins it.
    EXPECT_EQ(archived.marks, (std::vector<InboxMark>{{"k1", time(5), time(9)}}));
    for (const auto& m : archived.earlier) EXPECT_NE(m.key, "k1");
}

}  // namespace
}  // namespace velto::kit
