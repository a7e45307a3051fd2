// The engine's start and its saving of unsent work and of the chat snapshot.

#include <gtest/gtest.h>

#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

// Stage defaults to `sending`, the state in which a stored message is restored as not sent and
// unconfirmed, so the start tests can check that change.
OutgoingMessage outgoing(std::string clientId, Route route, std::string text,
                         OutgoingMessage::Stage stage = OutgoingMessage::Stage::sending) {
    OutgoingMessage m{.clientId = std::move(clientId), .route = std::move(route), .text = std::move(text)};
    m.stage = stage;
    return m;
}

// Swaps the engine's sender loop for one that only notes its route, so tests see which senders
// start without anything being sent. The swap belongs to one engine: after `make` builds another,
// `useSenders` has to be called for that one too.
struct ChatEngineStart : EngineFixture {
    std::vector<Route> sendersStarted;
    void useSenders(std::shared_ptr<ChatEngine>& e, double lasts = 0) {
        // The coroutine reads its captures through the function object held in `senderLoop`, so
        // that object must stay in place while a sender begins. With `lasts` at 0 it ends without
        // waiting; above 0 it stays running until the test advances the fixture's clock that far.
        e->senderLoop = [this, lasts](std::weak_ptr<ChatEngine>, Route route) -> platform::Awaitable<void> {
            sendersStarted.push_back(route);
            if (lasts > 0) co_await clock.sleep(platform::Duration(lasts));
        };
    }
};

TEST_F(ChatEngineStart, whatIsTypedOrQueuedWhileTheStoreIsReadWins) {
    const Route a = Route::chat("a"), b = Route::chat("b");
    store->kept.drafts[a] = Draft{"stored a", {}};
    store->kept.drafts[b] = Draft{"stored b", {}};
    store->kept.outbox = {outgoing("1", a, "one"), outgoing("2", b, "two")};
    useSenders(engine);
    // Keeps the load pending, which opens the gap between asking for the stored work and getting
    // it. The loop then runs until idle so that the start is already waiting when the user's
    // changes arrive.
    store->hold();
    auto starting = platform::spawn(loop, engine->start());
    loop.runUntilIdle();
    // Meanwhile the user types for a and queues a message for b.
    engine->draftsForChange()[a] = Draft{"typed", {}};
    engine->outboxForChange().messages.push_back(outgoing("3", b, "three"));
    // Returns although the first start is still waiting on the store. `started()` stays false
    // until the load ends, and the store counts one load in all.
    run(engine->start());  // a second start does nothing
    EXPECT_FALSE(engine->started());
    store->letGo();
    loop.runUntilIdle();
    EXPECT_EQ(store->loads, 1);
    EXPECT_TRUE(engine->started());
    // Drafts merge per route: a has a typed one, which beats the stored one, while b was left
    // alone and takes what the store had.
    EXPECT_EQ(engine->drafts().at(a).text, "typed");
    EXPECT_EQ(engine->drafts().at(b).text, "stored b");
    const auto& messages = engine->outbox().messages;
    // The outbox joins both lists, stored messages first in their stored order, then the one
    // queued meanwhile. That is why "3" stands at index 2 although it entered the engine before
    // "1" and "2".
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].clientId, "1");
    // It was stored as `sending`, and after a restart nobody knows whether the hub got it. So it
    // becomes not sent and is marked unconfirmed instead of going out again by itself.
    EXPECT_EQ(messages[0].stage, OutgoingMessage::Stage::notSent);
    EXPECT_TRUE(messages[0].unconfirmed);
    EXPECT_EQ(messages[2].clientId, "3");
    EXPECT_EQ(messages[2].stage, OutgoingMessage::Stage::sending) << "queued meanwhile, still sending";
    EXPECT_FALSE(messages[2].unconfirmed);
    // Route b also holds the restored "2", yet gets a single sender, on account of "3". Route a
    // has only a restored message, so no sender starts there.
    EXPECT_EQ(sendersStarted, (std::vector<Route>{b})) << "only the route of the message queued meanwhile";
    EXPECT_EQ(hub->callsOf("events").size(), 1u) << "one live task";
}

TEST_F(ChatEngineStart, withoutAClientTheStoreIsRestoredAndNothingRuns) {
    engine = make(false);
    store->kept.drafts[Route::chat("a")] = Draft{"kept", {}};
    store->kept.outbox = {outgoing("1", Route::chat("a"), "one")};
    run(engine->start());
    EXPECT_TRUE(engine->started());
    EXPECT_EQ(engine->connection(), HubConnection::notJoined);
    EXPECT_EQ(engine->drafts().size(), 1u);
    EXPECT_EQ(engine->outbox().messages.size(), 1u);
    // No timer means no retry is planned. An explicit `retryNow` must not open an event stream
    // either.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    engine->retryNow();
    loop.runUntilIdle();
    EXPECT_TRUE(hub->callsOf("events").empty());
}

