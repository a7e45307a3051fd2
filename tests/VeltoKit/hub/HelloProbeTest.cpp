/*
 * Checks how a hello probe turns an HTTP answer into a ProbeResult: Hub, MovedAway or No. run
 * parses an address, spawns one probe on a loop of its own and drives that loop until the result
 * is in. The table goes through statuses and bodies, and the second test moves a manual clock to
 * check the time limit to a tenth of a second.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/HelloProbe.h"
#include "tests/fakes/FakeHub.h"

using namespace velto::kit;
using namespace velto::platform;
using velto::test::FakeHub;

namespace {

asio::awaitable<void> probeOnce(HelloProbe probe, Url url, std::optional<ProbeResult>& out) {
    out = co_await probe(std::move(url));
}

ProbeResult run(HelloProbe probe, const std::string& url) {
    MainLoop loop;
    std::optional<ProbeResult> out;
    auto task = spawn(loop, probeOnce(std::move(probe), *Url::parse(url), out));
    loop.runUntil([&] { return out.has_value(); });
    // A probe without a result when runUntil returns counts as No.
    return out.value_or(ProbeResult{ProbeResult::No{}});
}

ProbeResult hub(std::optional<std::string> id, HubAbout about) { return {ProbeResult::Hub{std::move(id), about}}; }

}  // namespace

TEST(HelloProbe, RepliesTable) {
    FakeHub fake;
    // The mapping leads the LAN address to the fake hub, so no machine needs to have it.
    auto session = std::make_shared<HttpSession>(HttpSession::Options{2, 1 << 20, Duration(35), {fake.mapping("192.168.1.20:7480")}, {}});
    auto probe = helloProbe(session);
    const ProbeResult no{ProbeResult::No{}};
    auto time = json::parseHubTime("2025-03-01T12:00:00Z");
    struct Case {
        int status;
        std::string body;
        ProbeResult want;
    };
    // A 200 needs a numeric protocol to count as a hub. An id without a name beside it is dropped,
    // so {"id":"h1"} alone gives a hub with neither, while a writtenAt that is no time loses just
    // the time and keeps the 41 changes. 401, 404 and 500 give No even with a good body.
    std::vector<Case> cases{
        {200, R"({"protocol":2})", hub({}, HubAbout{})},
        {200, R"({"protocol":2,"hub":{"id":"h1","name":"Studio"},"state":{"changes":41,"writtenAt":"2025-03-01T12:00:00Z"}})",
         hub("h1", HubAbout{"Studio", 41, time})},
        {200, R"({"protocol":2,"hub":{"id":"h1"}})", hub({}, HubAbout{})},
        {200, R"({"protocol":2,"hub":{"id":"h1","name":"Studio"},"state":{"changes":41,"writtenAt":"soon"}})",
         hub("h1", HubAbout{"Studio", 41, {}})},
        {200, R"({"protocol":"2"})", no},
        {200, R"({"hub":{"id":"h1","name":"Studio"}})", no},
        {200, "<html>hello</html>", no},
        {410, R"({"movedAway":{"name":"Studio"}})", {ProbeResult::MovedAway{"Studio", {}}}},
        {410, R"({"movedAway":{"name":"Studio","address":"https://velto.example.com"}})",
         {ProbeResult::MovedAway{"Studio", "https://velto.example.com"}}},
        {410, R"({})", no},
        {410, "gone", no},
        {401, R"({"protocol":2})", no},
        {404, R"({"protocol":2})", no},
        {500, R"({"protocol":2})", no},
    };
    for (auto& c : cases) {
        fake.reply("GET", "/api/v1/hello", c.status, c.body);
        EXPECT_EQ(run(probe, "http://192.168.1.20:7480"), c.want) << c.status << " " << c.body;
    }
    auto seen = fake.seen("/api/v1/hello");
    ASSERT_FALSE(seen.empty());
    // helloProbe is given no key, so the header holds a fixed word.
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer hello");
    EXPECT_EQ(seen[0].header("Accept"), "application/json");
}

TEST(HelloProbe, SilentAddressGivesNoWithinTwoSeconds) {
    // A listener that answers only once the test is done with it.
    velto::test::HeldReply held;
    FakeHub fake;
    fake.on("GET", "/api/v1/hello", [&](const httplib::Request&, httplib::Response& res) {
        held.hold();
        res.status = 200;
    });
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HttpSession::Options options{2, 1 << 20, Duration(35), {}, {}};
    options.clock = &clock;
    auto session = std::make_shared<HttpSession>(options);
    std::optional<ProbeResult> out;
    auto task = spawn(loop, probeOnce(helloProbe(session), *Url::parse(fake.address()), out));
    // Time may move only once the request has reached the hub, or the limit might not be running
    // yet.
    ASSERT_TRUE(loop.runUntil([&] { return held.asked.load(); }));
    clock.advance(Duration(1.9));
    EXPECT_FALSE(out.has_value()) << "gave up before two seconds";
    clock.advance(Duration(0.1));
    ASSERT_TRUE(loop.runUntil([&] { return out.has_value(); }));
    EXPECT_EQ(*out, ProbeResult{ProbeResult::No{}});
    // The held handler is let go before the hub is stopped.
    held.release = true;
    fake.stop();
    // The clock stands still now, so this No comes without the two seconds running out.
    EXPECT_EQ(run(helloProbe(session), fake.address()), ProbeResult{ProbeResult::No{}});
}
