/*
 * Checks that copies of a Message share their text and updates until one of them writes, and that
 * this sharing never shows in the values. One set of tests writes through either copy and compares
 * the other with an untouched original. Others compare data addresses to tell a write in place
 * from a write that copied first, and take copies on several threads to check the holder count.
 * The last one checks that the shared types still read like std::string and std::vector.
 */
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VeltoKit/foundation/Message.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;

// Has a long text, two updates and a card, so each write in the table below finds something to
// change.
constexpr const char* sharedMessageJson = R"({"id":"m1","chatId":"c1","role":"bot","text":"Hello there, a reply long enough to leave the small buffer","status":"running",
  "updates":[{"sessionUpdate":"agent_message_chunk","content":{"text":"Hel"}},
             {"sessionUpdate":"tool_call","toolCallId":"t1","title":"Run tests","status":"completed"}],
  "card":{"id":"rc","kind":"failure","routine":"Backup","state":"failed","summary":"disk full","history":[],"asks":[]},
  "createdAt":"2024-05-01T10:00:00.000Z","updatedAt":"2024-05-01T10:00:30.000Z"})";

// The text is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
AcpUpdate sharedChunk(const std::string& text) {
    return mustRead<AcpUpdate>(R"({"sessionUpdate":"agent_message_chunk","content":{"text":")" + text + "\"}}");
}

struct SharingWrite {
    const char* name;
    std::function<void(Message&)> write;
};

// Each write must leave the message different from the original, since the test requires the two
// to be unequal afterwards. A new way to modify the text, the updates or the card belongs here
// too.
const std::vector<SharingWrite>& sharingWrites() {
    static const std::vector<SharingWrite> writes{
        {"append a delta", [](Message& m) { m.text += " and more"; }},
        {"append one character", [](Message& m) { m.text += '!'; }},
        {"replace the text", [](Message& m) { m.text = std::string("other"); }},
        {"clear the text", [](Message& m) { m.text.clear(); }},
        {"edit the text", [](Message& m) { m.text.edit()[0] = 'J'; }},
        {"push an update", [](Message& m) { m.updates.push_back(sharedChunk("lo")); }},
        {"drop the last update", [](Message& m) { m.updates.pop_back(); }},
        {"replace an update", [](Message& m) { m.updates.set(0, sharedChunk("Bye")); }},
        {"edit the updates", [](Message& m) { m.updates.edit().front() = sharedChunk("x"); }},
        {"replace the updates", [](Message& m) { m.updates = {sharedChunk("only")}; }},
        {"change the card", [](Message& m) { m.card->summary = "fixed"; }},
        {"drop the card", [](Message& m) { m.card = std::nullopt; }},
    };
    return writes;
}

// Whichever copy writes, the other reads as before and the two stop being equal.
TEST(MessageSharing, AWriteToOneCopyNeverShowsInTheOther) {
    const Message original = mustRead<Message>(sharedMessageJson);
    for (const auto& w : sharingWrites()) {
        // Runs both ways round, because the copy and the one copied from must be equally protected
        // from each other's writes.
        for (bool writeTheCopy : {true, false}) {
            // This is itself a copy, so the text has three holders at the time of the write, and
            // original stays as the reference.
            Message a = original;
            Message b = a;
            EXPECT_TRUE(a.text.sharesWith(b.text) && a.updates.sharesWith(b.updates)) << w.name;
            Message& writer = writeTheCopy ? b : a;
            Message& reader = writeTheCopy ? a : b;
            w.write(writer);
            EXPECT_EQ(reader, original) << w.name;
            // Comparing the written JSON as well means the check doesn't rest on the equality
            // operator alone.
            EXPECT_EQ(reader.toJson().dump(), original.toJson().dump()) << w.name;
            EXPECT_NE(writer, original) << w.name;
            EXPECT_NE(writer, reader) << w.name;
        }
    }
}