TEST_F(ChatEngineStart, savesOfUnsentWorkReachTheStoreInTheOrderAsked) {
    // The fixture's engine has not started, so it doesn't know yet what the store holds. A save
    // now would put its empty drafts over work not read so far.
    run(engine->saveNow());
    EXPECT_TRUE(store->saves.empty()) << "nothing before start";
    engine = make(false);
    run(engine->start());
    // From here a save stays waiting inside the store until released, which makes overlapping
    // saves visible.
    store->hold();
    engine->draftsForChange()[Route::chat("a")] = Draft{"first", {}};
    platform::spawn(loop, engine->saveNow()).detach();
    loop.runUntilIdle();
    engine->draftsForChange()[Route::chat("a")] = Draft{"second", {}};
    platform::spawn(loop, engine->saveNow()).detach();
    loop.runUntilIdle();
    // Two saves were asked for but only one has reached the store. Each `release` lets one
    // through, and the loop must run in between so that the second can arrive before it is
    // released.
    EXPECT_EQ(store->waiting(), 1u) << "the second waits for the first";
    store->release();
    loop.runUntilIdle();
    store->release();
    loop.runUntilIdle();
    ASSERT_EQ(store->saves.size(), 2u);
    // The draft had become "second" before this save was let go, so a save carries the contents
    // from when it was made, not from when it finishes.
    EXPECT_EQ(store->saves[0].drafts.at(Route::chat("a")).text, "first");
    EXPECT_EQ(store->saves[1].drafts.at(Route::chat("a")).text, "second");
    EXPECT_EQ(engine->problem(), std::nullopt);
}

TEST_F(ChatEngineStart, aFailedSaveShowsItsProblem) {
    struct Case {
        UnsentStore::SaveError error;
        std::string problem;
    };
    // A photo that couldn't be kept has its own sentence. For a file system error the user sees
    // general words, and the inner text "Disk full." doesn't appear.
    for (const auto& c : std::vector<Case>{
             {UnsentStore::SaveError::photosNotKept(1), "Couldn't keep a photo in your unsent message on this device."},
             {UnsentStore::SaveError::fileSystem("Disk full."), "Couldn't keep your unsent message on this device."}}) {
        // A new engine for each case, so the problem read below comes from this save and not from
        // the case before.
        engine = make(false);
        run(engine->start());
        store->failing = c.error;
        run(engine->saveNow());
        EXPECT_EQ(engine->problem(), c.problem);
    }
}

TEST_F(ChatEngineStart, aChangeSavesOnceAfterAPause) {
    engine = make(false);
    run(engine->start());
    engine->saveUnsentSoon();
    // The wait counts from the latest ask. After 0.2 + 0.2 seconds the first ask is 0.4 old but
    // the second only 0.2, so nothing is saved; 0.1 later the second is 0.3 old and one save
    // covers both.
    advance(0.2);
    engine->saveUnsentSoon();  // starts the wait again
    advance(0.2);
    EXPECT_TRUE(store->saves.empty());
    advance(0.1);
    EXPECT_EQ(store->saves.size(), 1u);
}

TEST_F(ChatEngineStart, settleWaitsForTheSendersThenSavesAgain) {
    engine = make(false);
    useSenders(engine, 10);
    run(engine->start());
    engine->outboxForChange().messages.push_back(outgoing("1", Route::chat("a"), "one"));
    engine->sendQueued(Route::chat("a"));
    bool settled = false;
    // Engine and flag are passed as parameters, not captured: the lambda object is gone at the end
    // of this statement, while the coroutine lives on with its parameters in its own frame.
    // `settled` goes by reference and so must outlive the coroutine.
    platform::spawn(loop, [](std::shared_ptr<ChatEngine> e, bool& done) -> asio::awaitable<void> {
        co_await e->settle();
        done = true;
    }(engine, settled)).detach();
    loop.runUntilIdle();
    // The first save comes before the wait, so the queued message is in the store even if the
    // senders never finish.
    EXPECT_EQ(store->saves.size(), 1u);
    EXPECT_FALSE(settled);
    engine->outboxForChange().messages.clear();  // as the sender leaves it
    advance(10);
    EXPECT_TRUE(settled);
    ASSERT_EQ(store->saves.size(), 2u);
    // The second save is made after the senders end and so holds the emptied outbox. Without it
    // the store would keep "1", and a later start would bring it back as unsent.
    EXPECT_TRUE(store->saves[1].outbox.empty());
}

