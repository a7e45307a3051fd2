/*
 * Checks how the chat cache keeps chats on disk by saving, loading and removing real files in a
 * temporary folder. The fixture owns the event loop, the worker pool and the cache, and turns the
 * cache's coroutines into plain calls that run on the loop. Tests either send sample() through
 * save and load and compare the two, or put edited JSON straight at the cache's path and look at
 * what load makes of it. Log lines are captured too, because load gives the same empty result for
 * an absent file and a broken one.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/log/LogCapture.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/ChatCache.h"

using namespace velto::kit;
using velto::kit::test::acp;
using velto::kit::test::chatAt;
using velto::kit::test::message;
using velto::kit::test::namedBot;
using velto::platform::Date;
using velto::platform::LogCapture;
using velto::test::runOnLoop;
using velto::test::TempDir;
using Contents = ChatCache::Contents;

namespace {

// The reason follows this text in the log line, so tests compare the start of the line and leave
// the reason open.
const char* const couldntRead = "The kept chats couldn't be read, so the app starts without them: ";

// Builds the same contents on every call, so a test can save one copy and compare what loads with
// another. Several tests depend on its details: two chats, one thread, and an update on the second
// message, m2.
Contents sample() {
    Contents c;
    c.bots = {namedBot(BotID::claude(), "Claude"), namedBot(BotID::codex(), "Codex")};
    c.botsKnown = true;
    c.newChatBot = BotID::codex();
    c.chats = {chatAt("c1", 2000), chatAt("c2", 1000)};
    ChatThread t;
    t.chat = c.chats[0];
    Message reply = message("m2", "c1", "Done: see a/b.txt", MessageStatus::running());
    reply.updates = {acp(R"({"sessionUpdate":"tool_call","toolCallId":"t1","title":"Read","locations":[{"path":"/a/b"}]})")};
    t.messages = {message("m1", "c1", "Read it"), reply};
    t.settings = std::map<std::string, std::string>{{"model", "fast"}};
    c.threads = {t};
    // The half second shows that fractions survive: it is written as .500Z and must read back
    // equal.
    c.savedAt = Date::fromUnix(1735689600.5);
    return c;
}

// Members are built in this order and destroyed in reverse, so the cache goes before the pool it
// uses, and the pool before its loop.
struct ChatCacheTest : ::testing::Test {
    velto::platform::MainLoop loop;
    velto::platform::BackgroundPool pool{loop, 2};
    TempDir dir;
    ChatCache cache{dir / "Unsent abc", pool};

    // None stands for no file as well as for one that doesn't read; a LogCapture around the call
    // tells the two apart.
    std::optional<Contents> load() { return runOnLoop(loop, cache.load()); }
    void save(Contents c) {
        // The cache and contents come in as parameters because a coroutine's frame holds its
        // parameters, while captures would stay in the lambda object outside it.
        runOnLoop(loop, [](ChatCache& cache, Contents c) -> asio::awaitable<bool> {
            co_await cache.save(std::move(c));
            co_return true;
        }(cache, std::move(c)));
    }
    // Reads the bytes on disk without going through the cache, so key order, left-out keys and
    // untouched files can be checked.
    std::string fileText() const { return velto::test::readWholeFile(cache.file()); }
};

TEST_F(ChatCacheTest, WhatIsSavedLoadsBackInAPrivateFileOfAPrivateFolder) {
    // Starts before the first load, so the check for no log lines further down covers the absent
    // file, the save and the second load.
    LogCapture log;
    EXPECT_FALSE(load());  // no file: none, and nothing logged
    save(sample());
    ASSERT_TRUE(std::filesystem::exists(cache.file()));
    EXPECT_EQ(cache.file().filename(), "Chats.json");

    struct stat fileInfo {}, folderInfo{};
    ASSERT_EQ(stat(cache.file().c_str(), &fileInfo), 0);
    ASSERT_EQ(stat(cache.file().parent_path().c_str(), &folderInfo), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner alone here, plus search on the folder.
    EXPECT_EQ(fileInfo.st_mode & 0777, 0600u);
    EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);

    auto back = load();
    ASSERT_TRUE(back);
    const Contents want = sample();
    EXPECT_EQ(back->bots, want.bots);
    EXPECT_TRUE(back->botsKnown);
    EXPECT_EQ(back->newChatBot, BotID::codex());
    EXPECT_EQ(back->chats, want.chats);
    ASSERT_EQ(back->threads.size(), 1u);
    EXPECT_EQ(back->threads[0].messages, want.threads[0].messages);
    EXPECT_EQ(back->threads[0].settings, want.threads[0].settings);
    EXPECT_FALSE(back->threads[0].page);
    EXPECT_EQ(back->savedAt, want.savedAt);
    EXPECT_TRUE(log.messages("ChatCache").empty());

    // Half a second after midnight UTC, every date by the same rule, and the version first.
    const std::string text = fileText();
    // rfind with position 0 can match at the very start and nowhere else, so this is a "starts
    // with" check.
    EXPECT_EQ(text.rfind(R"({"version":1,)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("savedAt":"2025-01-01T00:00:00.500Z")"), std::string::npos) << text;
    // Chat c1 was made with 2000, which counts seconds from the start of 2001: 33 minutes and 20
    // seconds past midnight.
    EXPECT_NE(text.find(R"("updatedAt":"2001-01-01T00:33:20.000Z")"), std::string::npos) << text;

    EXPECT_EQ(runOnLoop(loop, [](ChatCache& c) -> asio::awaitable<bool> {
                  co_await c.remove();
                  co_await c.remove();  // no file any more: ignored
                  co_return true;
              }(cache)),
              true);
    EXPECT_FALSE(std::filesystem::exists(cache.file()));
}

// A file that doesn't load must neither be changed by load nor stand in the way of the next save.
// Broken files are logged, while a file with a later version number is passed over silently.
TEST_F(ChatCacheTest, ABadOrOtherFileGivesNoneAndTheNextSaveWritesAGoodOne) {
    const std::string good = ChatCache::encode(sample());
    struct Case {
        const char* name;
        std::string text;
        bool logged;
    };
    // Swaps the first match in the good text. If the encoding no longer contains the text, find
    // gives npos and replace throws, so a case can't quietly run on an unedited file.
    auto replaced = [&](std::string from, std::string to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // The later version in another shape has an object where chats is otherwise a list. It must
    // still go unlogged, so the version has to be judged before the rest is read.
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), true},
        {"not JSON", "Chats, as they were", true},
        {"a list, not an object", "[1,2]", true},
        {"version as text", replaced(R"("version":1)", R"("version":"1")"), true},
        {"a later version", replaced(R"("version":1)", R"("version":2)"), false},
        {"a later version of another shape", R"({"version":2,"chats":{"by":"id"}})", false},
        {"no botsKnown", replaced(R"("botsKnown":true,)", ""), true},
        {"a date that isn't one", replaced(R"("savedAt":"2025-01-01T00:00:00.500Z")", R"("savedAt":"soon")"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An ofstream doesn't create folders, and in the first round the cache hasn't saved yet,
        // so its folder may not exist.
        std::filesystem::create_directories(cache.file().parent_path());
        std::ofstream(cache.file(), std::ios::binary | std::ios::trunc) << c.text;
        // A new capture for each case, so the count of one line below belongs to this load alone.
        LogCapture log;
        EXPECT_FALSE(load());
        auto lines = log.messages("ChatCache");
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind(couldntRead, 0), 0u) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
        EXPECT_EQ(fileText(), c.text) << "the file stays";
        save(sample());
        EXPECT_TRUE(load());
    }
}

// One message with a number for its id is dropped by itself: m2, its thread and both chats still
// load.
TEST_F(ChatCacheTest, AMessageThatDoesntReadLeavesTheRestOfItsThread) {
    std::string text = ChatCache::encode(sample());
    const std::string from = R"("id":"m1")";
    text.replace(text.find(from), from.size(), R"("id":17)");
    std::filesystem::create_directories(cache.file().parent_path());
    std::ofstream(cache.file(), std::ios::binary) << text;
    auto back = load();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->threads.size(), 1u);
    ASSERT_EQ(back->threads[0].messages.size(), 1u);
    EXPECT_EQ(back->threads[0].messages[0].id, "m2");
    EXPECT_EQ(back->chats.size(), 2u);
}

// Unset values are left out of the file as whole keys, not written as null, and an absent key
// reads back as unset.
TEST_F(ChatCacheTest, NoSavedAtOrNewChatBotLoadsWithBothUnset) {
    Contents c = sample();
    c.savedAt.reset();
    c.newChatBot.reset();
    save(c);
    const std::string text = fileText();
    EXPECT_EQ(text.find("savedAt"), std::string::npos);
    EXPECT_EQ(text.find("newChatBot"), std::string::npos);
    auto back = load();
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->savedAt);
    EXPECT_FALSE(back->newChatBot);
}

TEST_F(ChatCacheTest, AFailedWriteIsLoggedAndKeepsTheOldFile) {
    save(sample());
    const std::string before = fileText();
    // A limit on file sizes makes the new file's write fail, whatever rights the test runs with.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the cache can report.
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, to less than the encoded contents take, so it can be raised
    // again without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    Contents other = sample();
    other.chats.pop_back();
    save(other);
    // The limit and the signal handler are put back before the assertions, because a failed ASSERT
    // returns at once and would leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldSignal);
    auto lines = log.messages("ChatCache");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Couldn't keep the chats on this device: ", 0), 0u) << lines[0];
    EXPECT_EQ(fileText(), before);
    auto back = load();
    ASSERT_TRUE(back);
    // The contents that failed to save had one chat, so two chats prove that the old file was
    // loaded.
    EXPECT_EQ(back->chats.size(), 2u);
}

TEST_F(ChatCacheTest, SessionUpdatesKeepTheCachesKeysAndLoseFourFields) {
    struct Case {
        const char* name;
        std::string update;   // as the hub sends it
        std::string written;  // as the cache writes it
    };
    const std::vector<Case> cases = {
        {"nothing but its name", R"({"sessionUpdate":"agent_message_chunk","fresh":false})",
         R"({"sessionUpdate":"agent_message_chunk"})"},
        {"text as the content object", R"({"sessionUpdate":"tool_call_update","content":{"text":"hi"}})",
         R"({"sessionUpdate":"tool_call_update","content":{"text":"hi"}})"},
        {"url, pattern and parent left out",
         R"({"sessionUpdate":"tool_call","toolCallId":"t","rawInput":{"url":"https://x.test","pattern":"a*"},"parentToolUseId":"p"})",
         R"({"sessionUpdate":"tool_call","toolCallId":"t"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Contents contents = sample();
        // Message 1 is the sample's reply, so the update under test takes the place of the tool
        // call there.
        contents.threads[0].messages[1].updates = {acp(c.update)};
        save(contents);
        const std::string text = fileText();
        EXPECT_NE(text.find(R"("updates":[)" + c.written + "]"), std::string::npos) << text;
        auto back = load();
        ASSERT_TRUE(back);
        const AcpUpdate& read = back->threads.at(0).messages.at(1).updates.at(0);
        // Compares what loaded with the written form read directly, so a dropped field must not
        // come back on load either.
        EXPECT_EQ(read.toJson().dump(), velto::platform::json::text(acp(c.written).toJson()));
    }
}

// The caller's copy shares its texts with what it hands over: a save that let go of the handed contents
// twice (g++ 12 did, for a braced or lambda temporary in a co_await statement) frees texts the caller still
// reads, or aborts. Texts are long enough to live on the heap.
TEST_F(ChatCacheTest, ContentsHandedOverByValueAreLetGoOnceAndTheCallersCopyStaysWhole) {
    Contents kept = sample();
    for (int t = 0; t < 3; ++t) {
        ChatThread thread;
        thread.chat = chatAt("long-chat-id-" + std::to_string(t) + std::string(40, 'x'), 3000 + t);
        // The letters go round after 26, so message 27 is 200 times "b"; neighbours differ, and
        // mixed-up texts would show.
        for (int m = 0; m < 40; ++m)
            thread.messages.push_back(message("message-" + std::to_string(m) + std::string(30, 'y'), thread.chat.id,
                                              std::string(200, static_cast<char>('a' + m % 26))));
        kept.chats.push_back(thread.chat);
        kept.threads.push_back(std::move(thread));
    }
    const Contents original = kept;
    // Hands contents over in both ways, as a moved parameter and as a temporary made inside the
    // co_await statement. The copy is taken first because the move leaves c unusable.
    auto saveTwice = [](ChatCache& cache, Contents c) -> asio::awaitable<bool> {
        Contents again = c;
        co_await cache.save(std::move(c));
        co_await cache.save(Contents(again));
        co_return true;
    };
    for (int round = 0; round < 3; ++round) runOnLoop(loop, saveTwice(cache, kept));
    // Each loaded text compared byte for byte with the caller's copy, which must not have been freed.
    auto back = load();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->threads.size(), kept.threads.size());
    for (std::size_t t = 0; t < kept.threads.size(); ++t) {
        ASSERT_EQ(back->threads[t].messages.size(), kept.threads[t].messages.size());
        for (std::size_t m = 0; m < kept.threads[t].messages.size(); ++m)
            EXPECT_EQ(back->threads[t].messages[m].text.str(), original.threads[t].messages[m].text.str());
    }
    EXPECT_EQ(ChatCache::encode(kept), ChatCache::encode(original));
}

}  // namespace
