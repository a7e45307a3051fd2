/*
 * Refreshes a thread model from a chat and its messages and checks which fields it reports, in
 * what order, and which message models it keeps. A refresh may carry the set of changed ids, which
 * lets the model touch those alone; without it, or when the set does not fit what is held, the
 * list is rebuilt. Work logs live in a cache shared with the model, which drops the logs of
 * messages that go. Usage and file changes are worked out at the first read and followed from then
 * on.
 */
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "VeltoKit/chat/ChatThreadModel.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "tests/VeltoKit/chat/ChatModelsTesting.h"

namespace velto::kit {
namespace {

using test::chatAt;
using test::chunk;
using test::edit;
using test::message;
namespace wl = velto::test::worklog;
using F = ChatThreadField;

class ThreadFixture : public ::testing::Test {
protected:
    // Shared with the model, so a test can put logs in and see which ones the model has dropped.
    std::shared_ptr<WorkLogCache> cache = std::make_shared<WorkLogCache>(400);
    ChatThreadModel model{"c1", cache};
    std::vector<F> told;
    Chat chat = chatAt("c1", 1);
    std::vector<Message> ms;

    void SetUp() override {
        model.observe([this](F f) { told.push_back(f); });
        for (int i = 0; i < 4; ++i) ms.push_back(message("m" + std::to_string(i), "c1", "text " + std::to_string(i)));
    }
    // Clears the record first, so told holds the notices of this refresh alone. No set means that
    // anything may have changed; an empty set means that no message did.
    void refresh(std::optional<std::set<std::string>> changed = std::nullopt) {
        told.clear();
        model.refresh(chat, &ms, changed);
    }
    std::vector<std::string> modelIds() const {
        std::vector<std::string> out;
        for (const auto& m : model.messages()) out.push_back(m->id());
        return out;
    }
};

// The tail is a counter that also rises on a full refresh with equal content, so two refreshes
// make it 2. The message models must be the same objects, not merely equal ones.
TEST_F(ThreadFixture, FirstLoadThenAnEqualRefreshTellsOnlyTail) {
    refresh();
    EXPECT_EQ(told, (std::vector<F>{F::chat, F::loaded, F::messages, F::tail}));
    const auto first = model.messages();
    refresh();
    EXPECT_EQ(told, (std::vector<F>{F::tail}));
    EXPECT_EQ(model.messages(), first);
    EXPECT_EQ(model.tail(), 2);
}

TEST_F(ThreadFixture, AppendingWithChangedKeepsTheOldModels) {
    refresh();
    const auto first = model.messages();
    ms.push_back(message("m4", "c1", "", MessageStatus::running()));
    ms.push_back(message("m5", "c1", "done"));
    refresh(std::set<std::string>{"m4", "m5"});
    EXPECT_EQ(told, (std::vector<F>{F::messages, F::busy, F::tail}));
    EXPECT_EQ(modelIds(), (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "m5"}));
    // Compares pointers: whoever observes an old message would lose its notices if the model were
    // replaced.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(model.messages()[i], first[i]);
    EXPECT_TRUE(model.busy());
}

// Logs are placed in the cache for both m1 and m2, so that removing m1 can show that its log goes
// and its neighbour's stays.
TEST_F(ThreadFixture, RebuildsReuseModelsAndForgetOnlyRemovedLogs) {
    ms[1].updates = {chunk("a")};
    ms[2].updates = {chunk("b")};
    refresh();
    cache->log(ms[1]);
    cache->log(ms[2]);
    const auto m2 = model.message("m2");
    ms.erase(ms.begin() + 1);
    refresh();
    EXPECT_EQ(told, (std::vector<F>{F::messages, F::tail}));
    EXPECT_EQ(model.message("m2"), m2);
    EXPECT_FALSE(cache->holds("c1", "m1"));
    EXPECT_TRUE(cache->holds("c1", "m2"));

    // An unknown id in `changed` with as many messages rebuilds too.
    ms[0].id = "new";
    // The count is still three, so the number of messages alone would not reveal the change; the
    // id that no model has must force the rebuild.
    refresh(std::set<std::string>{"new"});
    EXPECT_EQ(modelIds(), (std::vector<std::string>{"new", "m2", "m3"}));
}

TEST_F(ThreadFixture, ADeltaInTheMiddleTouchesOneModelAndNotTheTail) {
    ms[1].status = MessageStatus::running();
    refresh();
    EXPECT_TRUE(model.busy());
    std::vector<MessageModelField> m1Told;
    model.message("m1")->observe([&](MessageModelField f) { m1Told.push_back(f); });
    ms[1].text += " more";
    refresh(std::set<std::string>{"m1"});
    // The thread has nothing to report: it was busy before, and the last message did not change.
    // The text change is told by the message's own model.
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(m1Told, std::vector<MessageModelField>{MessageModelField::message});

    // It finishes: busy goes.
    ms[1].status = MessageStatus::done();
    refresh(std::set<std::string>{"m1"});
    EXPECT_EQ(told, (std::vector<F>{F::busy}));

    // A change to the last message moves the tail.
    ms[3].text = "edited";
    refresh(std::set<std::string>{"m3"});
    EXPECT_EQ(told, (std::vector<F>{F::tail}));
}

TEST_F(ThreadFixture, UnloadingEmptiesButKeepsBusyAndTail) {
    ms[3].status = MessageStatus::running();
    ms[3].updates = {chunk("x")};
    refresh();
    cache->log(ms[3]);
    told.clear();
    // A null list means the thread is not loaded, which is different from an empty one. The last
    // message was running, and busy keeps that value since there is nothing newer to judge by.
    model.refresh(chat, nullptr);
    EXPECT_EQ(told, (std::vector<F>{F::loaded, F::messages}));
    EXPECT_TRUE(model.messages().empty());
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(cache->holds("c1", "m3"));
    told.clear();
    model.refresh(chat, nullptr);
    // Already unloaded, so a second time changes nothing and stays silent.
    EXPECT_TRUE(told.empty());
}

// Only bot replies count for usage and changes. m3 is given an edit but the role "you", so
// user.txt must not show up among the changes.
TEST_F(ThreadFixture, FactsStartAtTheFirstReadAndFollowChanges) {
    for (auto& m : ms) m.role = Message::Role::bot;
    ms[0].updates = {wl::update(R"({"sessionUpdate":"usage_update","used":10,"size":100})"), edit("A", "a.txt", "completed")};
    ms[2].updates = {wl::update(R"({"sessionUpdate":"usage_update","used":5,"size":0})")};
    ms[3].role = Message::Role::you;
    ms[3].updates = {edit("B", "user.txt", "completed")};
    refresh();
    EXPECT_EQ(cache->count(), 0);  // no facts until a screen asks

    told.clear();
    ASSERT_TRUE(model.usage());
    // m2 is newer, but its size is 0, so the search goes on back to m0 and finds 10 of 100.
    EXPECT_EQ(model.usage()->used, 10);  // the newest usage of size 0 counts as none
    ASSERT_EQ(model.changes().size(), 1u);
    EXPECT_EQ(model.changes()[0].messageId, "m0");
    EXPECT_TRUE(told.empty());  // the first read tells nobody
    EXPECT_EQ(cache->count(), 3);  // the bot replies only

    // A running edit step in the newest bot reply.
    ms[2].status = MessageStatus::running();
    ms[2].updates.push_back(edit("C", "b.txt"));
    refresh(std::set<std::string>{"m2"});
    EXPECT_EQ(told, (std::vector<F>{F::changes, F::busy}));
    ASSERT_EQ(model.changes().size(), 2u);
    // Newest first: m2's running edit stands before the finished one in m0.
    EXPECT_EQ(model.changes()[0].messageId, "m2");

    // Text alone keeps the changes.
    ms[2].updates.push_back(chunk("writing"));
    refresh(std::set<std::string>{"m2"});
    // m2 is still running and its edits are the same, and it is not the last message, so there is
    // no field to report.
    EXPECT_TRUE(told.empty());

    // Removing a reply drops its facts.
    ms.erase(ms.begin());
    refresh();
    // m0 held the one usage that counted and one of the two edits, so both facts change. What is
    // left is the edit in m2.
    EXPECT_EQ(told, (std::vector<F>{F::messages, F::usage, F::changes, F::tail}));
    EXPECT_FALSE(model.usage());
    EXPECT_EQ(model.changes().size(), 1u);
}

TEST_F(ThreadFixture, AnEqualChatIsNotWritten) {
    refresh();
    Chat same = chat;
    told.clear();
    // An equal copy, not the same object: the chat is compared by value before a notice is sent.
    model.refresh(same, &ms, std::set<std::string>{});
    EXPECT_TRUE(told.empty());
    chat.title = "Renamed";
    refresh(std::set<std::string>{});
    EXPECT_EQ(told, (std::vector<F>{F::chat}));
}

// Every refresh holds its notices until the model holds the whole refresh; an observer that throws then
// reaches the caller of the refresh, as it would without a hold, after the others were told.
TEST(ChatThreadModelHeld, AnObserverThatThrowsReachesTheCallerOfTheRefresh) {
    auto model = std::make_shared<ChatThreadModel>("c1", std::make_shared<WorkLogCache>(400));
    std::vector<F> heard;
    // Added before the observer that throws, so hearing the tail afterwards shows that the
    // remaining notices still went out.
    model->observe([&heard](F f) { heard.push_back(f); });
    model->observe([](F f) {
        if (f == F::messages) throw std::runtime_error("the screen failed");
    });
    std::vector<Message> ms{message("m1", "c1", "hi")};
    EXPECT_THROW(model->refresh(chatAt("c1", 1), &ms), std::runtime_error);
    EXPECT_NE(std::find(heard.begin(), heard.end(), F::messages), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), F::tail), heard.end()) << "told after the one that threw";
    // The exception comes from the telling and not from the update, so the model already holds the
    // message when the caller sees the error.
    ASSERT_EQ(model->messages().size(), 1u);

    // The hold is over: the next refresh tells at once again.
    heard.clear();
    ms.push_back(message("m2", "c1", "more"));
    // The throwing observer is still attached, so this throws again, but the second message must
    // have been taken in.
    EXPECT_THROW(model->refresh(chatAt("c1", 1), &ms), std::runtime_error);
    EXPECT_EQ(model->messages().size(), 2u);
}

}  // namespace
}  // namespace velto::kit