TEST(MessageSharing, CopiesReadEqualAndRoundTripAsTheOriginal) {
    const Message original = mustRead<Message>(sharedMessageJson);
    Message copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(mustRead<Message>(copy.toJson().dump()), original);
    // Equal contents held apart are still equal.
    Message apart = mustRead<Message>(sharedMessageJson);
    // Decoded separately, the two hold their own bytes, so equality has to come from the contents
    // and not from a shared address.
    EXPECT_FALSE(apart.text.sharesWith(original.text));
    EXPECT_EQ(apart, original);
    ASSERT_TRUE(apart.card);
    EXPECT_NE(&*apart.card, &*original.card);
    EXPECT_EQ(apart.card, original.card);
}

// The only holder writes in place: the bytes it appends to stay where they were.
TEST(MessageSharing, TheOnlyHolderAppendsInPlace) {
    Message m = mustRead<Message>(sharedMessageJson);
    // With room reserved, the short appends below need no reallocation, so a changed address can
    // only mean that a copy was made.
    m.text.reserve(4096);
    m.updates.reserve(64);
    const char* text = m.text.data();
    const AcpUpdate* updates = m.updates.data();
    {
        // When this copy leaves its scope, m is the only holder again; if the count stayed up, the
        // next append would move the text.
        Message gone = m;  // shared for a while, then let go
        EXPECT_EQ(gone.text.data(), text);
    }
    m.text += " grows";
    m.updates.push_back(sharedChunk("lo"));
    EXPECT_EQ(m.text.data(), text);
    EXPECT_EQ(m.updates.data(), updates);

    // A shared one copies first, and the other holder keeps the bytes it had.
    Message held = m;
    m.text += " again";
    m.updates.push_back(sharedChunk("!"));
    EXPECT_NE(m.text.data(), text);
    EXPECT_NE(m.updates.data(), updates);
    EXPECT_EQ(held.text.data(), text);
    EXPECT_EQ(held.updates.data(), updates);
    // The held copy has the first append but not " again". Its updates are the two from the JSON
    // plus one, while m has gone on to four.
    EXPECT_TRUE(held.text.ends_with(" grows"));
    EXPECT_EQ(held.updates.size(), 3u);
    EXPECT_EQ(m.updates.size(), 4u);
}

// Copies taken and dropped on other threads leave the count right: afterwards the owner is the only
// holder again and writes in place.
TEST(MessageSharing, CopiesOnOtherThreadsKeepTheCountRight) {
    Message m = mustRead<Message>(sharedMessageJson);
    m.text.reserve(4096);
    const char* text = m.text.data();
    // A plain std::string has its own bytes, so keeping it doesn't count as another holder of
    // m.text.
    const std::string before = m.text;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&m, &before, t] {
            // Four threads make 2000 copies each, and each seventh one is also written to, so
            // copies that only let go mix with copies that split off. The threads only read m,
            // which must not be written until they have been joined.
            for (int i = 0; i < 2000; ++i) {
                Message copy = m;
                if (i % 7 == 0) copy.text += std::to_string(t);
                if (copy.text.size() < before.size()) std::abort();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(m.text, before);
    m.text += "!";
    // An unchanged address shows that the 8000 copies all let go of the text; one left in the
    // count would force a copy here.
    EXPECT_EQ(m.text.data(), text);
}

TEST(MessageSharing, TextAndListReadLikeTheStandardOnes) {
    Message m;
    EXPECT_TRUE(m.text.empty());
    EXPECT_EQ(m.text, "");
    EXPECT_TRUE(m.updates.empty());
    m.text = "abc";
    // These lines compile only while the shared types convert implicitly, which lets code that
    // takes a string, string_view, vector or span accept them without a change.
    const std::string& s = m.text;
    std::string_view v = m.text;
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(v, "abc");
    EXPECT_EQ(m.text + "d", "abcd");
    EXPECT_EQ("z" + m.text, "zabc");
    EXPECT_TRUE(m.text < std::string("abd"));
    m.updates = {sharedChunk("a"), sharedChunk("b")};
    const std::vector<AcpUpdate>& list = m.updates;
    std::span<const AcpUpdate> span = m.updates;
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(span.size(), 2u);
    EXPECT_EQ(*m.updates.back().text(), "b");
}

}  // namespace
}  // namespace velto::kit
