/*
 * Pins how a ChatThread is read and written: a strict chat, a message list that skips entries it
 * can't read, and optional settings and page. The thread and message helpers build the JSON, and a
 * LogCapture placed before the read shows what decoding logged.
 */
#include "VeltoKit/foundation/ChatThread.h"

#include <gtest/gtest.h>

#include "Platform/log/LogCapture.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::compact;
using test::mustRead;
using test::written;

// Already in the form the writer produces, with unread, checking and milliseconds spelled out, so
// the round trips can compare text directly.
constexpr const char* chat = R"({"id":"c9","bot":"claude","title":"T","preview":"","busy":false,"unread":false,"checking":[],
  "createdAt":"2024-05-01T10:00:00.000Z","updatedAt":"2024-05-01T10:00:00.000Z"})";

std::string message(const char* id) {
    return std::string(R"({"id":")") + id +
           R"(","chatId":"c9","role":"you","text":"hi","status":"done","createdAt":"2024-05-01T10:00:00.000Z","updatedAt":"2024-05-01T10:00:00.000Z"})";
}

// As the rest follows the chat object directly, it must be empty or begin with a comma.
std::string thread(std::string_view rest) { return std::string(R"({"chat":)") + chat + std::string(rest) + "}"; }

TEST(ChatThread, LeavesOutUnreadableMessagesWithOneLogLine) {
    platform::LogCapture log;
    std::string noCreatedAt = R"({"id":"x","chatId":"c9","role":"you","text":"","status":"done","updatedAt":"2024-05-01T10:00:00Z"})";
    // Five entries go in. The one without createdAt and the bare string are skipped, the other
    // three keep their order, and both losses share a single log line with the count 2.
    auto t = mustRead<ChatThread>(thread(",\"messages\":[" + message("1") + "," + noCreatedAt + "," + message("2") +
                                         ",\"just text\"," + message("3") + "]"));
    ASSERT_EQ(t.messages.size(), 3u);
    EXPECT_EQ(t.messages[0].id, "1");
    EXPECT_EQ(t.messages[1].id, "2");
    EXPECT_EQ(t.messages[2].id, "3");
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, platform::LogLevel::error);
    EXPECT_EQ(entries[0].category, "ChatThread");
    EXPECT_EQ(entries[0].message, "Left out 2 message(s) in chat c9 this build can't read");
}

// A missing list and a null one both read as empty, but writing still gives "messages":[].
TEST(ChatThread, WithoutMessagesReadsEmptyLogsNothingAndWritesAnEmptyList) {
    platform::LogCapture log;
    auto t = mustRead<ChatThread>(thread(""));
    EXPECT_TRUE(t.messages.empty());
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(written(t), compact(thread(R"(,"messages":[])")));
    EXPECT_TRUE(mustRead<ChatThread>(thread(R"(,"messages":null)")).messages.empty());
}

TEST(ChatThread, RoundTripsSettingsAndPage) {
    std::string full = thread(",\"messages\":[" + message("1") + R"(],"settings":{"model":"fast"},"page":{"older":true,"newer":false})");
    auto t = mustRead<ChatThread>(full);
    EXPECT_EQ(t.settings->at("model"), "fast");
    EXPECT_EQ(t.page, (ChatThread::Page{true, false}));
    EXPECT_EQ(written(t), compact(full));
}

TEST(ChatThread, LenientSettingsAndPageStrictChatAndList) {
    // A settings value that isn't a string, or a page without "newer", drops that whole part.
    auto t = mustRead<ChatThread>(thread(R"(,"settings":{"n":3},"page":{"older":true})"));
    EXPECT_FALSE(t.settings);
    EXPECT_FALSE(t.page);
    // A messages value that isn't a list fails the thread, as does a chat lacking its required
    // fields; only entries inside the list are forgiven.
    EXPECT_FALSE(test::read<ChatThread>(thread(R"(,"messages":{"a":1})")));
    EXPECT_FALSE(test::read<ChatThread>(R"({"chat":{"id":"c"},"messages":[]})"));
}

}  // namespace
}  // namespace velto::kit
