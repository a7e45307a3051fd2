/*
 * Drives HistoryLogsStore against a recording hub and a clock moved by hand. While watched, its
 * chats and log readers ask the hub again after their own periods, and readOpened fetches the
 * record of the chat chosen with setOpenChat. The fixture sets the hub's replies before a store
 * asks for them, and told gathers the fields the store reports as changed. Work moves on when the
 * loop is run or the clock is advanced, so a test can stop between a question and its answer.
 * Watches don't end by themselves here, so the tests cancel them and run the loop once more.
 */
#include "VeltoKit/chat/HistoryLogsStore.h"

#include <gtest/gtest.h>

#include "Platform/dispatch/Task.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::Task;
using Field = HistoryLogsField;

const char* chatsReply = R"({"folder":"/v","chats":[{"id":"c1","title":"Tax return"},{"id":"c2","title":"Garden"}]})";
const char* logReply = R"({"folder":"/v/logs","lines":[{"at":"2025-03-05T10:00:00Z","level":"error","text":"boom"}]})";

// Puts the id into the record, the text and the path, so a test can tell whose reply arrived: c2
// gives the text "saved c2".
std::string chatReply(const std::string& id) {
    return R"({"record":{"id":")" + id + R"("},"text":"saved )" + id + R"(","path":"/v/)" + id + R"(.md"})";
}

// The context is built from the loop, clock, pace and signals, so those four must stay declared
// above it.
struct HistoryLogsStoreTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date{1000}};
    ReadingPace pace;
    HubSignals signals;
    HubReaderContext context{loop, clock, pace, signals};
    std::shared_ptr<velto::test::RecordingHub> hub = std::make_shared<velto::test::RecordingHub>();
    std::vector<Field> told;

    HistoryLogsStoreTest() {
        hub->reply("records.chats", chatsReply);
        hub->reply("log.read", logReply);
        hub->reply("records.chat", chatReply("c1"));
    }
    // Takes the hub as a parameter because one test passes none. The observer is added after make,
    // so told misses changes made while the store was being built.
    std::shared_ptr<HistoryLogsStore> store(std::shared_ptr<HubAPI> api,
                                            std::optional<HistoryLogsStore::Sample> sample = std::nullopt) {
        auto s = HistoryLogsStore::make(context, std::move(api), std::move(sample));
        s->observe([this](Field f) { told.push_back(f); });
        return s;
    }
    // On return the work has either ended or is waiting for the clock or a held reply. The Task is
    // handed back so that a watch can be cancelled.
    Task start(asio::awaitable<void> work) {
        auto task = platform::spawn(loop, std::move(work));
        loop.runUntilIdle();
        return task;
    }
    // Returns the inputs and not just a count, so tests see which problemsOnly value each read
    // carried.
    std::vector<std::string> logAsks() const {
        std::vector<std::string> out;
        for (const auto& c : hub->callsOf("log.read")) out.push_back(c.input.dump());
        return out;
    }
    // Sample data with one harmless line and one error, so the filter has something to drop. It
    // holds a file for c2 and none for c1.
    static HistoryLogsStore::Sample sample() {
        HistoryLogsStore::Sample s;
        s.chats = platform::json::decode<RecordsChats>(chatsReply).value();
        s.log = platform::json::decode<LogRead>(
                    R"({"folder":"/s","lines":[{"at":"a","level":"note","text":"fine"},{"at":"b","level":"error","text":"bad"}]})")
                    .value();
        s.files["c2"] = platform::json::decode<RecordsChat>(chatReply("c2")).value();
        s.problems = [](const LogRead& log) {
            // Filters a copy, so the full log is still there when the switch goes back off.
            LogRead kept = log;
            std::erase_if(kept.lines, [](const LogLine& l) { return l.level != LogLevel::error; });
            return kept;
        };
        return s;
    }
};

