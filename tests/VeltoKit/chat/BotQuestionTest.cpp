/*
 * Checks how questions from bots are found in the updates of messages. A request update opens a
 * question, and a later update with the same request id closes it. Permission questions are read
 * per message through a shared cache and gathered per chat newest first, while the ask kinds are
 * read over the last messages of a thread. The cache belongs to the whole process, so its tests
 * reset it before and after. The last tests cover the feed key of each kind and finding a bot's
 * name.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/HubName.h"

namespace velto::kit {
namespace {

using test::ids;

using test::acp;

// `extra` is raw JSON put in after the id, so it has to start with a comma.
AcpUpdate request(const std::string& id, const std::string& extra = "") {
    return acp(R"({"sessionUpdate":"_permission_request","requestId":")" + id + "\"" + extra + "}");
}
AcpUpdate answered(const std::string& id) {
    return acp(R"({"sessionUpdate":"_permission_answered","requestId":")" + id + "\"}");
}
// Like `request`, but with the name of the update open, so one helper can ask, answer and end.
AcpUpdate ask(const std::string& name, const std::string& id, const std::string& extra = "") {
    return acp(R"({"sessionUpdate":")" + name + R"(","requestId":")" + id + "\"" + extra + "}");
}

// A message still being written, unless a status is given. Chat and id together tell messages
// apart in the cache, so tests that need two chats pass `chat`.
Message running(std::string id, std::vector<AcpUpdate> updates, std::string chat = "c",
                MessageStatus status = MessageStatus::running()) {
    Message m = test::message(std::move(id), std::move(chat), "", std::move(status));
    m.updates = std::move(updates);
    return m;
}


class Questions : public ::testing::Test {
protected:
    void SetUp() override { QuestionCache::reset(); }
    void TearDown() override { QuestionCache::reset(); }
};

TEST_F(Questions, WaitingQuestionsOfAMessage) {
    const std::vector<AcpUpdate> updates{request("r1", R"(,"title":"Run ls")"),
                                         request("r2", R"(,"plain":"Edit a file","title":"edit")"),
                                         acp(R"({"sessionUpdate":"_permission_request","title":"no id"})"),
                                         request("r3"), answered("r3")};
    auto waiting = waitingQuestions(running("m1", updates));
    // r3 was answered and the request without an id cannot be answered, so both are left out. The
    // rest keep the order in which they were asked.
    EXPECT_EQ(ids(waiting), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(waiting[0].title, "Run ls");
    EXPECT_EQ(waiting[1].messageId, "m1");
    EXPECT_EQ(waiting[1].kind, BotQuestion::Kind::permission);
    // The single text comes from the latest waiting question, and "plain" is preferred to "title":
    // r2 gives "Edit a file", not "edit". With neither there is a stock text.
    EXPECT_EQ(waitingQuestion(running("m1", updates)), "Edit a file");
    EXPECT_EQ(waitingQuestion(running("m2", {request("x")})), "Use a tool");
    // Once a message is no longer running its questions cannot wait, even if no answer came. A
    // status that is not known counts the same way.
    for (auto status : {MessageStatus::done(), MessageStatus::failed(), MessageStatus::unknown("paused")})
        EXPECT_FALSE(waitingQuestion(running("m3", updates, "c", status)));
    EXPECT_FALSE(waitingQuestion(running("m4", {})));
}

TEST_F(Questions, TheCacheFollowsGrowthAndNoticesReplacedUpdates) {
    Message m = running("m", {request("r1")});
    EXPECT_EQ(ids(waitingQuestions(m)), std::vector<std::string>{"r1"});
    m.updates.push_back(request("r2"));
    EXPECT_EQ(ids(waitingQuestions(m)), (std::vector<std::string>{"r1", "r2"}));
    m.updates.push_back(answered("r1"));
    EXPECT_EQ(ids(waitingQuestions(m)), std::vector<std::string>{"r2"});
    // Replaced, not extended: a different first update, then a shorter list.
    m.updates = {request("r9"), request("r2"), request("r3")};
    // The cached list also had three updates: two requests and an answer. The length alone would
    // not show the change, so the cache has to look at the updates too.
    EXPECT_EQ(ids(waitingQuestions(m)), (std::vector<std::string>{"r9", "r2", "r3"}));
    m.updates = {request("r9")};
    EXPECT_EQ(ids(waitingQuestions(m)), std::vector<std::string>{"r9"});
    // The same length with another last update.
    m.updates = {request("r8")};
    EXPECT_EQ(ids(waitingQuestions(m)), std::vector<std::string>{"r8"});
}

TEST_F(Questions, OneMessageIdInTwoChatsKeepsItsOwnQuestions) {
    EXPECT_EQ(ids(waitingQuestions(running("m3", {request("a")}, "c1"))), std::vector<std::string>{"a"});
    EXPECT_EQ(ids(waitingQuestions(running("m3", {request("b")}, "c2"))), std::vector<std::string>{"b"});
    // Back in c1 the answer is "a" again. A cache keyed by message id alone could mix up the two
    // chats.
    EXPECT_EQ(ids(waitingQuestions(running("m3", {request("a")}, "c1"))), std::vector<std::string>{"a"});
}

TEST_F(Questions, AFullCacheIsEmptiedBeforeTheNextEntry) {
    // Fills the cache with 257 different messages. The limit is checked before an entry is added,
    // so the next one finds it over 256, empties it and is left as the only entry.
    for (int i = 0; i < 257; ++i) waitingQuestions(running("m" + std::to_string(i), {request("r")}));
    EXPECT_EQ(QuestionCache::size(), 257u);
    EXPECT_EQ(ids(waitingQuestions(running("m257", {request("last")}))), std::vector<std::string>{"last"});
    EXPECT_EQ(QuestionCache::size(), 1u);
    // The entry for m3 went with the rest, so its questions are read again from the updates.
    EXPECT_EQ(ids(waitingQuestions(running("m3", {request("r")}))), std::vector<std::string>{"r"});
}

TEST_F(Questions, QuestionsOfAChatNewestFirst) {
    ChatState state;
    ChatThread t;
    t.chat = test::chatAt("c", 1);
    t.messages = {running("a", {request("r1"), request("r2")}), running("b", {request("r3")}),
                  running("d", {request("r4")}, "c", MessageStatus::done())};
    state.setThread(t);
    // Newest first holds within a message as well: r3 is in the later message, and r2 was asked
    // after r1. The finished message adds nothing.
    EXPECT_EQ(ids(state.questions("c")), (std::vector<std::string>{"r3", "r2", "r1"}));
    EXPECT_TRUE(state.questions("other").empty());
}

TEST_F(Questions, AskedQuestionsOfAThread) {
    std::vector<Message> thread;
    // Thirteen messages in all, and only the last twelve are read, so this open question is too
    // far back to be found.
    thread.push_back(running("old", {ask("_ask_request", "far")}));
    for (int i = 0; i < 11; ++i) thread.push_back(running("m" + std::to_string(i), {}));
    // The updates go on m10, which is last at this point; "late" is added after it. q1 is ended in
    // the same message, while q4 is answered from the later one, so closing works across messages.
    // The update of another name and the answer without an id close nothing.
    thread.back().updates = {ask("_ask_request", "q1", R"(,"title":"Pick one")"),
                             ask("_ask_request", "q2", R"(,"kind":"approval","scopes":["once","chat"])"),
                             ask("_ask_request", "q3", R"(,"kind":"review","plain":"Look at this")"),
                             ask("_ask_request", "q4", R"(,"kind":"sideways","approvalId":"ap")"),
                             ask("_ask_request", "q5", R"(,"kind":"approval","approvalId":"ap5","outward":true)"),
                             ask("_ask_ended", "q1"), ask("_ask_other", "q3x"),
                             acp(R"({"sessionUpdate":"_ask_answered"})")};
    thread.push_back(running("late", {ask("_ask_answered", "q4")}));
    auto asked = askedQuestions(thread);
    // Left open are q2, q3 and q5, listed newest first.
    ASSERT_EQ(ids(asked), (std::vector<std::string>{"q5", "q3", "q2"}));
    EXPECT_EQ(asked[2].title, "A question");
    EXPECT_EQ(asked[2].kind, BotQuestion::Kind::approval);
    EXPECT_EQ(asked[2].approvalId, "q2");  // no approval id: the request's
    EXPECT_TRUE(asked[2].allowForChat);    // a chat scope allows it for the chat
    EXPECT_EQ(asked[1].title, "Look at this");
    // Only an approval falls back to the request's id; a review without an approval id has none.
    EXPECT_EQ(asked[1].approvalId, std::nullopt);
    EXPECT_EQ(asked[0].approvalId, "ap5");
    EXPECT_TRUE(asked[0].outward);
    // The message named is the one that asked, not the last of the thread.
    EXPECT_EQ(asked[0].messageId, "m10");
    // Thirteen messages: the first is outside the window of twelve.
    EXPECT_TRUE(askedQuestions({}).empty());
}

// A permission has no feed key. An approval keeps its whole id, colon included, while a review is
// cut at its first colon, so "d42:part:3" and "d42" share the key "draft:d42".
TEST(BotQuestionTest, KindsAndFeedKeys) {
    struct Case {
        BotQuestion::Kind kind;
        const char* id;
        std::optional<std::string> key;
    } cases[] = {
        {BotQuestion::Kind::permission, "p1", std::nullopt},
        {BotQuestion::Kind::question, "q1", "ask:q1"},
        {BotQuestion::Kind::approval, "a:1", "approval:a:1"},
        {BotQuestion::Kind::review, "d42:part:3", "draft:d42"},
        {BotQuestion::Kind::review, "d42", "draft:d42"},
    };
    for (const auto& k : cases) {
        BotQuestion q;
        q.kind = k.kind;
        q.requestId = k.id;
        EXPECT_EQ(q.feedKey(), k.key) << k.id;
        EXPECT_EQ(BotQuestion::kindFromRaw(BotQuestion::rawValue(k.kind)), k.kind);
    }
    // Raw names are matched with their case, so a capital letter gives no kind.
    EXPECT_EQ(BotQuestion::kindFromRaw("Review"), std::nullopt);
}

TEST(BotQuestionTest, HubNameOfABot) {
    Bot claude = test::namedBot(BotID::claude(), "Clive"), other = test::namedBot(BotID::fromRaw("outside:x"), "X"),
        second = test::namedBot(BotID::claude(), "Later");
    std::vector<Bot> bots{claude, other, second};
    // Two bots have this id, and the first in the list gives the name.
    EXPECT_EQ(hubName(bots, BotID::claude()), "Clive");
    EXPECT_EQ(hubName(bots, BotID::unknown("outside:x")), "X");
    // The whole id has to match: "claude2" does not find Claude, although it starts the same.
    EXPECT_FALSE(hubName(bots, BotID::unknown("claude2")));
    EXPECT_FALSE(hubName(bots, BotID::codex()));
}

}  // namespace
}  // namespace velto::kit
