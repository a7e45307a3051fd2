// Hub events through the engine: patches, unheld pieces, hooks, read marks and the outbox's echoes.

#include <gtest/gtest.h>

#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

// Starts with chat a loaded and one running message, m1. Its text is "hi", so a piece for it fits
// at offset 2. Thread reads are cleared after the install, so the counts in the tests start at
// zero.
struct ChatEngineEvents : EngineFixture {
    Chat a = chatAt("a", 100);
    void SetUp() override {
        EngineFixture::SetUp();
        installOne(a, {message("m1", "a", "hi", MessageStatus::running())});
        hub->threadReads.clear();
    }
};

TEST_F(ChatEngineEvents, aPatchOfAHeldMessageArrivesAsThePatchedMessage) {
    auto model = engine->thread("a");
    MessagePatch patch;
    patch.chatId = "a";
    patch.id = "m1";
    patch.status = MessageStatus::failed();
    patch.detail = "It stopped.";
    apply({HubEvent{HubEvent::MessageStatusChanged{patch}}});
    EXPECT_EQ(engine->state().threads.at("a").back().status, MessageStatus::failed());
    ASSERT_EQ(model->messages().size(), 1u);
    EXPECT_EQ(model->messages().back()->message().status, MessageStatus::failed());
    EXPECT_TRUE(hub->threadReads.empty());
}

// Both replies grow in one frame: whichever model is told first, the other already holds its text.
TEST_F(ChatEngineEvents, anObserverOfOneMessageFindsTheFramesOtherMessagesGrown) {
    installOne(a, {message("m1", "a", "one", MessageStatus::running()),
                   message("m2", "a", "two", MessageStatus::running())});
    auto model = engine->thread("a");
    ASSERT_EQ(model->messages().size(), 2u);
    std::map<std::string, std::string> heard;
    // Each listener writes down the other message's text under its own id. Were the models grown
    // and told one by one, the first one told would find the other's text without its new piece.
    auto listen = [&](MessageModel* mine, MessageModel* other) {
        mine->observe([&heard, mine, other](MessageModelField f) {
            if (f == MessageModelField::message) heard[mine->id()] = other->message().text;
        });
    };
    listen(model->messages()[0].get(), model->messages()[1].get());
    listen(model->messages()[1].get(), model->messages()[0].get());
    std::vector<std::string> threadHeard;
    model->observe([&threadHeard, thread = model.get()](ChatThreadField f) {
        if (f == ChatThreadField::messages) threadHeard.push_back(thread->messages()[0]->message().text);
    });
    apply({deltaEvent("a", "m1", 3, "!"), deltaEvent("a", "m2", 3, "?")});
    EXPECT_EQ(heard, (std::map<std::string, std::string>{{"m1", "two?"}, {"m2", "one!"}}));
    // m1 is now "one!", four long, so its next piece belongs at offset 4. The new m3 changes the
    // list of messages, and the thread's observer must already find m1 at "one!!" when it hears of
    // that.
    apply({deltaEvent("a", "m1", 4, "!"), messageEvent(message("m3", "a", "three"))});
    ASSERT_FALSE(threadHeard.empty());
    for (const auto& text : threadHeard) EXPECT_EQ(text, "one!!");
}

// An observer of the engine's state that reads an open chat's model finds the model at the same frame.
TEST_F(ChatEngineEvents, anObserverOfTheStateFindsTheOpenModelsAtTheSameFrame) {
    auto model = engine->thread("a");
    std::vector<std::string> stateSaw, modelSaw;
    engine->observe([&](ChatEngineField f) {
        if (f != ChatEngineField{ChatStoreField::state}) return;
        const auto& held = engine->state().threads.at("a");
        stateSaw.push_back(std::to_string(held.size()) + " " + held.back().text.str());
        const auto& models = model->messages();
        modelSaw.push_back(std::to_string(models.size()) + " " + models.back()->message().text.str());
    });
    struct Step {
        const char* name;
        std::vector<HubEvent> events;
        const char* seen;
    };
    // The steps build on one another: m2 becomes the last message, grows by a piece at offset 3,
    // and stays last when m1 changes, so the third step expects the same words as the second.
    const std::vector<Step> steps{
        {"a new message", {messageEvent(message("m2", "a", "two", MessageStatus::running()))}, "2 two"},
        {"pieces told at once after a pause", {deltaEvent("a", "m2", 3, "!")}, "2 two!"},
        {"an older message changed", {messageEvent(message("m1", "a", "hi again"))}, "2 two!"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        stateSaw.clear();
        modelSaw.clear();
        advance(1);
        apply(step.events);
        // One notice of the state per step; comparing the whole lists then checks that the model
        // was at the same frame during that very notice.
        ASSERT_EQ(stateSaw.size(), 1u);
        EXPECT_EQ(stateSaw[0], step.seen);
        EXPECT_EQ(modelSaw, stateSaw);
    }
}

// A running reply grows in place in the state: the open model lets its share go before each delta and
// takes the grown text again without a copy, so a delta costs its own bytes however long the reply is.
TEST_F(ChatEngineEvents, aDeltaGrowsTheReplyInPlaceAndTheModelSharesIt) {
    std::string grown(300, 'x');
    Message running = message("m1", "a", grown, MessageStatus::running());
    // Room for 4096 bytes holds the 300 and three pieces of six without a move, so a new address
    // below would point to a copy of the text.
    running.text.reserve(4096);
    installOne(a, {running});
    // Lets go of this test's own share of the text. While it was held, the state's text could not
    // grow in place without changing this one too, so it would have to be copied first.
    running = Message();
    auto model = engine->thread("a");
    auto reply = model->message("m1");
    ASSERT_TRUE(reply);
    (void)reply->parts();
    const char* bytes = engine->state().threads.at("a").back().text.data();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string piece = " and " + std::to_string(i);
        // The offset is the length before this piece: 300, 306, then 312. grown is lengthened
        // after the event, so it stays in step with the reply.
        apply({deltaEvent("a", "m1", static_cast<int64_t>(grown.size()), piece), updateEvent("a", "m1", i)});
        grown += piece;
        const Message& held = engine->state().threads.at("a").back();
        EXPECT_EQ(held.text, grown);
        EXPECT_EQ(held.text.data(), bytes) << "appended where it stood";
        EXPECT_TRUE(reply->message().text.sharesWith(held.text));
        EXPECT_TRUE(reply->message().updates.sharesWith(held.updates));
        (void)reply->parts();
    }
}