TEST_F(HistoryLogsStoreTest, ReadersReadOnTheirPeriodsAndTheSwitchReadsTheLogAtOnce) {
    auto s = store(hub);
    EXPECT_EQ(s->chats->wait(), 60s);
    EXPECT_EQ(s->log->wait(), 15s);
    auto chats = start(s->chats->watch());
    auto log = start(s->log->watch());
    ASSERT_TRUE(s->chats->value());
    EXPECT_EQ(s->chats->value()->chats.size(), 2u);
    // Starting a watch reads at once, without waiting for the first period.
    EXPECT_EQ(logAsks(), std::vector<std::string>{R"({"problemsOnly":false})"});

    // The switch mustn't wait for the 15 second period: each write reads the log at once with the
    // new value, even when that value is the same as before.
    s->setProblemsOnly(true);
    loop.runUntilIdle();
    s->setProblemsOnly(true);  // the same value reads again
    loop.runUntilIdle();
    EXPECT_EQ(logAsks(), (std::vector<std::string>{R"({"problemsOnly":false})", R"({"problemsOnly":true})",
                                                   R"({"problemsOnly":true})"}));
    EXPECT_EQ(told, std::vector<Field>{Field::problemsOnly}) << "an equal write tells nobody";

    // At 15 seconds the log is due for its fourth read and the chats aren't due yet. The 45
    // seconds below bring the total to 60, when the chats are read a second time.
    clock.advance(15s);
    EXPECT_EQ(logAsks().size(), 4u);
    EXPECT_EQ(logAsks().back(), R"({"problemsOnly":true})");
    EXPECT_EQ(hub->callsOf("records.chats").size(), 1u);
    clock.advance(45s);
    EXPECT_EQ(hub->callsOf("records.chats").size(), 2u);
    chats.cancel();
    log.cancel();
    loop.runUntilIdle();
}

