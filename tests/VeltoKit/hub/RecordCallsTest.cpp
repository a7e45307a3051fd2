/*
 * Runs the records and log calls against a recording hub with canned replies, and checks both
 * directions: the action names and JSON inputs that go out, and the values or errors that come
 * back. A reply is set per action name before the call that needs it, and the hub keeps the calls
 * in the order they were made.
 */
#include "VeltoKit/hub/RecordCalls.h"

#include <gtest/gtest.h>

#include "VeltoKit/hub/HubAPI.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// Writes one line per call: name, input and, only when the call set one, its timeout. The expected
// text below has no numbers at the ends, so it also proves that no timeout was set.
std::string sent(const test::RecordingHub& hub) {
    std::string out;
    for (const auto& c : hub.calls)
        out += c.name + " " + c.input.dump() + (c.timeout ? " " + std::to_string(c.timeout->count()) : "") + "\n";
    return out;
}

TEST(RecordCalls, SendTheirActionsAndReadTheReplies) {
    test::RecordingHub hub;
    hub.reply("records.chats", R"({"folder":"/v","chats":[{"id":"c1"},{"title":"x"}]})");
    hub.reply("records.chat", R"({"record":{"id":"c1"},"text":"t","path":"/v/c1.md"})");
    hub.reply("log.read", R"({"folder":"/v/logs","lines":[]})");
    hub.reply("log.report", "{}");

    auto chats = test::runToEnd(recordsChats(hub));
    ASSERT_TRUE(chats);
    // Two chats were sent, but the one without an id is dropped instead of failing the whole
    // reply.
    EXPECT_EQ(chats->chats.size(), 1u);
    ASSERT_TRUE(test::runToEnd(recordsChat(hub, "c1")));
    auto log = test::runToEnd(readLog(hub, true));
    ASSERT_TRUE(log);
    // The reply carries no facts, so the version falls back to this word.
    EXPECT_EQ(log->facts.version, "unknown");
    EXPECT_TRUE(test::runToEnd(readLog(hub, false)));
    EXPECT_TRUE(test::runToEnd(reportProblem(hub, LogReportInput("chat", LogLevel::note, "boom", "C1"))));
    EXPECT_EQ(sent(hub), "records.chats {}\n"
                         "records.chat {\"chatId\":\"c1\"}\n"
                         "log.read {\"problemsOnly\":true}\n"
                         "log.read {\"problemsOnly\":false}\n"
                         "log.report {\"from\":\"chat\",\"level\":\"error\",\"text\":\"boom\",\"clientId\":\"C1\"}\n");
}

TEST(RecordCalls, PassFailuresOnUnchanged) {
    test::RecordingHub hub;
    hub.fail("log.read", HubError::refused());
    auto refused = test::runToEnd(readLog(hub, false));
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::get<HubError>(refused.error()), HubError::refused());
    // The same reply as in the test above but without `path`, which is enough to make the read
    // fail with a decode error instead of a half-filled record.
    hub.reply("records.chat", R"({"record":{"id":"c1"},"text":"t"})");
    auto partial = test::runToEnd(recordsChat(hub, "c1"));
    ASSERT_FALSE(partial);
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(partial.error()));
    hub.reply("log.report", "");
    EXPECT_FALSE(test::runToEnd(reportProblem(hub, LogReportInput("chat", LogLevel::note, "boom", "C1"))));
}

}  // namespace
}  // namespace velto::kit
