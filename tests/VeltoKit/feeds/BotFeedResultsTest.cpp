/*
 * Follows BotFeedResults along its two roads to a bot's routine results: the cards of
 * "routine.cards", and the messages of the routines' chats when the hub refuses that action as not
 * on its list. The fixture runs on one loop with a manual clock, so work moves on just when a
 * helper drains the loop, and ThreadHub lets a test choose which chat read ends first. Beside the
 * results, the tests watch the state that readers depend on: the problem, the set of chats read,
 * the revision and what observers are told. The last test takes the older road over HTTP.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/feeds/BotFeedResults.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/hub/ReadingPace.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/FakeHub.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::kit {
namespace {

using platform::Date;

// The role defaults to the bot's because a message with the role "you" gives no result.
Message message(std::string id, std::string chat, std::string text, double at, Message::Role role = Message::Role::bot) {
    Message m;
    m.id = std::move(id);
    m.chatId = std::move(chat);
    m.text = std::move(text);
    m.role = role;
    m.createdAt = Date{at};
    return m;
}

ChatThread threadOf(const std::string& chat, std::vector<Message> messages) {
    ChatThread t;
    t.chat.id = chat;
    t.chat.title = chat;
    t.messages = std::move(messages);
    return t;
}

// Key and run id are the same, so an expected result id fits either. The fixed "run-chat" shows
// that a result's chat came from the card and not from a routine.
FeedRunCard card(std::string key, std::string routineId, std::string routine, double at, std::string summary) {
    FeedRunCard c;
    c.key = std::move(key);
    c.bot = "claude";
    c.run.id = c.key;
    c.run.routineId = std::move(routineId);
    c.run.routine = std::move(routine);
    c.run.at = Date{at};
    c.run.summary = std::move(summary);
    c.run.chatId = "run-chat";
    return c;
}

// Written by the records' own encoder, so the reply keeps the shape the store decodes.
std::string cardsReply(std::vector<FeedRunCard> cards) { return test::written(FeedRunCards{std::move(cards), std::nullopt}); }

Routine chatRoutine(std::string id, std::string name, std::optional<std::string> chat) {
    Routine r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.bot = BotID::claude();
    r.chatID = std::move(chat);
    return r;
}

// A recording hub whose thread reads answer per chat and can be held per chat, released in any order.
class ThreadHub : public velto::test::RecordingHub {
public:
    // A chat with no entry here answers with the failure "No such chat.", which is how tests make
    // a read fail.
    std::map<std::string, platform::Result<ChatThread, HubFailure>> threads;
    // Filled as a read starts, before a hold, so a test can see what has begun while nothing has
    // ended.
    std::vector<std::string> threadReads;

    // Applies to reads begun from now on and stays on for the rest of the test.
    void holdThreads() { holding_ = true; }
    // Lets the oldest held read of one chat go, and returns false if none is held. The read itself
    // goes on when the loop next runs, so callers drain the loop before they look at the store.
    bool releaseThread(const std::string& chat) {
        auto it = gates_.find(chat);
        if (it == gates_.end() || it->second.empty()) return false;
        auto gate = it->second.front();
        it->second.pop_front();
        gate->cancel();
        return true;
    }

    using RecordingHub::thread;
    HubAPI::Call<ChatThread> thread(std::string chatId) override {
        threadReads.push_back(chatId);
        if (holding_) {
            // A timer that doesn't expire by itself serves as the gate; cancelling it is the
            // signal to go on. The map and this coroutine share it, so it outlives its removal
            // from the queue in releaseThread.
            auto gate = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                             asio::steady_timer::time_point::max());
            gates_[chatId].push_back(gate);
            asio::error_code ignored;
            // Cancelling ends the wait with an error code. Without the redirect it would be thrown
            // here, and the read would end in an exception instead of its answer.
            co_await gate->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        // Looked up after the gate, so a held read answers with what the map holds at its release.
        auto it = threads.find(chatId);
        if (it == threads.end()) co_return HubFailure(HubError::server("No such chat."));
        co_return it->second;
    }

private:
    bool holding_ = false;
    // A queue per chat, since one chat may be read again while an earlier read is still held.
    std::map<std::string, std::deque<std::shared_ptr<asio::steady_timer>>> gates_;
};

// Odd capitals and extra words around the phrase show that the refusal is found inside the text
// and without regard to case.
const HubFailure olderRefusal = HubError::server("Sorry: ROUTINE.CARDS Isn't On The List of this hub.");

// The order of members matters: the clock is built on the loop, and the task is declared last so
// that it is destroyed before the store, hub, pace, clock and loop it works with.
struct ResultsFixture : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date{1'000'000}};
    ReadingPace pace;
    std::shared_ptr<ThreadHub> hub = std::make_shared<ThreadHub>();
    std::shared_ptr<BotFeedResults> store = BotFeedResults::make();
    std::vector<BotFeedResultsField> told;
    platform::Task watching;

    void SetUp() override {
        // Listens to this first store alone. A test that makes another store gets nothing from it
        // in told.
        store->observe([this](BotFeedResultsField f) { told.push_back(f); });
    }
    // Lets go of the watch and drains the loop while the clock and pace handed to it still exist.
    void TearDown() override {
        watching = platform::Task();
        loop.runUntilIdle();
    }
    // Returns once the loop has nothing ready, so the first pass is done by then unless a read is
    // held. Without a client the store gets a null hub.
    void watch(std::vector<std::string> chats, bool withClient = true) {
        watching = platform::spawn(loop, store->watch(BotID::claude(), std::move(chats),
                                                      withClient ? hub : nullptr, clock, pace));
        loop.runUntilIdle();
    }
    // Both steps are needed: moving the clock makes a wait due, and draining the loop runs what
    // follows it.
    void advance(double seconds) {
        clock.advance(platform::Duration(seconds));
        loop.runUntilIdle();
    }
    // Nobody keeps the task, so it is detached. Work stuck on a held read is still pending when
    // this returns.
    void run(asio::awaitable<void> work) {
        platform::spawn(loop, std::move(work)).detach();
        loop.runUntilIdle();
    }
    // Counts since the last told.clear(), not since the start of the test.
    std::size_t toldOf(BotFeedResultsField f) const { return static_cast<std::size_t>(std::count(told.begin(), told.end(), f)); }
    std::size_t cardReads() const { return hub->callsOf("routine.cards").size(); }
};

std::vector<std::string> heads(const std::vector<BotFeedResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.head);
    return out;
}

TEST_F(ResultsFixture, AnOlderHubIsReadThroughTheRoutineChatsInTheSamePass) {
    hub->fail("routine.cards", olderRefusal);
    // The heading mark is stripped for the head, the blank line is skipped, and "All good" becomes
    // the rest. The later message m2 is the reader's own and must not show up as a result.
    hub->threads.emplace("c1", threadOf("c1", {message("m1", "c1", "# Weekly report\n\nAll good", 10),
                                               message("m2", "c1", "hi", 20, Message::Role::you)}));
    // The first three lines are empty once their marks and spaces are gone, so the head is "Done"
    // and no rest is left.
    hub->threads.emplace("c2", threadOf("c2", {message("m3", "c2", "  \n###\n- \nDone", 30)}));
    const std::vector<Routine> routines{chatRoutine("r1", "Weekly", "c1"), chatRoutine("r2", "Nightly", "c2"),
                                        chatRoutine("r3", "Quiet", std::nullopt)};
    EXPECT_FALSE(store->hasRead(routines, BotID::claude()));
    watch({"c1", "c2"});
    EXPECT_TRUE(store->olderHub());
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_EQ(hub->threadReads, (std::vector<std::string>{"c1", "c2"}));
    // Both chats have been read, and r3, which has no chat, doesn't hold the answer back.
    EXPECT_TRUE(store->hasRead(routines, BotID::claude()));
    // Newest first: the message at 30 comes before the one at 10.
    const auto results = store->results(routines, BotID::claude());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].head, "Done") << "lines of marks only are passed over";
    EXPECT_EQ(results[0].rest, "");
    EXPECT_EQ(results[1].head, "Weekly report");
    EXPECT_EQ(results[1].rest, "All good");
    EXPECT_EQ(results[1].routineName, "Weekly");
    EXPECT_EQ(results[1].chatID, "c1");

    // Every pass asks for the cards again, and a hub that learnt them leaves the older road.
    hub->reply("routine.cards", cardsReply({}));
    advance(30);
    EXPECT_EQ(cardReads(), 2u);
    EXPECT_FALSE(store->olderHub());
    EXPECT_TRUE(store->results(routines, BotID::claude()).empty()) << "no cards is an empty list, chats or not";
    // With cards in hand the answer no longer hangs on chats, so an empty routine list counts as
    // read as well.
    EXPECT_TRUE(store->hasRead({}, BotID::claude()));
}

TEST_F(ResultsFixture, CardsReadTwiceChangeTheRevisionOnce) {
    hub->reply("routine.cards", cardsReply({card("k1", "r1", "Digest", 5, "Old"), card("k2", "r1", "Digest", 9, "New")}));
    watch({});
    advance(30);
    EXPECT_EQ(cardReads(), 2u);
    // The second pass brings equal cards, and equal content leaves the revision alone and
    // observers untold.
    EXPECT_EQ(store->revision(), 1);
    EXPECT_EQ(toldOf(BotFeedResultsField::revision), 1u);
    const auto input = hub->callsOf("routine.cards")[0].input;
    EXPECT_EQ(input.dump(), R"({"bot":"claude","limit":100})");
    // No routines are passed: a card brings its own routine name and chat, unlike a chat message,
    // which needs a routine to claim it.
    const auto results = store->results({}, BotID::claude());
    EXPECT_EQ(heads(results), (std::vector<std::string>{"New", "Old"}));
    EXPECT_EQ(results[0].chatID, "run-chat");
    EXPECT_EQ(results[0].id, "k2");
}

TEST_F(ResultsFixture, RefusalsAndFailuresAreWordedOrMarkTheHubOlder) {
    struct Case {
        HubFailure failure;
        bool older;
        std::optional<std::string> problem;
    };
    // The right words in the wrong kind of failure: this stays a problem to show and doesn't mark
    // the hub older.
    const HubFailure failing = HubError::failing("routine.cards isn't on the list");
    const HubFailure unreachable = HubError::unreachable();
    // The right kind of failure, but "is not" where the refusal says "isn't", so the hub isn't
    // taken for an older one.
    const HubFailure otherWords = HubError::server("routine.cards is not on the list.");
    const Case cases[] = {
        {olderRefusal, true, std::nullopt},
        {otherWords, false, failureDescription(otherWords)},
        {failing, false, failureDescription(failing)},
        {unreachable, false, failureDescription(unreachable)},
    };
    for (const auto& c : cases) {
        // A new store per case, so neither the older mark nor a problem carries over from the case
        // before.
        auto fresh = BotFeedResults::make();
        hub->fail("routine.cards", c.failure);
        run(fresh->loadCards(BotID::claude(), hub));
        EXPECT_EQ(fresh->olderHub(), c.older);
        EXPECT_EQ(fresh->problem(), c.problem);
        EXPECT_TRUE(fresh->cardsByBot().empty());
    }
    // A card without its run fails the reply with the decoder's words.
    hub->reply("routine.cards", R"({"cards":[{"key":"k","bot":"claude"}]})");
    run(store->loadCards(BotID::claude(), hub));
    // Stops the test here if there is no problem, since the next line reads its text.
    ASSERT_TRUE(store->problem());
    EXPECT_NE(store->problem()->find("run"), std::string::npos) << *store->problem();
    EXPECT_FALSE(store->olderHub());
}

TEST_F(ResultsFixture, ReadsEndingOutOfOrderLeaveTheLastOnesProblem) {
    hub->holdThreads();
    hub->threads.emplace("c1", threadOf("c1", {message("m1", "c1", "one", 1)}));
    hub->threads.emplace("c3", threadOf("c3", {message("m3", "c3", "three", 3)}));
    // Returns with the three reads still held. The chat c2 has no thread and will fail when
    // released.
    run(store->load({"c1", "c2", "c3"}, hub));
    EXPECT_EQ(hub->threadReads, (std::vector<std::string>{"c1", "c2", "c3"})) << "all started at once";
    told.clear();
    const std::string missing = failureDescription(HubError::server("No such chat."));
    struct Step {
        std::string chat;
        std::optional<std::string> problem;
    };
    // Each ending replaces the problem, in the order the reads end and not the order they began:
    // c3 leaves none, c2 sets one, and c1, though started first, clears it again.
    const Step steps[] = {{"c3", std::nullopt}, {"c2", missing}, {"c1", std::nullopt}};
    for (const auto& s : steps) {
        ASSERT_TRUE(hub->releaseThread(s.chat));
        loop.runUntilIdle();
        EXPECT_EQ(store->problem(), s.problem) << s.chat;
        EXPECT_TRUE(store->read().contains(s.chat));
    }
    EXPECT_EQ(toldOf(BotFeedResultsField::read), 3u);
    // c3 and c1 brought messages and count one each; the failed c2 changed no content.
    EXPECT_EQ(store->revision(), 2);
    EXPECT_TRUE(store->hasRead({chatRoutine("r", "R", "c2")})) << "a failed read counts as read";
    // Read again, the same messages change nothing, and `read` is told again.
    hub->releaseThread("c1");
    told.clear();
    // Holding is still on, so this second read of c1 also waits until it is released below.
    run(store->load({"c1"}, hub));
    hub->releaseThread("c1");
    loop.runUntilIdle();
    EXPECT_EQ(store->revision(), 2);
    EXPECT_EQ(toldOf(BotFeedResultsField::read), 1u);
}

TEST_F(ResultsFixture, ChatResultsFollowARenamedRoutineAndKeepTheLastThirty) {
    std::vector<Message> many;
    for (int i = 1; i <= 35; ++i) many.push_back(message("m" + std::to_string(i), "c", "note " + std::to_string(i), i));
    // The newest by time, yet blank. It must not use up one of the thirty places: of notes 1 to
    // 35, the notes 6 to 35 remain.
    many.push_back(message("blank", "c", " \n\t", 99));
    hub->threads.emplace("c", threadOf("c", many));
    run(store->load({"c"}, hub));
    auto results = store->results({chatRoutine("r", "Old name", "c")});
    ASSERT_EQ(results.size(), 30u);
    EXPECT_EQ(results.front().head, "note 35");
    EXPECT_EQ(results.back().head, "note 6");
    // No read happens in between: the name is taken from the routine passed in at each call, so a
    // rename shows at once.
    results = store->results({chatRoutine("r", "New name", "c")});
    EXPECT_EQ(results.front().routineName, "New name");
    EXPECT_TRUE(store->results({chatRoutine("r", "New name", "elsewhere")}).empty());
}

TEST_F(ResultsFixture, ACancelledWatchEndsAtOnceAndChangesNothing) {
    hub->reply("routine.cards", cardsReply({card("k1", "r", "R", 1, "x")}));
    // While waiting out the 30 s.
    watch({});
    // Cancelled in the middle of the wait. The 60 s that follow would have been room for two more
    // passes.
    watching.cancel();
    loop.runUntilIdle();
    advance(60);
    EXPECT_EQ(cardReads(), 1u);
    // While away.
    watch({});
    // The wait still runs out after 30 s, but the pass then stops at the pace, where one waiter is
    // counted, instead of reading.
    pace.set(true);
    advance(30);
    EXPECT_EQ(pace.waiting(), 1u);
    watching.cancel();
    loop.runUntilIdle();
    // Coming back would wake a waiting watch. This one is cancelled, so the count stays at the two
    // first passes.
    pace.set(false);
    loop.runUntilIdle();
    EXPECT_EQ(cardReads(), 2u);
    // During a read: its answer is dropped, and the cancellation is no problem.
    auto fresh = BotFeedResults::make();
    hub->hold("routine.cards");
    // The held read would end as unreachable, which a live watch would show as a problem.
    hub->fail("routine.cards", HubError::unreachable());
    watching = platform::spawn(loop, fresh->watch(BotID::claude(), {}, hub, clock, pace));
    loop.runUntilIdle();
    watching.cancel();
    hub->release("routine.cards");
    loop.runUntilIdle();
    EXPECT_EQ(fresh->problem(), std::nullopt);
    advance(60);
    EXPECT_EQ(cardReads(), 3u);
    // During the chats' reads of an older hub: what answers after is dropped.
    auto older = BotFeedResults::make();
    hub->fail("routine.cards", olderRefusal);
    hub->release("routine.cards");
    hub->holdThreads();
    hub->threads.emplace("c", threadOf("c", {message("m", "c", "late", 1)}));
    watching = platform::spawn(loop, older->watch(BotID::claude(), {"c"}, hub, clock, pace));
    loop.runUntilIdle();
    hub->release("routine.cards");
    loop.runUntilIdle();
    // Makes sure the pass had got past the refusal and on to the chats before it is cancelled.
    ASSERT_TRUE(older->olderHub());
    watching.cancel();
    loop.runUntilIdle();
    ASSERT_TRUE(hub->releaseThread("c"));
    loop.runUntilIdle();
    // A late answer must leave no trace: the chat isn't marked read, nothing is kept and the
    // revision stays at 0.
    EXPECT_TRUE(older->read().empty());
    EXPECT_TRUE(older->byChat().empty());
    EXPECT_EQ(older->revision(), 0);
}

TEST_F(ResultsFixture, AwayAndBackAndWithoutAClient) {
    hub->reply("routine.cards", cardsReply({}));
    watch({});
    pace.set(true);
    // Ten times the usual wait, to show that time away doesn't build up reads.
    advance(300);
    EXPECT_EQ(cardReads(), 1u) << "no reads while away";
    pace.set(false);
    loop.runUntilIdle();
    EXPECT_EQ(cardReads(), 2u) << "coming back reads at once";
    watching.cancel();
    loop.runUntilIdle();

    hub->calls.clear();
    // A new store, so what the first one had read can't make hasRead true below.
    store = BotFeedResults::make();
    watch({"c"}, false);
    advance(90);
    EXPECT_TRUE(hub->calls.empty());
    EXPECT_TRUE(hub->threadReads.empty());
    // Without a client nothing was read, and that must stay distinct from having read and found
    // nothing.
    EXPECT_FALSE(store->hasRead({chatRoutine("r", "R", "c")}, BotID::claude()));
}

TEST(BotFeedResultsText, PlainAndTidy) {
    struct Case {
        std::string in, plain;
    };
    // Marks at the start of a line go with the spaces around them, and a pair of stars goes
    // wherever it stands, even unmatched as in "a**b". A line of marks alone becomes empty, which
    // is how heads pass over it.
    const Case plains[] = {{"### **Done** today", "Done today"}, {"  - item ", "item"}, {"#", ""}, {"* ", ""}, {" - ", ""},
                           {"a**b", "ab"}};
    for (const auto& c : plains) EXPECT_EQ(BotFeedResults::plain(c.in), c.plain) << c.in;
    // A heading turns bold and a list mark becomes a bullet without its indent. Other lines keep
    // their spaces, and "-x" isn't a list item because no space follows the dash.
    EXPECT_EQ(BotFeedResults::tidy("# Title\n  * word\n   keep  \n-x"), "**Title**\n\u2022 word\n   keep  \n-x");
    // A carriage return and line feed are one character, no line break: the text stays one line.
    EXPECT_EQ(BotFeedResults::tidy("# A\r\n- b"), "**A\r\n- b**");
    // The no-break space and the em space count as white space too, so the heading mark behind the
    // first is still found.
    EXPECT_EQ(BotFeedResults::plain("\u00a0# Wide\u2003"), "Wide");
}

// One pass over the real client on a loopback hub that doesn't offer the run cards.
TEST(BotFeedResultsOverHttp, AnOlderHubGivesTheRoutineChats) {
    test::FakeHub fake;
    // The error text of the 400 has to come through the client as the hub's own words for the
    // store to recognise the refusal.
    fake.reply("POST", "/api/v1/actions/routine.cards", 400, R"({"error":"routine.cards isn't on the list"})");
    fake.reply("GET", "/api/v1/chats/c1", 200, threadOf("c1", {message("m1", "c1", "Report ready", 5)}).toJson().dump());
    platform::MainLoop loop;
    // Not advanced in this test, so the watch makes one pass and then waits.
    platform::ManualClock clock{loop, Date{1'000'000}};
    HubSignals signals;
    platform::HttpSession::Options options;
    options.threads = 2;
    auto session = std::make_shared<platform::HttpSession>(options);
    auto client = std::make_shared<HubClient>(*platform::Url::parse(fake.address()), "vk_test_key_12345678", session,
                                              false, nullptr, clock, signals);
    ReadingPace pace;
    auto store = BotFeedResults::make();
    auto task = platform::spawn(loop, store->watch(BotID::claude(), {"c1"}, client, clock, pace));
    // The answers come from outside the loop, which may be idle in between. Hence the wait for a
    // condition, with 20 s as the limit. A failed read would meet it too, so the checks below look
    // at the problem and the results.
    loop.runUntil([&] { return store->read().contains("c1"); }, std::chrono::seconds(20));
    EXPECT_TRUE(store->olderHub());
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_EQ(heads(store->results({chatRoutine("r", "R", "c1")}, BotID::claude())),
              std::vector<std::string>{"Report ready"});
    // The watch uses the clock and pace declared here, so it is ended and drained before they go.
    task.cancel();
    loop.runUntilIdle();
}

}  // namespace
}  // namespace velto::kit
