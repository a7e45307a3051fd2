/*
 * Runs the status and usage reads against a loopback hub with prepared replies. Both ends are
 * checked: the value or error the caller receives, and the method, headers and body the hub saw.
 * Each reply has to be set before the read that is meant to receive it.
 */
#include "VeltoKit/status/StatusReads.h"

#include <gtest/gtest.h>

#include "tests/support/LoopbackHub.h"

namespace velto::kit {
namespace {

using test::LoopbackHub;

TEST(StatusReads, StatusIsNeverAConditionalRead) {
    LoopbackHub rig;
    // The ETag is the bait: a client that remembered it would send If-None-Match on the second
    // read, so one read would prove nothing. The machine without an id is there to be dropped,
    // leaving one.
    rig.hub.reply("GET", "/api/v1/status", 200, R"({"machines":[{"id":"m1"},{"no":"id"}],"mapUpdated":"today"})",
                  {{"ETag", "\"s1\""}});
    auto client = rig.client();
    auto first = rig.run(status::status(client));
    auto second = rig.run(status::status(client));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.value().machines.size(), 1u);
    EXPECT_EQ(second.value(), first.value());
    auto seen = rig.hub.seen("/api/v1/status");
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& s : seen) {
        EXPECT_EQ(s.method, "GET");
        EXPECT_FALSE(s.has("If-None-Match"));
        EXPECT_FALSE(s.has("Content-Type"));
        EXPECT_EQ(s.header("Velto-Route"), "this-computer");
    }
}

TEST(StatusReads, StatusFailures) {
    LoopbackHub rig;
    auto client = rig.client();
    // For a 404 the hub's own words are replaced by advice to update. A 401 becomes refused, and a
    // 200 whose body isn't a JSON object is a decoding failure, not a server error.
    rig.hub.reply("GET", "/api/v1/status", 404, R"({"error":"Not here."})");
    EXPECT_EQ(test::hubErrorOf(rig.run(status::status(client))), HubError::server("Your Velto is too old to show this, so update it."));
    rig.hub.reply("GET", "/api/v1/status", 401, "{}");
    EXPECT_EQ(test::hubErrorOf(rig.run(status::status(client))), HubError::refused());
    rig.hub.reply("GET", "/api/v1/status", 200, "<html>Welcome</html>");
    EXPECT_TRUE(test::failedToDecode(rig.run(status::status(client))));
    rig.hub.reply("GET", "/api/v1/status", 200, "[]");
    EXPECT_TRUE(test::failedToDecode(rig.run(status::status(client))));
    // A look-only client still reads.
    rig.hub.reply("GET", "/api/v1/status", 200, "{}");
    auto lookOnly = rig.client(true);
    EXPECT_TRUE(rig.run(status::status(lookOnly)).ok());
}

TEST(StatusReads, UsageSendsAnEmptyObjectAndReadsThePlanUsage) {
    LoopbackHub rig;
    rig.hub.reply("POST", "/api/v1/actions/usage.read", 200,
                  R"({"accounts":[{"bot":"codex","machine":"m1","limits":[{"id":"five_hour","usedPercent":71}]}]})");
    auto client = rig.client();
    auto usageRead = rig.run(usage(client));
    ASSERT_TRUE(usageRead.ok());
    ASSERT_EQ(usageRead.value().accounts.size(), 1u);
    // 71 is past the limit of 70 where high begins.
    EXPECT_EQ(usageRead.value().accounts[0].limits[0].level(), UsageLevel::high);
    auto seen = rig.only("/api/v1/actions/usage.read");
    EXPECT_EQ(seen.method, "POST");
    // The action takes no input, yet the body must be an empty object and not empty bytes.
    EXPECT_EQ(seen.body, "{}");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");

    rig.hub.reply("POST", "/api/v1/actions/usage.read", 200, "[]");
    EXPECT_TRUE(test::failedToDecode(rig.run(usage(client))));
    // Unlike the 404 on status, this error passes the hub's own sentence on to the caller.
    rig.hub.reply("POST", "/api/v1/actions/usage.read", 400, R"({"error":"usage.read is not on the list"})");
    EXPECT_EQ(test::hubErrorOf(rig.run(usage(client))), HubError::server("usage.read is not on the list"));
}

}  // namespace
}  // namespace velto::kit
