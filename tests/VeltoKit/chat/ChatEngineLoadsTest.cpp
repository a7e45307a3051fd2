// Thread loads, open chats, presence and read marks of the engine, on held replies.

#include <gtest/gtest.h>

#include "tests/VeltoKit/chat/ChatModelsTesting.h"
#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

// Fixture for thread loads. Chat "a" is known to the engine before each test starts, but none of
// its messages are held, so a first load has no anchor to read from.
struct ChatEngineLoads : EngineFixture {
    Chat a = chatAt("a", 100);
    // The base SetUp has to come first, because the event is applied to the engine it prepares.
    void SetUp() override {
        EngineFixture::SetUp();
        apply({chatEvent(a)});
    }
    // Gives the thread a page, which marks it as only part of the chat. With `newer` true the
    // engine has to read on from there, with false the part reaches the end of the chat.
    ChatThread paged(std::vector<Message> ms, bool newer) {
        ChatThread t = threadOf(a, std::move(ms));
        t.page = ChatThread::Page{false, newer};
        return t;
    }
    // Starts a load and runs it as far as the hub lets it.
    platform::SharedTask<bool> load(const std::string& id = "a") {
        // If "thread" is parked on the hub, the loop goes idle with the read still open. The
        // returned task is then not done until the test calls letGo and runs the loop again.
        auto task = engine->startLoad(id);
        loop.runUntilIdle();
        return task;
    }
};

// Requests made during a read are merged into one further read, and a single load stops after
// four. Here five requests join the running load, one before the loop and one in each round, yet
// the hub sees four reads and the fifth letGo finds nothing parked.
TEST_F(ChatEngineLoads, askingAgainWhileReadingReadsOnceMoreAndAtMostFourTimes) {
    // One queued reply is enough for all four reads.
    hub->threads["a"] = {threadOf(a, messages("a", 2))};
    hub->park("thread");
    auto first = load();
    EXPECT_TRUE(engine->startLoad("a") == first) << "the running load is joined";
    for (int read = 1; read <= 4; ++read) {
        (void)engine->startLoad("a");  // asked again during every read
        ASSERT_TRUE(hub->letGo("thread")) << read;
        loop.runUntilIdle();
    }
    EXPECT_FALSE(hub->letGo("thread"));
    EXPECT_EQ(hub->threadReads.size(), 4u);
    ASSERT_TRUE(first.done());
    // The joined callers share this one result, which comes only after the last read.
    EXPECT_EQ(first.value(), std::optional<bool>(true));
    EXPECT_EQ(engine->load("a"), LoadState::loaded());
}

// Loads started from the loop's own handlers, as the engine's tasks start them: each one reads again,
// whether the hub answers within the call or makes it wait.
TEST_F(ChatEngineLoads, loadsStartedOnTheLoopReadAgainWithAHubThatAnswersAtOnceOrWaits) {
    for (bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "a hub that waits" : "a hub that answers at once");
        // A fresh hub and engine for each round let the read count start from zero again.
        hub = std::make_shared<EngineHub>();
        hub->threads["a"] = {threadOf(a, messages("a", 2))};
        if (waits) hub->park("thread");
        engine = make();
        apply({chatEvent(a)});
        for (std::size_t read = 1; read <= 3; ++read) {
            // Posting makes reload run inside a loop handler instead of from the test's own stack.
            // A load that has just finished must not swallow the next request, so the count goes
            // 1, 2, 3.
            loop.post([&] { engine->reload("a"); });
            loop.runUntilIdle();
            while (hub->letGo("thread")) loop.runUntilIdle();
            EXPECT_EQ(hub->threadReads.size(), read);
            EXPECT_EQ(engine->load("a"), LoadState::loaded());
        }
    }
}

