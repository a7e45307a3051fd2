/*
 * Checks how busy chats become a list of work, how marks are matched back to chats, and how that
 * work and inbox rows add up per project. The fixture fills a ChatState through load() and
 * compares chatsAtWork() with a list of plain ids. The project cases pass hand-made ChatAtWork
 * values to ProjectNow::all instead, so they don't rest on the ordering checked first. Route's
 * equality and hash are covered at the end.
 */
#include <gtest/gtest.h>

#include "VeltoKit/foundation/ChatThread.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/ProjectNow.h"
#include "VeltoKit/chat/Route.h"

namespace velto::kit {
namespace {

using test::acp;
using test::chatAt;

// Makes a running message with empty text. Without startedAt the message has no run, which lets a
// test set its creation time against its run's start.
Message openAt(std::string id, std::string chat, double createdAt, std::optional<double> startedAt = std::nullopt,
               std::optional<std::string> asking = std::nullopt) {
    Message m = test::message(std::move(id), std::move(chat), "", MessageStatus::running());
    m.createdAt = platform::Date{createdAt};
    if (startedAt) {
        // The run has to exist before its start can be written through it.
        m.run = MessageRun{};
        m.run->startedAt = platform::Date{*startedAt};
    }
    // The title is pasted into the JSON as it is, so asking must hold no quote or backslash.
    if (asking)
        m.updates.push_back(acp(R"({"sessionUpdate":"_permission_request","requestId":"r","title":")" + *asking + "\"}"));
    return m;
}

// One row of the result cut down to ids, so that a whole list can be compared at once.
struct Work {
    std::string chat;
    std::optional<std::string> reply, question;
    bool operator==(const Work&) const = default;
};

// Keeps the order of the list, since the order is part of what is tested.
std::vector<Work> works(const std::vector<ChatAtWork>& list) {
    std::vector<Work> out;
    for (const auto& w : list)
        out.push_back(Work{w.chat.id, w.reply ? std::optional(w.reply->id) : std::nullopt, w.question});
    return out;
}

class ChatsAtWork : public ::testing::Test {
protected:
    // The question cache is reached without an instance and outlives a fixture, so questions read
    // by one test must not reach the next.
    void SetUp() override { QuestionCache::reset(); }
    // Marks the chat busy whatever the caller passed in; a test that needs an idle chat has to
    // clear the flag afterwards.
    void load(Chat chat, std::vector<Message> messages) {
        chat.busy = true;
        ChatThread t;
        t.chat = std::move(chat);
        t.messages = std::move(messages);
        state.setThread(t);
    }
    ChatState state;
};

TEST_F(ChatsAtWork, OrderRepliesAndQuestions) {
    Chat unloaded = chatAt("z-unloaded", 50);
    unloaded.busy = true;
    state.setChats({unloaded});
    // Loaded empty and busy; the flag is cleared next, and an open message is then put straight
    // into the thread, so only the flag can keep this chat out.
    load(chatAt("idle", 40), {});
    state.chats.back().busy = false;  // not busy: never at work, whatever its thread holds
    state.threads["idle"] = {openAt("x", "idle", 1)};
    // The first open message is the reply; the second open one holds the question.
    load(chatAt("two", 30), {test::message("done", "two"), openAt("first", "two", 20),
                             openAt("second", "two", 25, std::nullopt, "Allow it?")});
    // Started at 10 by its run though created at 5.
    load(chatAt("b-run", 20), {openAt("r", "b-run", 5, 10.0)});
    // Created at 10, later than its run's start: sorts by 10, and ties with b-run by id.
    load(chatAt("a-made", 10), {openAt("r", "a-made", 10, 3.0)});
    // A busy chat whose thread has no open message is still listed, without a reply, after those
    // that have one. The expected order follows from the start times: a-made and b-run at 10, then
    // two at 20.
    load(chatAt("nothing-open", 5), {test::message("m", "nothing-open")});
    EXPECT_EQ(works(state.chatsAtWork()), (std::vector<Work>{{"a-made", "r", std::nullopt},
                                                              {"b-run", "r", std::nullopt},
                                                              {"two", "first", "Allow it?"},
                                                              {"nothing-open", std::nullopt, std::nullopt},
                                                              {"z-unloaded", std::nullopt, std::nullopt}}));
}

TEST(ChatWorkMarks, WordsAndMarksBackToChats) {
    // A question on the mark decides the word; the bot is the same in both checks.
    EXPECT_EQ((ChatWorkMark{"c", BotID::codex(), "Allow?"}.word()), StatusWord::needsYou);
    EXPECT_EQ((ChatWorkMark{"c", BotID::codex(), std::nullopt}.word()), StatusWord::working);
    // Two chats share the id "a" and differ in title, to show which of them a mark finds.
    Chat first = chatAt("a", 1), second = chatAt("a", 2);
    second.title = "second";
    // The mark for "gone" matches no chat and is dropped, while "a" takes the first chat with that
    // id. The mark carries a question but no reply, so the reply stays empty.
    auto list = atWork({{"gone", BotID::claude(), std::nullopt}, {"a", BotID::claude(), "Q"}}, {first, second});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].chat, first);
    EXPECT_EQ(list[0].question, "Q");
    EXPECT_FALSE(list[0].reply);
    EXPECT_TRUE(atWork({}, {first}).empty());
}

