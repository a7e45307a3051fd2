/*
 * Checks the request that fetches the money reply, from its headers to the error it ends in. Two
 * tests go over HTTP to a loopback hub, which shows the caching and the status codes. The third
 * uses a recording hub, which shows how the request was described before sending.
 */
#include "VeltoKit/modules/MoneyRead.h"

#include <gtest/gtest.h>

#include "tests/fakes/RecordingHub.h"
#include "tests/support/LoopbackHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using test::LoopbackHub;

// Whole enough to decode; the tests below pick out the cash of 12 and the pct of 4.
const std::string reply = R"({"receivedAt":"r","snapshot":{"generatedAt":"g","localDate":"2026-03-01",
    "totals":{"cash":12,"cardDebt":0,"utilization":{"pct":4}},"accounts":[],"dueCalendar":[],"trends":[],"transactions":[],
    "spend":{"income":1,"expenses":2,"net":-1,"byCategory":[],"hiddenCategories":[]}}})";

TEST(MoneyRead, AConditionalGetReadWhole) {
    LoopbackHub rig;
    int served = 0;
    rig.hub.on("GET", "/api/v1/money", [&](const httplib::Request& req, httplib::Response& res) {
        // A 304 carries no body and returns before the counter. One full answer and a second
        // result with its data therefore mean that the kept body was read again.
        if (req.get_header_value("If-None-Match") == "\"m1\"") {
            res.status = 304;
            return;
        }
        ++served;
        res.set_header("ETag", "\"m1\"");
        res.set_content(reply, "application/json");
    });
    auto client = rig.client(true);
    auto first = rig.run(money(client));
    auto second = rig.run(money(client));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(served, 1);
    EXPECT_EQ(second.value().snapshot.totals.utilization.pct, 4.0);
    auto seen = rig.hub.seen("/api/v1/money");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].has("If-None-Match"));
    EXPECT_EQ(seen[1].header("If-None-Match"), "\"m1\"");
    // A GET sends no body, so it must not announce a type for one.
    EXPECT_FALSE(seen[0].has("Content-Type"));
}

TEST(MoneyRead, Failures) {
    LoopbackHub rig;
    auto client = rig.client();
    // A hub without the money module: the status rule's words, no special case.
    EXPECT_EQ(test::hubErrorOf(rig.run(money(client))), HubError::server("Not here."));
    // With an empty body there are no words from the hub to pass on, so the message is made from
    // the status code.
    rig.hub.reply("GET", "/api/v1/money", 404, "");
    EXPECT_EQ(test::hubErrorOf(rig.run(money(client))),
              HubError::server("Your Velto server answered with an error (404)."));
    // Status 200 isn't enough: a snapshot lacking its required fields, or an empty body, is a
    // decode failure and not a hub error.
    rig.hub.reply("GET", "/api/v1/money", 200, R"({"receivedAt":"r","snapshot":{"generatedAt":"g"}})");
    EXPECT_TRUE(test::failedToDecode(rig.run(money(client))));
    rig.hub.reply("GET", "/api/v1/money", 200, "");
    EXPECT_TRUE(test::failedToDecode(rig.run(money(client))));
}

TEST(MoneyRead, AKeptPlainRequestThatAnyHubAnswers) {
    test::RecordingHub hub;
    hub.reply("GET api/v1/money", reply);
    auto read = test::runToEnd(money(hub));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().snapshot.totals.cash, 12.0);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].reading, HubAPI::Reading::kept);
    // The read sets its own limit of ten and doesn't leave it to the client's default.
    EXPECT_EQ(hub.calls[0].timeout, platform::Duration(10));
    EXPECT_TRUE(hub.calls[0].query.empty());
    // A 404 is the status rule's, as from the hub.
    hub.lacks("GET api/v1/money");
    EXPECT_EQ(test::hubErrorOf(test::runToEnd(money(hub))),
              HubError::server("Your Velto server answered with an error (404)."));
}

}  // namespace
}  // namespace velto::kit