// What a failure does depends on what is held. With no messages the load state turns to failed and
// carries a problem text, while with messages it stays loaded and the chat is only noted as stale.
TEST_F(ChatEngineLoads, aFailedFirstLoadShowsWhyAndAFailedReloadKeepsTheMessages) {
    hub->threads["a"] = {HubFailure(HubError::failing("The hub broke."))};
    hub->park("thread");
    auto first = load();
    // The read is still parked, so this sees the state between the request and its answer.
    EXPECT_EQ(engine->load("a"), LoadState::loading());
    hub->letGo("thread");
    loop.runUntilIdle();
    EXPECT_EQ(first.value(), std::optional<bool>(false));
    ASSERT_EQ(engine->load("a").kind, LoadState::Case::failed);
    EXPECT_FALSE(engine->load("a").problem.empty());

    // From here on replies come without letGo, so load() returns with the read finished.
    hub->unpark("thread");
    // Replies are used in order: the first load below gets three messages, the second gets the
    // failure.
    hub->threads["a"] = {threadOf(a, messages("a", 3)), HubFailure(HubError::unreachable())};
    load();
    EXPECT_EQ(engine->load("a"), LoadState::loaded());
    EXPECT_TRUE(engine->staleThreads().empty());
    load();
    EXPECT_EQ(engine->load("a"), LoadState::loaded()) << "a held chat never goes back to loading";
    // The three messages of the earlier load survive the failed one.
    EXPECT_EQ(engine->state().threads.at("a").size(), 3u);
    EXPECT_TRUE(engine->staleThreads().count("a"));
    // Opening a stale chat reads it again.
    hub->threads["a"] = {threadOf(a, messages("a", 4))};
    engine->open("a");
    loop.runUntilIdle();
    EXPECT_EQ(engine->state().threads.at("a").size(), 4u);
    // A successful read is what takes the chat off the stale list.
    EXPECT_FALSE(engine->staleThreads().count("a"));
}

