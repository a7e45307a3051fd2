// The engine's catch-up on connect: which threads are read again, the loads ahead, at most four at once,
// the outbox restarted or given back, and read marks that waited.

#include <algorithm>

#include <gtest/gtest.h>

#include "VeltoKit/hub/HubHello.h"
#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

using Script = velto::test::RecordingHub::Script;

struct ChatEngineCatchUp : EngineFixture {
    std::set<std::string> readChats() const {
        std::set<std::string> out;
        for (const auto& [chat, after] : hub->threadReads) out.insert(chat);
        return out;
    }
    // The stream has to be scripted before start() subscribes. Its Alive event sets off the
    // catch-up and the stream then stays open, so a connection lost afterwards comes from
    // something else the test arranged.
    void connect() {
        hub->script(Script::open({HubEvent{HubEvent::Alive{}}}));
        run(engine->start());
    }
    // Builds c0 to c(n-1), newest first, with a one-message thread for each at the hub. Those from
    // loadedFrom on are also installed in the current engine with the same time and message, so
    // they count as loaded and unchanged: chats(10, 5) leaves c0 to c4 unloaded.
    std::vector<Chat> chats(int n, int loadedFrom = -1) {
        std::vector<Chat> out;
        for (int i = 0; i < n; ++i) {
            Chat c = chatAt("c" + std::to_string(i), 1000 - i);
            hub->threads[c.id] = {threadOf(c, messages(c.id, 1))};
            // With loadedFrom at -1 the first test is true for every i, so the second one is what
            // keeps the chats from being installed.
            if (i >= loadedFrom && loadedFrom >= 0) installOne(c, messages(c.id, 1));
            out.push_back(c);
        }
        return out;
    }
};

TEST_F(ChatEngineCatchUp, onlyChangedOrBusyLoadedThreadsAreReadAgain) {
    Chat same = chatAt("same", 100), busy = chatAt("busy", 90), changed = chatAt("changed", 80), other = chatAt("other", 70);
    // The engine holds two messages per loaded chat while the hub will serve three, so the size of
    // a thread tells afterwards whether it was read again.
    for (const Chat& c : {same, busy, changed}) installOne(c, messages(c.id, 2));
    apply({chatEvent(other)});  // listed, not loaded
    // Set after installing, so the engine's own copy is idle. The update time stays at 90, which
    // leaves busy as the one reason to read this chat.
    busy.busy = true;
    Chat moved = changed;
    moved.updatedAt = platform::Date{changed.updatedAt.sinceReference + 5};
    hub->chatList = std::vector<Chat>{same, busy, moved, other};
    for (const Chat& c : {same, busy, moved, other}) hub->threads[c.id] = {threadOf(c, messages(c.id, 3))};
    hub->threadReads.clear();
    connect();
    EXPECT_EQ(readChats(), (std::set<std::string>{"busy", "changed", "other"})) << "other as one of the chats ahead";
    EXPECT_EQ(engine->state().threads.at("same").size(), 2u);
    EXPECT_EQ(engine->state().threads.at("changed").size(), 3u);
}

TEST_F(ChatEngineCatchUp, theFirstEightChatsAreLoadedAhead) {
    struct Case {
        int loadedFrom;  // the chats from this one on are loaded already; -1 none
        std::size_t reads;
    };
    // Row one reads c0 to c7. In row two c5 to c7 are loaded and unchanged, so of the first eight
    // just c0 to c4 need a read, which makes five.
    for (auto c : {Case{-1, 8}, Case{5, 5}}) {
        engine = make();
        hub = std::make_shared<EngineHub>();
        engine = make();
        hub->chatList = chats(10, c.loadedFrom);
        hub->threadReads.clear();
        connect();
        EXPECT_EQ(hub->threadReads.size(), c.reads);
        EXPECT_FALSE(readChats().count("c8"));
        EXPECT_FALSE(readChats().count("c9"));
    }
}

TEST_F(ChatEngineCatchUp, atMostFourLoadsRunAtOnce) {
    hub->chatList = chats(6);
    hub->park("thread");
    connect();
    EXPECT_EQ(hub->parked("thread"), 4u);
    hub->letGo("thread");
    loop.runUntilIdle();
    // threadReads counts reads begun, finished or not: the first four plus the one that took the
    // freed place.
    EXPECT_EQ(hub->threadReads.size(), 5u) << "the fifth starts when one ends";
    EXPECT_EQ(hub->parked("thread"), 4u);
    hub->unpark("thread");
    loop.runUntilIdle();
    EXPECT_EQ(hub->threadReads.size(), 6u);
}