TEST_F(ChatEngineEvents, piecesOfUnheldMessagesAskForAReloadAtMostEveryFiveSeconds) {
    struct Step {
        const char* name;
        HubEvent event;
        double after;  // seconds before it
        std::size_t reads;  // reads asked so far
    };
    // Counted from the first unheld piece, 4 seconds on is too soon and 5 is enough. The held
    // message needs no read, and chat b isn't loaded, so there is nothing to reload.
    std::vector<Step> steps{
        {"a held message", deltaEvent("a", "m1", 2, "!"), 0, 0},
        {"an unheld one", deltaEvent("a", "gone", 0, "x"), 0, 1},
        {"again within 5 s", updateEvent("a", "gone", 0), 4, 1},
        {"a chat not loaded", deltaEvent("b", "z", 0, "x"), 0, 1},
        {"5 s after the first", deltaEvent("a", "gone", 1, "y"), 1, 2},
    };
    hub->park("thread");  // the reads stay running, so each ask is seen alone
    // The parked read is let go at the end of a row, so in the third row the time limit holds the
    // read back, not a load still running.
    for (auto& s : steps) {
        SCOPED_TRACE(s.name);
        advance(s.after);
        apply({s.event});
        EXPECT_EQ(hub->threadReads.size(), s.reads);
        while (hub->letGo("thread")) loop.runUntilIdle();
    }
}

TEST_F(ChatEngineEvents, twoEventsOfABatchThatAskForOneChatStartOneLoad) {
    hub->park("thread");
    apply({deltaEvent("a", "x", 0, "1"), deltaEvent("a", "y", 0, "2")});
    EXPECT_EQ(hub->threadReads.size(), 1u);
    apply({deltaEvent("a", "z", 0, "3")});
    EXPECT_EQ(hub->threadReads.size(), 1u) << "already loading";
}

TEST_F(ChatEngineEvents, aliveChangesNothingAndIsNotRecorded) {
    hub->park("thread");
    auto load = engine->startLoad("a");
    loop.runUntilIdle();
    told.clear();
    // Arrivals are recorded from here while the load is held open. An Alive must leave that record
    // empty, and told was cleared just before so that an extra chats notice would show.
    const std::int64_t mark = engine->beginArrivals("a");
    apply({HubEvent{HubEvent::Alive{}}});
    EXPECT_TRUE(engine->endArrivals("a", mark).empty());
    EXPECT_EQ(toldOf(ChatStoreField::chats), 0u);
}

TEST_F(ChatEngineEvents, aResyncWhileNotLiveStartsNothing) {
    apply({HubEvent{HubEvent::Resync{}}});
    EXPECT_EQ(hub->chatReads, 0);
}

TEST_F(ChatEngineEvents, anUnreadChatOnScreenIsMarkedReadOnlyWithSomeoneThere) {
    struct Case {
        bool someone;
        bool unreadAfter;
    };
    for (auto c : {Case{true, false}, Case{false, true}}) {
        engine = make();
        engine->setShowing("b");
        engine->someoneHere = [&] { return c.someone; };
        hub->marks.clear();
        Chat b = chatAt("b", 300);
        b.unread = true;
        // The chat on screen and the answer to someoneHere must be set by now, since the mark is
        // decided as the event comes in.
        apply({chatEvent(b)});
        EXPECT_EQ(engine->chat("b")->unread, c.unreadAfter);
        EXPECT_EQ(hub->marks.size(), c.someone ? 1u : 0u);
    }
}

TEST_F(ChatEngineEvents, hooksHearTheirEventsAndARemovedChatLosesItsLogs) {
    std::vector<std::string> heard;
    engine->onChatRemoved = [&](const std::string& id) {
        heard.push_back("removed " + id);
        // Called back in: the engine stays sound.
        (void)engine->chats();
    };
    engine->onPlanChanged = [&](const std::string& p) { heard.push_back("plan " + p); };
    engine->onTasksChanged = [&] { heard.push_back("tasks"); };
    engine->onStatusChanged = [&] { heard.push_back("status"); };
    (void)engine->workLog(engine->state().threads.at("a").back());
    // workLog() above built the log for m1; without it the check after the removal would pass for
    // nothing.
    ASSERT_TRUE(engine->logs().holds("a", "m1"));
    apply({HubEvent{HubEvent::Plan{"p"}}, HubEvent{HubEvent::Tasks{}}, HubEvent{HubEvent::Status{}},
           HubEvent{HubEvent::ChatRemoved{"a"}}});
    // The hooks are heard in the order the events have in the batch.
    EXPECT_EQ(heard, (std::vector<std::string>{"plan p", "tasks", "status", "removed a"}));
    EXPECT_FALSE(engine->logs().holds("a", "m1"));
    EXPECT_FALSE(engine->chat("a").has_value());
}

}  // namespace
}  // namespace velto::kit::test