// When messages are held, the engine asks only for what follows an anchor and joins the answer to
// what it has. Each case starts from m1, m2, m3 and the running r, and differs in what the hub
// replies.
TEST_F(ChatEngineLoads, anchoredReads) {
    struct Case {
        const char* name;
        // Taken from the front, one for each read the engine makes.
        std::deque<EngineHub::Thread> replies;
        std::vector<std::string> ids;       // of the installed thread; empty: not installed
        std::size_t reads;
    };
    // A running reply can still change, so it can't serve as the anchor although it is the last
    // message held.
    const Message running = message("r", "a", "", MessageStatus::running());
    auto held = [&] {
        auto ms = messages("a", 3);
        ms.push_back(running);
        return ms;
    };
    // In the chained case the first page brings m3 and r and says more is newer, so a second read
    // follows and brings r and n. The overlapping m3 and r are matched by id, which leaves m1, m2,
    // m3, r, n without doubles. A thread without a page replaces everything held, so in the first
    // case m3 and r disappear.
    std::vector<Case> cases{
        {"an older hub answers the whole thread", {threadOf(a, messages("a", 2))}, {"m1", "m2"}, 1},
        {"the newer part is joined after the anchor",
         {paged({message("m3", "a"), message("r", "a", "done")}, false)}, {"m1", "m2", "m3", "r"}, 1},
        {"a refused anchor falls back to the whole thread",
         {HubFailure(HubError::server("Unknown message.")), threadOf(a, messages("a", 5))},
         {"m1", "m2", "m3", "m4", "m5"}, 2},
        {"pages are chained",
         {paged({message("m3", "a"), message("r", "a")}, true), paged({message("r", "a"), message("n", "a")}, false)},
         {"m1", "m2", "m3", "r", "n"}, 2},
        {"a whole read that comes back partial fails",
         {HubFailure(HubError::server("Unknown message.")), paged(messages("a", 1), false)}, {}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine = make();
        apply({chatEvent(a)});
        // Installing the messages directly gives the load something to anchor on without a read of
        // its own.
        engine->installThread(threadOf(a, held()), {});
        // The hub is shared by all the cases, so reads of the previous one must not be counted
        // here.
        hub->threadReads.clear();
        hub->threads["a"] = c.replies;
        auto task = load();
        EXPECT_EQ(hub->threadReads.size(), c.reads);
        ASSERT_FALSE(hub->threadReads.empty());
        EXPECT_EQ(hub->threadReads[0].second, std::optional<std::string>("m3")) << "after the last settled message";
        std::vector<std::string> got;
        for (const Message& m : engine->state().threads.at("a")) got.push_back(m.id);
        // The fallback read has to bring the whole chat. When it brings a page instead, the load
        // fails, the four held messages stay as they were and the chat becomes stale.
        if (c.ids.empty()) {
            EXPECT_EQ(task.value(), std::optional<bool>(false));
            EXPECT_EQ(got, (std::vector<std::string>{"m1", "m2", "m3", "r"}));
            EXPECT_TRUE(engine->staleThreads().count("a"));
        } else {
            EXPECT_EQ(got, c.ids);
        }
    }
}

// Nothing is held here, so there is nothing a partial answer could be joined to. Installing it
// would show a chat with a gap, and the load fails with a text for the user instead.
TEST_F(ChatEngineLoads, aWholeReadThatComesBackPartialSaysSo) {
    hub->threads["a"] = {paged(messages("a", 2), true)};
    load();
    EXPECT_EQ(engine->load("a"), LoadState::failed("The hub returned only part of this chat. Try again."));
}

TEST_F(ChatEngineLoads, eventsThatArriveDuringTheReadAreReplayedOnIt) {
    hub->threads["a"] = {threadOf(a, messages("a", 2))};
    hub->park("thread");
    load();
    // The message is not in the read thread; a patch of a message neither holds asks for another read.
    apply({messageEvent(message("late", "a", "arrived meanwhile"))});
    // No message "ghost" is held or read, so the patch has nothing to change. The engine takes
    // that as a sign that its copy is behind.
    MessagePatch patch;
    patch.chatId = "a";
    patch.id = "ghost";
    patch.status = MessageStatus::done();
    apply({HubEvent{HubEvent::MessageStatusChanged{patch}}});
    hub->letGo("thread");
    loop.runUntilIdle();
    std::vector<std::string> got;
    for (const Message& m : engine->state().threads.at("a")) got.push_back(m.id);
    // The second read is still parked at this point, so "late" can only come from the replayed
    // event.
    EXPECT_EQ(got, (std::vector<std::string>{"m1", "m2", "late"}));
    EXPECT_EQ(hub->threadReads.size(), 2u);
    EXPECT_EQ(hub->parked("thread"), 1u) << "read once more";
}

// Without a client the task ends with false at once, and the state stays idle rather than failed,
// since no read was tried.
TEST_F(ChatEngineLoads, withoutAClientNothingLoads) {
    engine = make(false);
    apply({chatEvent(a)});
    auto task = load();
    EXPECT_EQ(task.value(), std::optional<bool>(false));
    EXPECT_EQ(engine->load("a"), LoadState::idle());
}

// Opens are counted, so one close after two opens leaves the chat in use. The model and its
// messages stay, and opening it again needs no read.
TEST_F(ChatEngineLoads, openAndCloseCountScreens) {
    hub->threads["a"] = {threadOf(a, messages("a", 1))};
    engine->open("a");
    engine->open("a");
    loop.runUntilIdle();
    EXPECT_EQ(hub->threadReads.size(), 1u) << "the second open joins or finds it loaded";
    engine->close("a");
    EXPECT_TRUE(engine->holdsModel("a"));
    engine->open("a");
    loop.runUntilIdle();
    EXPECT_EQ(hub->threadReads.size(), 1u) << "held and not stale: no load";
}

// Thirteen models are made, one above the limit of twelve, so one has to go. c0 is the oldest but
// is being shown, which makes c1 the one dropped.
TEST_F(ChatEngineLoads, modelsBeyondTwelveThatAreNotInUseAreDropped) {
    for (int i = 0; i < 13; ++i) {
        // Both the value passed to chatAt and the order of opening rise with i, so c0 is the
        // oldest by either measure.
        Chat c = chatAt("c" + std::to_string(i), 10 + i);
        hub->threads[c.id] = {threadOf(c, messages(c.id, 1))};
        apply({chatEvent(c)});
    }
    engine->setShowing("c0");
    for (int i = 0; i < 13; ++i) {
        engine->open("c" + std::to_string(i));
        loop.runUntilIdle();
        // c0 stays open through the loop, so it is in use on two counts until the close below.
        if (i != 0) engine->close("c" + std::to_string(i));
    }
    engine->close("c0");  // shown still
    EXPECT_EQ(engine->modelCount(), 12u);
    EXPECT_TRUE(engine->holdsModel("c0"));
    EXPECT_FALSE(engine->holdsModel("c1")) << "the oldest not in use";
    EXPECT_TRUE(engine->chat("c1").has_value()) << "the chat stays in the list";
    EXPECT_FALSE(engine->state().threads.count("c1")) << "its messages go";
}

// Trimming only gives up the engine's own reference. A model held elsewhere keeps its messages,
// even though the engine has dropped its own copy.
TEST_F(ChatEngineLoads, aModelAScreenKeepsOutlivesTheTrimThatDropsIt) {
    std::shared_ptr<ChatThreadModel> kept;
    for (int i = 0; i < 13; ++i) {
        Chat c = chatAt("c" + std::to_string(i), 10 + i);
        hub->threads[c.id] = {threadOf(c, messages(c.id, 2))};
        apply({chatEvent(c)});
        engine->open(c.id);
        loop.runUntilIdle();
        // Taken while the chat is open, before later chats can push its model out.
        if (i == 0) kept = engine->thread(c.id);
        engine->close(c.id);
    }
    ASSERT_FALSE(engine->holdsModel("c0"));
    EXPECT_TRUE(kept->loaded());
    ASSERT_EQ(kept->messages().size(), 2u);
    EXPECT_EQ(kept->messages().back()->message().text, "text 2");
    // Made anew on the next ask, apart from the one the screen holds.
    EXPECT_NE(engine->thread("c0"), kept);
}

// The work-log cache goes with the models: a screen that keeps a chat's model and one of its messages
// after the engine is gone still reads the reply, its parts and the chat's usage.
TEST_F(ChatEngineLoads, aModelKeptPastItsEngineStillReadsItsLogs) {
    Message reply = message("m1", "a", "All done.", MessageStatus::done());
    // Text, a tool call and more text give the reply both a log and a final answer, and the usage
    // update gives the chat its 10 of 100.
    reply.updates = {velto::test::worklog::update(R"({"sessionUpdate":"usage_update","used":10,"size":100})"),
                     chunk("Looked at it. "), readTool("t1"), chunk("All done.")};
    installOne(a, {message("m0", "a", "Look at it", MessageStatus::done()), reply});
    const std::shared_ptr<ChatThreadModel> thread = engine->thread("a");
    const std::shared_ptr<MessageModel> kept = thread->message("m1");
    ASSERT_TRUE(kept);
    engine.reset();
    // Lets whatever the engine left on the loop finish before the kept models are read.
    loop.runUntilIdle();

    EXPECT_EQ(kept->message().text, "All done.");
    // This is the first time the test asks for the parts, so they must be available without the
    // engine.
    const ReplyParts& parts = kept->parts();
    EXPECT_FALSE(parts.answering);
    EXPECT_FALSE(parts.answer.frozen.empty());
    EXPECT_FALSE(parts.log.items.empty());
    ASSERT_TRUE(thread->usage());
    EXPECT_EQ(thread->usage()->used, 10);
}

// The second call comes at the same moment as the first and sends nothing, while 21 seconds later
// the interval is over and a second mark goes out.
TEST_F(ChatEngineLoads, presenceIsReportedAtMostEveryTwentySecondsAndAnUnreadChatIsMarkedRead) {
    engine->present("a");
    engine->present("a");
    loop.runUntilIdle();
    EXPECT_EQ(hub->marks.size(), 1u);
    advance(21);
    engine->present("a");
    loop.runUntilIdle();
    EXPECT_EQ(hub->marks.size(), 2u);
    Chat b = chatAt("b", 200);
    b.unread = true;
    apply({chatEvent(b)});
    // No time has passed since the last report for "a", yet "b" is marked, so that report does not
    // hold back an unread chat.
    engine->present("b");
    loop.runUntilIdle();
    EXPECT_FALSE(engine->chat("b")->unread);
    EXPECT_EQ(hub->marks.back(), "b");
}

// The engine was never started, so it is not live. The failed mark is kept in pendingReads instead
// of being tried again.
TEST_F(ChatEngineLoads, aReadMarkThatFailsWhileNotLiveWaits) {
    Chat b = chatAt("b", 200);
    b.unread = true;
    apply({chatEvent(b)});
    hub->marksFailing = 1;
    engine->markRead("b");
    loop.runUntilIdle();
    EXPECT_EQ(hub->marks.size(), 1u) << "no quick retry while not live";
    ASSERT_TRUE(engine->pendingReads().count("b"));
    // The entry records how far the chat was read, as the chat's updatedAt when it was marked.
    EXPECT_EQ(engine->pendingReads().at("b"), b.updatedAt);
    // A chat that is not unread isn't marked again.
    engine->markRead("b");
    loop.runUntilIdle();
    EXPECT_EQ(hub->marks.size(), 1u);
}

}  // namespace
}  // namespace velto::kit::test