TEST_F(ChatEngineCatchUp, anOlderHubGetsNoQueueAndItsMessagesGoBackToTheirDrafts) {
    struct Case {
        std::optional<HubHello> hello;
        std::size_t queued;
    };
    for (auto c : {Case{std::nullopt, 0}, Case{HubHello{2, 2}, 1}}) {
        store->kept = {};
        store->kept.outbox = {OutgoingMessage{.clientId = "1", .route = Route::chat("a"), .text = "hello there"}};
        engine = make();
        std::vector<Route> started;
        // Takes the place of the real sender. It notes its route and ends without touching the
        // message, so the message is still in the outbox, at the stage the engine gave it, when
        // the checks run.
        engine->senderLoop = [&started](std::weak_ptr<ChatEngine>, Route r) -> platform::Awaitable<void> {
            started.push_back(r);
            co_return;
        };
        hub->helloReply = c.hello;
        connect();
        EXPECT_EQ(engine->outbox().messages.size(), c.queued);
        if (c.queued == 0) {
            EXPECT_EQ(engine->fit(), HubFit::olderHub);
            EXPECT_EQ(engine->drafts().at(Route::chat("a")).text, "hello there");
            EXPECT_TRUE(started.empty());
        } else {
            EXPECT_EQ(started, (std::vector<Route>{Route::chat("a")}));
            EXPECT_EQ(engine->outbox().messages[0].stage, OutgoingMessage::Stage::sending);
        }
    }
}

TEST_F(ChatEngineCatchUp, aWaitingReadMarkIsSentAgainUnlessItsChatChanged) {
    struct Case {
        double moved;  // seconds the chat's update moved while away
        std::size_t marks;
    };
    // markRead() below fails once, and the hub counts that try. With the time unmoved the catch-up
    // sends the mark again, making two; with the time moved from 100 to 105 the waiting mark is
    // dropped and the count stays at one.
    for (auto c : {Case{0, 2}, Case{5, 1}}) {
        hub = std::make_shared<EngineHub>();
        engine = make();
        Chat b = chatAt("b", 100);
        b.unread = true;
        apply({chatEvent(b)});
        hub->marksFailing = 1;
        engine->markRead("b");
        loop.runUntilIdle();
        ASSERT_EQ(engine->pendingReads().count("b"), 1u);
        Chat back = b;
        back.unread = false;
        back.updatedAt = platform::Date{b.updatedAt.sinceReference + c.moved};
        hub->chatList = std::vector<Chat>{back};
        hub->threads["b"] = {threadOf(back, messages("b", 1))};
        connect();
        EXPECT_EQ(hub->marks.size(), c.marks) << c.moved;
        EXPECT_TRUE(engine->pendingReads().empty());
    }
}

TEST_F(ChatEngineCatchUp, aFailedChatReadDropsTheSubscription) {
    hub->chatList = HubFailure(HubError::unreachable());
    hub->helloReply = HubHello{2, 5};
    connect();
    EXPECT_EQ(engine->connection(), HubConnection::lost);
    EXPECT_EQ(engine->fit(), HubFit::updateNeeded) << "what the hello said stays";
    // The mismatch found in the hello outranks the lost connection in what is reported as trouble.
    EXPECT_EQ(engine->trouble(), HubTrouble::updateNeeded);
}

TEST_F(ChatEngineCatchUp, aRefreshFollowsAReadElsewhereAndRunsOnceAtATime) {
    Chat b = chatAt("b", 100);
    b.unread = true;
    run(engine->refreshChats());
    EXPECT_EQ(hub->chatReads, 0) << "not live: no call";
    hub->chatList = std::vector<Chat>{b};
    connect();
    ASSERT_TRUE(engine->chat("b")->unread);
    const int reads = hub->chatReads;
    // Read on another device: only the mark changed, in place, with the same update time.
    b.unread = false;
    hub->chatList = std::vector<Chat>{b};
    hub->park("chats");
    // With the list parked the first refresh can't finish, so the second is asked for while one is
    // running. It adds no read: the count grows by one, not two.
    platform::spawn(loop, engine->refreshChats()).detach();
    platform::spawn(loop, engine->refreshChats()).detach();
    loop.runUntilIdle();
    hub->unpark("chats");
    loop.runUntilIdle();
    EXPECT_EQ(hub->chatReads, reads + 1);
    EXPECT_FALSE(engine->chat("b")->unread);
}

TEST_F(ChatEngineCatchUp, aChatIsWarmedAtMostOnceAMinute) {
    engine->warm("a");
    engine->warm("a");
    loop.runUntilIdle();
    EXPECT_EQ(hub->callsOf("warm").size(), 1u);
    advance(60);
    engine->warm("a");
    // No chat means no call: the total of two is the first call and the one after the minute.
    engine->warm(std::nullopt);
    loop.runUntilIdle();
    EXPECT_EQ(hub->callsOf("warm").size(), 2u);
}

}  // namespace
}  // namespace velto::kit::test