TEST_F(ChatEngineStart, theCacheSnapshotKeepsTheShownChatTheMainChatsThenTheNewest) {
    std::vector<HubEvent> events;
    for (int i = 0; i < 40; ++i) {
        // Times fall from 1000 for c0 to 961 for c39. The shown chat is thus the oldest, and the
        // main chats c35 and c36 lie outside the newest 30, so none of the three would be kept for
        // its age.
        Chat c = chatAt("c" + std::to_string(i), 1000 - i);  // c0 newest
        c.main = i == 35 || i == 36;
        apply({chatEvent(c)});
        engine->installThread(threadOf(c, messages(c.id, i == 0 ? 200 : 2)), {});
    }
    engine->setShowing("c39");
    const ChatCache::Contents contents = engine->cacheSnapshot();
    // 40 threads are cut to 30: the shown one, two main ones, then the 27 newest, c0 to c26. Hence
    // c26 at index 29.
    ASSERT_EQ(contents.threads.size(), 30u);
    EXPECT_EQ(contents.threads[0].chat.id, "c39");
    EXPECT_EQ(contents.threads[1].chat.id, "c35");
    EXPECT_EQ(contents.threads[2].chat.id, "c36");
    EXPECT_EQ(contents.threads[3].chat.id, "c0");
    EXPECT_EQ(contents.threads[29].chat.id, "c26");
    const auto& big = contents.threads[3];
    // Of the 200 messages the last 80 are kept, m121 to m200, still oldest first.
    ASSERT_EQ(big.messages.size(), 80u);
    EXPECT_EQ(big.messages.front().id, "m121");
    EXPECT_EQ(big.messages.back().id, "m200");
    EXPECT_FALSE(big.page) << "no page, so a later start doesn't think more is known";
    // The limit applies to threads only; the list keeps all 40 chats.
    EXPECT_EQ(contents.chats.size(), 40u);
}

}  // namespace
}  // namespace velto::kit::test

namespace velto::kit::test {
namespace {

// Tests with a real cache file under the fixture's home folder. File work runs on the pool, so
// running the loop until idle is not enough, and the tests wait for a result instead.
struct ChatEngineCache : EngineFixture {
    // Runs a coroutine whose work goes to the pool, until it ends.
    void finish(platform::Awaitable<void> work) {
        bool done = false;
        // Owning the work as a parameter keeps it alive in the coroutine's frame after the lambda
        // object is gone.
        auto task = platform::spawn(loop, [](platform::Awaitable<void> w, bool& d) -> asio::awaitable<void> {
            co_await std::move(w);
            d = true;
        }(std::move(work), done));
        ASSERT_TRUE(loop.runUntil([&] { return done; }));
    }
    std::string file() const { return velto::test::readWholeFile(home / "Unsent" / "Chats.json"); }
};

TEST_F(ChatEngineCache, savedChatsShowAtOnceAreNeverWrittenBackAndAreReadWholeOnce) {
    Chat a = chatAt("a", 100);
    ChatCache::Contents saved;
    saved.botsKnown = true;
    saved.chats = {a};
    saved.threads = {threadOf(a, messages("a", 3))};
    // Ten minutes before the fixture's clock, so that `dataAt` can show the saved time and not the
    // time of the start.
    saved.savedAt = platform::Date{clock.now().sinceReference - 600};
    ChatCache seed(home / "Unsent", pool);
    // A separate cache writes the file before the engine exists. Both must use the same folder for
    // the engine to find it.
    finish(seed.save(saved));
    const std::string before = file();
    ASSERT_FALSE(before.empty());

    engine = make(true, true, true);
    hub->chatList = std::vector<Chat>{a};
    // The hub has five messages where the file has three, so the count tells which source is on
    // show.
    hub->threads["a"] = {threadOf(a, messages("a", 5))};
    // The stream opens without an event, which leaves the engine on its saved contents until
    // `Alive` is pushed below.
    hub->script(velto::test::RecordingHub::Script::open({}));
    finish(engine->start());
    EXPECT_TRUE(engine->showingSaved());
    EXPECT_EQ(ids(engine->chats()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(engine->dataAt(), saved.savedAt);
    EXPECT_EQ(engine->state().threads.at("a").size(), 3u);

    apply({chatEvent(chatAt("b", 200))});
    advance(6);
    // The condition never holds, so this runs the loop for 50 ms of real time. A write on the pool
    // isn't driven by the test clock and needs that time to show up if there were one.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(file(), before) << "saved contents on show are not written back";

    hub->subscriptions[0].push(HubEvent{HubEvent::Alive{}});
    loop.runUntilIdle();
    ASSERT_EQ(engine->connection(), HubConnection::live);
    EXPECT_FALSE(engine->showingSaved());
    // Forgets reads made while going live, so the first entry below belongs to `open`.
    hub->threadReads.clear();
    engine->open("a");
    loop.runUntilIdle();
    ASSERT_FALSE(hub->threadReads.empty());
    EXPECT_EQ(hub->threadReads[0].second, std::nullopt) << "read whole: the cache kept only part of it";
    EXPECT_EQ(engine->state().threads.at("a").size(), 5u);

    apply({chatEvent(chatAt("c", 300))});
    advance(5);
    // Now that live contents are on show, a change is saved after its pause. The write ends on the
    // pool, so the test waits for the file to differ.
    ASSERT_TRUE(loop.runUntil([&] { return file() != before; }));
    EXPECT_NE(file().find("\"c\""), std::string::npos);
}

}  // namespace
}  // namespace velto::kit::test
