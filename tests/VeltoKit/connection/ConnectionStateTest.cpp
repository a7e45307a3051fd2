/*
 * Checks how the facts of a connection become one kind and the sentences shown for it, together
 * with the smaller rules beside it: retry delays, the sorting of HTTP statuses and the help
 * offered when away. A status first becomes a ConnectionFailure, which goes with the other facts
 * into a ConnectionInput, and view turns that into a ConnectionView. Both ends are also written as
 * JSON and must decode to an equal value.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/connection/ConnectionState.h"

using namespace velto::kit;
namespace json = velto::platform::json;

TEST(ConnectionState, ViewFollowsTheFacts) {
    struct Case {
        // The values stand for the device, whether it is online, the failure, whether an update is
        // running, the age of the last data and the search. An empty second value means it is not
        // known whether the device is online.
        ConnectionInput in;
        ConnectionKind kind;
        const char* reason;
        const char* pill;
    };
    const char* hubReason = "Velto can't be reached right now, so check that its computer is on and online.";
    // The rows pin the precedence. Without a failure or an update the result is ok even if the
    // device counts as offline; an offline device with a failure beats a running update; and an
    // update shows even when nothing has failed.
    std::vector<Case> cases{
        {{ConnectionDevice::mac, false, ConnectionFailure::none, false, {}, {}}, ConnectionKind::ok, "", ""},
        {{ConnectionDevice::phone, false, ConnectionFailure::noAnswer, true, {}, {}}, ConnectionKind::deviceOffline,
         "This phone is offline.", "Offline"},
        {{ConnectionDevice::browser, false, ConnectionFailure::noAnswer, false, {}, {}}, ConnectionKind::deviceOffline,
         "This device is offline.", "Offline"},
        {{ConnectionDevice::mac, {}, ConnectionFailure::none, true, {}, {}}, ConnectionKind::updating,
         "Velto is installing an update. It'll be back in a minute.", "Updating Velto"},
        {{ConnectionDevice::mac, true, ConnectionFailure::gateway, false, {}, {}}, ConnectionKind::hubNotAnswering, hubReason,
         "Can't reach Velto"},
        {{ConnectionDevice::mac, true, ConnectionFailure::unreadable, false, {}, {}}, ConnectionKind::blocked, hubReason,
         "Can't reach Velto"},
        {{ConnectionDevice::mac, {}, ConnectionFailure::noAnswer, false, {}, ConnectionSearch::both}, ConnectionKind::noAnswer,
         hubReason, "Can't reach Velto"},
    };
    for (const auto& c : cases) {
        auto v = ConnectionState::view(c.in);
        EXPECT_EQ(v.kind, c.kind) << c.reason;
        EXPECT_EQ(v.reason, c.reason);
        EXPECT_EQ(v.pill, c.pill);
        // The ok view must equal a default one, so no leftover sentence can appear while
        // everything works.
        if (c.kind == ConnectionKind::ok) {
            EXPECT_EQ(v, ConnectionView{});
        } else {
            EXPECT_EQ(v.stale, "Showing what Velto last sent.");
            EXPECT_EQ(v.again, "It keeps trying and reconnects by itself.");
            EXPECT_EQ(v.kept, "Messages you write are kept and sent when it's back.");
        }
    }
}

TEST(ConnectionState, StaleLineAndDetail) {
    ConnectionInput in{ConnectionDevice::mac, {}, ConnectionFailure::gateway, false, "5 min ago", {}};
    auto v = ConnectionState::view(in);
    EXPECT_EQ(v.kind, ConnectionKind::hubNotAnswering);
    // The age is inserted as ready-made text; without it the sentence simply ends after "sent", as
    // in the table above.
    EXPECT_EQ(v.stale, "Showing what Velto last sent, as of 5 min ago.");
    // The detail joins three sentences and leaves out the one about kept messages.
    EXPECT_EQ(v.detail(), v.reason + " " + v.stale + " " + v.again);
}

TEST(ConnectionState, SmallRules) {
    // The delay is 2 to the power of the attempt, with negatives counted as 0 and a ceiling of 15:
    // attempt 3 gives 8, and attempt 4 gives 15 where doubling would give 16. Attempt 100 makes
    // sure a huge power does not slip past the ceiling.
    for (auto [attempt, delay] : std::vector<std::pair<long long, double>>{{-3, 1}, {0, 1}, {1, 2}, {3, 8}, {4, 15}, {100, 15}})
        EXPECT_EQ(ConnectionState::reconnectDelay(attempt), delay) << attempt;
    // The second argument outweighs the status: with true, even a 503 is no failure.
    EXPECT_EQ(ConnectionState::failure(503, true), ConnectionFailure::none);
    EXPECT_EQ(ConnectionState::failure(503, false), ConnectionFailure::gateway);
    EXPECT_EQ(ConnectionState::failure(404, false), ConnectionFailure::unreadable);
    EXPECT_EQ(ConnectionState::failure(std::nullopt, false), ConnectionFailure::noAnswer);
    // These are the edges of two ranges, 502 to 504 and 520 to 530; the next line tries their
    // neighbours, 501, 505, 519 and 531.
    for (int s : {502, 503, 504, 520, 525, 530}) EXPECT_TRUE(ConnectionState::isGateway(s)) << s;
    for (int s : {500, 501, 505, 519, 531, 200}) EXPECT_FALSE(ConnectionState::isGateway(s)) << s;
    EXPECT_EQ(ConnectionState::placeWords(ConnectionPlace::home), "At home");
    EXPECT_EQ(ConnectionState::placeWords(ConnectionPlace::away), "Away");
    EXPECT_EQ(ConnectionState::placeWords(std::nullopt), "");
}

TEST(ConnectionState, AwayHelp) {
    using S = ConnectionSearch;
    // Help needs both a known search and a third argument that isn't false, so each of these two
    // lines takes one of them away.
    EXPECT_FALSE(ConnectionState::awayHelp("tailscale", S::both, false));
    EXPECT_FALSE(ConnectionState::awayHelp("tailscale", std::nullopt, true));
    // With a search limited to home, help is given even though the way in and the last argument
    // are unknown, but there is no button because there is nothing to open.
    auto home = ConnectionState::awayHelp(std::nullopt, S::home, std::nullopt);
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->button);
    EXPECT_FALSE(ConnectionState::awayHelp(std::nullopt, S::both, true));
    auto ts = ConnectionState::awayHelp("tailscale", S::both, true);
    ASSERT_TRUE(ts);
    EXPECT_EQ(ts->button, "Open Tailscale");
    EXPECT_EQ(ts->open, ConnectionState::tailscaleForPhone);
    // Names match by exact spelling, so the capital T makes this an unknown way in and no help is
    // given.
    EXPECT_FALSE(ConnectionState::awayHelp("Tailscale", S::both, true));
    EXPECT_TRUE(ConnectionState::awayHelp("custom", S::both, true));
    EXPECT_TRUE(ConnectionState::awayHelp("cloudflare", S::both, true));
    EXPECT_FALSE(ConnectionState::awayHelp("off", S::both, true));
}

TEST(ConnectionState, InputJsonLeavesOutNones) {
    ConnectionInput in{ConnectionDevice::phone, {}, ConnectionFailure::noAnswer, false, {}, {}};
    auto text = json::text(in.write());
    // Empty optionals are left out and not written as null, while a plain false stays. The exact
    // text also fixes the order of the keys.
    EXPECT_EQ(text, R"({"device":"phone","failure":"noAnswer","updating":false})");
    auto back = json::decode<ConnectionInput>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, in);
    // Every optional is filled here, so the round trip covers the fields the first input left out.
    ConnectionInput full{ConnectionDevice::mac, true, ConnectionFailure::gateway, true, "now", ConnectionSearch::both};
    EXPECT_EQ(*json::decode<ConnectionInput>(json::text(full.write())), full);
    // An unknown device name makes the whole decode fail; it does not fall back to a default
    // device.
    EXPECT_FALSE(json::decode<ConnectionInput>(R"({"device":"watch","failure":"none","updating":false})"));
    auto view = ConnectionState::view(full);
    EXPECT_EQ(*json::decode<ConnectionView>(json::text(view.write())), view);
}