// Project and chat are both optional because a row may name its project itself or be placed
// through its chat.
InboxRow row(std::string key, InboxKind kind, std::optional<std::string> project, std::optional<std::string> chat) {
    InboxRow r;
    r.key = std::move(key);
    r.kind = kind;
    r.project = std::move(project);
    r.chatId = std::move(chat);
    return r;
}

TEST(ProjectNowTest, ChatsWorkAndAsks) {
    auto inProject = [](std::string id, std::string project) {
        Chat c = chatAt(std::move(id), 1);
        c.project = std::move(project);
        return c;
    };
    // c1 stands here twice, first under p and then under q. "loose" has no project, and c4 belongs
    // to one that is not asked for.
    const std::vector<Chat> chats{inProject("c1", "p"), inProject("c2", "p"), inProject("c3", "q"),
                                  inProject("c4", "other"), chatAt("loose", 1), inProject("c1", "q")};
    // c3 asks, so it counts for q as asking and not as working. That is why qAsking starts at 1 in
    // the cases below and q's working count stays 0.
    const std::vector<ChatAtWork> atWork{{chats[0], std::nullopt, std::nullopt},  // p, working
                                         {chats[2], std::nullopt, "Allow?"}};     // q, asking
    struct Case {
        const char* what;
        std::vector<InboxRow> asks;
        int64_t pWorking, pAsking, qAsking;
    };
    // Rows are counted per chat, or by key when they name no chat: two rows about c2 add 1 to p,
    // while the keys a, b and b add 2. A row with project q about c2 goes to q, giving 1 + 1 = 2
    // there and leaving p at 0.
    const std::vector<Case> cases{
        {"nothing from the inbox", {}, 1, 0, 1},
        {"a question and an approval about one chat not at work count once",
         {row("k1", InboxKind::question, std::nullopt, "c2"), row("k2", InboxKind::approval, std::nullopt, "c2")}, 1, 1, 1},
        {"about a chat at work without a question: not again",
         {row("k1", InboxKind::question, "p", "c1")}, 1, 0, 1},
        {"about a chat at work with a question: not again", {row("k1", InboxKind::approval, "q", "c3")}, 1, 0, 1},
        {"planfile keys, reviews and rows without a known project never count",
         {row("planfile:x", InboxKind::question, "p", std::nullopt), row("k", InboxKind::review, "p", std::nullopt),
          row("k", InboxKind::question, std::nullopt, "nobody"), row("k", InboxKind::question, std::nullopt, "loose"),
          row("k", InboxKind::failed, "p", std::nullopt)},
         1, 0, 1},
        {"own project and no chat: by key", {row("a", InboxKind::question, "p", std::nullopt),
                                             row("b", InboxKind::question, "p", std::nullopt),
                                             row("b", InboxKind::approval, "p", std::nullopt)}, 1, 2, 1},
        {"own project wins over the chat's", {row("k", InboxKind::question, "q", "c2")}, 1, 0, 2},
        {"a project not asked for", {row("k", InboxKind::question, "other", std::nullopt)}, 1, 0, 1},
    };
    for (const auto& k : cases) {
        // p is asked for twice but gives one entry, and "empty" gets an entry though no chat is in
        // it, so three are expected.
        auto nows = ProjectNow::all({"p", "q", "p", "empty"}, chats, atWork, k.asks);
        ASSERT_EQ(nows.size(), 3u) << k.what;
        EXPECT_EQ(nows["p"].working, k.pWorking) << k.what;
        EXPECT_EQ(nows["p"].asking, k.pAsking) << k.what;
        EXPECT_EQ(nows["q"].asking, k.qAsking) << k.what;
        EXPECT_EQ(nows["q"].working, 0) << k.what;
        EXPECT_EQ(nows["p"].chats.size(), 2u);
        EXPECT_EQ(nows["q"].chats.size(), 2u);  // c3, and the repeated c1 listed under q
        EXPECT_TRUE(nows["empty"].chats.empty());
        EXPECT_EQ(nows["empty"].asking + nows["empty"].working, 0);
    }
    EXPECT_TRUE(ProjectNow::all({}, chats, atWork, {}).empty());
}

TEST(RouteTest, CasesEqualityAndHash) {
    const Route chat = Route::chat("c1"), bot = Route::new_(BotID::claude());
    EXPECT_EQ(chat.chatID(), "c1");
    EXPECT_EQ(bot.chatID(), std::nullopt);
    EXPECT_EQ(bot.bot(), BotID::claude());
    EXPECT_EQ(chat, Route::chat("c1"));
    EXPECT_NE(chat, Route::chat("c2"));
    // The same text as a chat id and as a bot must differ, so the kind of route takes part in
    // equality.
    EXPECT_NE(Route::chat("claude"), bot);
    EXPECT_NE(Route::new_(BotID::fromRaw("x")), Route::new_(BotID::fromRaw("y")));
    std::hash<Route> h;
    // Equal routes must hash alike or hashed containers would miss them. Different routes may
    // collide, so nothing is asserted about their hashes.
    EXPECT_EQ(h(Route::new_(BotID::fromRaw("x"))), h(Route::new_(BotID::fromRaw("x"))));
    EXPECT_EQ(h(chat), h(Route::chat("c1")));
}

}  // namespace
}  // namespace velto::kit
