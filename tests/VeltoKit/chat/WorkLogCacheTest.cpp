/*
 * Checks when the work log cache reuses a log and when it builds one anew, and how message windows
 * are sized. The cache tests ask for the log of a message, change the message and ask again. An
 * equal generation means that the entry was carried on, a different one that it was rebuilt, and
 * the cache's counters confirm it. The window test is separate and works on plain lists of sizes.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/chat/ChatWindow.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "tests/VeltoKit/chat/ChatModelsTesting.h"

namespace velto::kit {
namespace {

using test::chunk;
using test::message;

// Updates are numbered from zero, so a message made with 8 begins with the same updates as one
// made with 5 and passes for the same message grown by three.
Message runningWith(std::string id, int n, std::string chat = "c1") {
    Message m = message(std::move(id), std::move(chat), "", MessageStatus::running());
    for (int i = 0; i < n; ++i) m.updates.push_back(chunk("w" + std::to_string(i) + " "));
    return m;
}

// Joins the text of the notes and skips other items, so the result does not depend on how chunks
// are split into notes.
std::string notesOf(const WorkLog& log) {
    std::string out;
    for (const auto& item : log.items) {
        if (const auto* n = item.as<WorkItem::Note>()) out += n->text;
    }
    return out;
}

TEST(WorkLogCache, FeedsOnlyNewUpdatesWhileTheGenerationStays) {
    WorkLogCache cache(400);
    Message m = runningWith("m1", 5);
    const int64_t g = cache.log(m).generation;
    EXPECT_EQ(cache.log(m).generation, g);  // unchanged: a hit
    EXPECT_EQ(cache.generations(), 1);

    // This is a new object, not the old one appended to. The generation stays because the five
    // updates already fed are equal, and just w5 to w7 are added.
    m = runningWith("m1", 8);
    auto a = cache.log(m);
    EXPECT_EQ(a.generation, g);
    EXPECT_EQ(notesOf(a.log), "w0 w1 w2 w3 w4 w5 w6 w7 ");
    EXPECT_EQ(cache.generations(), 1);

    // Ends without new updates: same generation, now a finished entry that answers without feeding.
    m.status = MessageStatus::done();
    EXPECT_EQ(cache.log(m).generation, g);
    EXPECT_EQ(cache.log(m).generation, g);
    EXPECT_EQ(cache.generations(), 1);
}

TEST(WorkLogCache, BuildsAnewWhenWhatWasFedNoLongerFits) {
    struct Case {
        const char* name;
        std::function<void(Message&)> change;
    };
    // In each case the log built so far contains something the message no longer has, and adding
    // more cannot take it out again.
    const std::vector<Case> cases = {
        {"last update replaced", [](Message& m) { m.updates.edit().back() = chunk("other"); }},
        {"fewer updates", [](Message& m) { m.updates.pop_back(); }},
        {"finished, last replaced", [](Message& m) { m.status = MessageStatus::done(); m.updates.edit().back() = chunk("x"); }},
    };
    for (const auto& c : cases) {
        WorkLogCache cache(400);
        Message m = runningWith("m1", 5);
        // The third case has to be finished before the first call, so that a finished entry is the
        // one found outdated.
        if (std::string(c.name).starts_with("finished")) m.status = MessageStatus::done();
        const int64_t g = cache.log(m).generation;
        c.change(m);
        auto a = cache.log(m);
        EXPECT_NE(a.generation, g) << c.name;
        // A builder fed from the start gives the expected log, which shows that nothing of the old
        // updates is left.
        WorkLogBuilder fresh;
        fresh.add(m.updates);
        EXPECT_EQ(a.log, fresh.log()) << c.name;
    }
}

TEST(WorkLogCache, ActivityLinesThenUpdates) {
    WorkLogCache cache(400);
    Message m = message("m1", "c1");
    auto a = cache.log(m);
    EXPECT_TRUE(a.log.items.empty());
    const int64_t g = a.generation;
    // A message without updates has an empty log, yet it is cached too: asking again keeps the
    // generation. The first update then starts a new one.
    EXPECT_EQ(cache.log(m).generation, g);
    m.updates.push_back(chunk("hi"));
    auto b = cache.log(m);
    EXPECT_NE(b.generation, g);
    EXPECT_EQ(notesOf(b.log), "hi");
}

// Entries are keyed by chat and message id together. With the message id alone, the two chats
// would overwrite each other and each call would build again.
TEST(WorkLogCache, OneMessageIdInTwoChatsKeepsTwoLogs) {
    WorkLogCache cache(400);
    Message a = runningWith("m1", 1, "chat-a");
    Message b = runningWith("m1", 2, "chat-b");
    const int64_t ga = cache.log(a).generation;
    const int64_t gb = cache.log(b).generation;
    EXPECT_NE(ga, gb);
    EXPECT_EQ(notesOf(cache.log(a).log), "w0 ");
    EXPECT_EQ(cache.log(a).generation, ga);
    EXPECT_EQ(cache.count(), 2);
    cache.forget("chat-a", "m1");
    EXPECT_FALSE(cache.holds("chat-a", "m1"));
    EXPECT_TRUE(cache.holds("chat-b", "m1"));
}

TEST(WorkLogCache, The401stBuildLeaves300AndTheLeastUsedGo) {
    WorkLogCache cache(400);
    std::vector<Message> ms;
    for (int i = 0; i < 401; ++i) ms.push_back(runningWith("m" + std::to_string(i), 1));
    // Fills the cache exactly to its bound, which does not trim yet.
    for (int i = 0; i < 400; ++i) cache.log(ms[static_cast<std::size_t>(i)]);
    EXPECT_EQ(cache.count(), 400);
    // Hits and carried builders never trim, and they renew the first ten.
    for (int i = 0; i < 10; ++i) cache.log(ms[static_cast<std::size_t>(i)]);
    // Growing a message carries its builder on. That counts as a use, so m10 is renewed like the
    // first ten, but not as a build.
    ms[10].updates.push_back(chunk("more"));
    cache.log(ms[10]);
    EXPECT_EQ(cache.count(), 400);
    const int64_t generations = cache.generations();

    cache.log(ms[400]);
    EXPECT_EQ(cache.generations(), generations + 1);
    EXPECT_EQ(cache.count(), 300);
    // The build brings the count to 401 and the trim takes 101, leaving 300. The oldest uses are
    // m11 to m111, which is 101 entries. Left are the 11 renewed ones, m0 to m10, and the 289 from
    // m112 to m400.
    for (int i = 0; i <= 10; ++i) EXPECT_TRUE(cache.holds("c1", "m" + std::to_string(i))) << i;
    for (int i = 11; i < 112; ++i) EXPECT_FALSE(cache.holds("c1", "m" + std::to_string(i))) << i;
    for (int i = 112; i <= 400; ++i) EXPECT_TRUE(cache.holds("c1", "m" + std::to_string(i))) << i;
    // A trimmed message is built again with a new generation.
    cache.log(ms[20]);
    EXPECT_EQ(cache.generations(), generations + 2);
}

// A bound so small that the trim after a build takes the entry just built: the log built is still
// the answer, for every kind of entry.
TEST(WorkLogCache, ATinyBoundStillAnswersTheLogJustBuilt) {
    Message running = runningWith("m1", 2);
    Message finished = runningWith("m2", 3);
    finished.status = MessageStatus::done();
    Message idle = message("m3", "c1");
    for (int64_t most : {0, 1}) {
        WorkLogCache cache(most);
        // The second round asks again for logs that the first may have trimmed, so the answer must
        // be right whether or not an entry is left.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(notesOf(cache.log(running).log), "w0 w1 ") << most;
            EXPECT_EQ(notesOf(cache.log(finished).log), "w0 w1 w2 ") << most;
            EXPECT_TRUE(cache.log(idle).log.items.empty()) << most;
        }
        EXPECT_LE(cache.count(), most);
    }
}

TEST(WorkLogCache, ForgettingUnknownIdsChangesNothing) {
    WorkLogCache cache(4);
    cache.log(runningWith("m1", 1));
    cache.forget("c1", std::vector<std::string>{"x", "y"});
    // The message id is known but the chat is not, so the entry of c1 stays.
    cache.forget("other", "m1");
    EXPECT_EQ(cache.count(), 1);
    // The single use is the log call above; forgetting does not count as one.
    EXPECT_EQ(cache.uses(), 1);
    EXPECT_EQ(cache.generations(), 1);
}

TEST(ChatWindow, SizesAndWindows) {
    Message m = message("m", "c", "");
    m.attachments.resize(2);
    // Two attachments and no text give 1200, so an attachment counts 600.
    EXPECT_EQ(ChatWindow::size(m), 1200);
    m.text = "héllo";
    m.updates.push_back(chunk("x"));
    m.activity = {"a"};
    // The text counts as 6 because sizes are in bytes and é takes two in UTF-8. The update and the
    // activity line add the other 44.
    EXPECT_EQ(ChatWindow::size(m), 1200 + 6 + 4 + 40);

    struct Case {
        std::vector<int64_t> sizes;
        // The index of the first message in the window; the window runs from there to the end.
        int64_t newest;
    };
    // Twenty messages of 1000 leave the last twelve, and twenty of 5000 the last six. Six of
    // 100000 all stay, so size alone does not push the window below six messages here.
    const std::vector<Case> cases = {
        {{}, 0},
        {{10, 10, 10}, 0},
        {std::vector<int64_t>(20, 1000), 8},
        {std::vector<int64_t>(20, 5000), 14},
        {std::vector<int64_t>(6, 100000), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatWindow::newest(c.sizes), c.newest) << c.sizes.size();

    const std::vector<int64_t> thousands(20, 1000);
    // Gives the new start when the window is extended back from the given index. Zero or a
    // negative index is already the beginning and gives 0.
    EXPECT_EQ(ChatWindow::older(thousands, 0), 0);
    EXPECT_EQ(ChatWindow::older(thousands, -5), 0);
    EXPECT_EQ(ChatWindow::older(std::vector<int64_t>(8, 1000), 8), 0);
    // From 20 the start moves back by eight messages of 1000, to 12. Messages of 5000 move it by
    // six, to 14.
    EXPECT_EQ(ChatWindow::older(thousands, 20), 12);
    EXPECT_EQ(ChatWindow::older(std::vector<int64_t>(20, 5000), 20), 14);
    EXPECT_EQ(ChatWindow::older(thousands, 99), 12);  // past the end reads as the end
}

}  // namespace
}  // namespace velto::kit