// A reply counts only if its chat is still the open one when it arrives. Otherwise a slow answer
// for c1 would show up under c2, as a record or as an error.
TEST_F(HistoryLogsStoreTest, AReadThatEndsAfterAnotherChatOpenedChangesNothing) {
    struct Case {
        const char* name;
        bool fails;
        bool switches;
        // Null means that no record may be open at the end.
        const char* opened;
        bool problem;
    };
    const Case cases[] = {
        {"read ends on the same chat", false, false, "c1", false},
        {"read fails on the same chat", true, false, nullptr, true},
        {"read ends after another chat opened", false, true, nullptr, false},
        {"read fails after another chat opened", true, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hub for each row, so that no reply, failure or hold carries over from the row
        // before.
        hub = std::make_shared<velto::test::RecordingHub>();
        if (c.fails)
            hub->fail("records.chat", HubError::refused());
        else
            hub->reply("records.chat", chatReply("c1"));
        // Holds back the answer until release, which leaves room to change the chat while the read
        // is under way.
        hub->hold("records.chat");
        auto s = store(hub);
        s->setOpenChat("c1");
        auto reading = start(s->readOpened());
        // Proves that the read has reached the hub, so the switch below really falls in the middle
        // of it.
        EXPECT_EQ(hub->waiting("records.chat"), 1u);
        if (c.switches) s->setOpenChat("c2");
        hub->release("records.chat");
        loop.runUntilIdle();
        // Nothing reads c2 in this test, so after a switch no record is open. The word none stands
        // in for null on both sides, since a null pointer can't be compared as text.
        EXPECT_EQ(s->opened() ? s->opened()->record.id : "none", c.opened ? c.opened : "none");
        EXPECT_EQ(s->openProblem().has_value(), c.problem);
        if (c.problem) EXPECT_FALSE(s->openProblem()->title.empty());
    }
}

TEST_F(HistoryLogsStoreTest, OpeningFollowsTheOpenChat) {
    auto s = store(hub);
    s->setOpenChat("c1");
    auto first = start(s->readOpened());
    ASSERT_TRUE(s->opened());
    EXPECT_EQ(s->opened()->text, "saved c1");

    // Another chat: the old record goes at once, before its own read ends.
    hub->hold("records.chat");
    hub->reply("records.chat", chatReply("c2"));
    s->setOpenChat("c2");
    // Cleared after the chat is set, so told holds just what the second read reports: opened once
    // when the old record goes and once when the new one arrives.
    told.clear();
    auto second = start(s->readOpened());
    EXPECT_FALSE(s->opened());
    hub->release("records.chat");
    loop.runUntilIdle();
    EXPECT_EQ(s->opened()->record.id, "c2");
    EXPECT_EQ(told, (std::vector<Field>{Field::opened, Field::opened}));

    s->setOpenChat(std::nullopt);
    // Reading with no chat open clears the record and counts as no problem.
    auto closed = start(s->readOpened());
    EXPECT_FALSE(s->opened());
    EXPECT_FALSE(s->openProblem());
}

// A store made with a null hub must report the failure like any other, through the log reader's
// state and openProblem.
TEST_F(HistoryLogsStoreTest, WithoutAHubEveryReadFailsAsNotJoined) {
    auto s = store(nullptr);
    auto log = start(s->log->watch());
    EXPECT_EQ(s->log->state().kind(), ReadState::Kind::error);
    s->setOpenChat("c1");
    auto reading = start(s->readOpened());
    ASSERT_TRUE(s->openProblem());
    // The clock isn't advanced in this test, so the problem built here carries the same times as
    // the store's and the two can be equal.
    EXPECT_EQ(*s->openProblem(), ReadProblem::make(HubError::notJoined(), clock.now(), signals, clock.now()));
    EXPECT_FALSE(s->opened());
    log.cancel();
    loop.runUntilIdle();
}

TEST_F(HistoryLogsStoreTest, ASampleNeverCallsTheHub) {
    auto s = store(hub, sample());
    // With a sample the chats wait 15 seconds, not the 60 they wait with a hub.
    EXPECT_EQ(s->chats->wait(), 15s);
    EXPECT_EQ(s->log->wait(), 15s);
    // The values are there before any watch has started.
    EXPECT_EQ(s->chats->value()->chats.size(), 2u);
    EXPECT_EQ(s->log->value()->lines.size(), 2u);

    s->setOpenChat("c2");
    EXPECT_EQ(s->opened()->text, "saved c2") << "a sample's chat opens at once";
    // Reading the open chat must leave the sample's record in place and not go to the hub for it.
    auto reading = start(s->readOpened());
    EXPECT_EQ(s->opened()->text, "saved c2");

    s->setProblemsOnly(true);
    loop.runUntilIdle();
    // The sample's own filter keeps the error line and drops the note. Switching back must bring
    // both lines back.
    EXPECT_EQ(s->log->value()->lines.size(), 1u);
    s->setProblemsOnly(false);
    loop.runUntilIdle();
    EXPECT_EQ(s->log->value()->lines.size(), 2u);

    auto chats = start(s->chats->watch());
    // Two periods of 15 seconds, time enough for a watch to ask again if it were going to.
    clock.advance(30s);
    chats.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(hub->calls.empty());
}

TEST_F(HistoryLogsStoreTest, ShownChatsMatchTheSearch) {
    // The locale is pinned so that text matching doesn't vary with the machine's settings.
    test::PinnedLocale english("en_US");
    auto s = store(hub);
    const auto records = platform::json::decode<RecordsChats>(chatsReply).value();
    struct Case {
        const char* search;
        std::vector<std::string> ids;
    };
    // A search of nothing but blanks shows all chats, like an empty one, and garden finds "Garden"
    // because case is ignored.
    const Case cases[] = {{"", {"c1", "c2"}}, {"  ", {"c1", "c2"}}, {"garden", {"c2"}}, {"nothing", {}}};
    for (const Case& c : cases) {
        s->setSearch(c.search);
        std::vector<std::string> ids;
        for (const auto& r : s->shownChats(records)) ids.push_back(r.id);
        EXPECT_EQ(ids, c.ids) << c.search;
    }
}

// Version and build are used when they are strings. Whole numbers in their place, or no dictionary
// at all, give "unknown". The system version keeps its first two parts, so {15, 2, 1} reads 15.2.
TEST(HistoryLogsWords, NameTheAppItsVersionAndTheSystem) {
    using Dict = platform::PropertyList::Dictionary;
    const platform::PropertyList full(Dict{{"CFBundleShortVersionString", platform::PropertyList(std::string("1.4"))},
                                           {"CFBundleVersion", platform::PropertyList(std::string("210"))}});
    const platform::PropertyList numbers(Dict{{"CFBundleShortVersionString", platform::PropertyList(std::int64_t{2})},
                                              {"CFBundleVersion", platform::PropertyList(std::int64_t{7})}});
    struct Case {
        const platform::PropertyList* info;
        const char* want;
    };
    const Case cases[] = {{&full, "Chats, Velto 1.4 (build 210), macOS 15.2"},
                          {&numbers, "Chats, Velto unknown, macOS 15.2"},
                          {nullptr, "Chats, Velto unknown, macOS 15.2"}};
    for (const Case& c : cases)
        EXPECT_EQ(HistoryLogsStore::screenWords("Chats", "macOS", c.info, {15, 2, 1}), c.want);
}

}  // namespace
}  // namespace velto::kit
