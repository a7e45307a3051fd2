#include <gtest/gtest.h>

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
    return out.value_or(ProbeResult{ProbeResult::No{}});
}

ProbeResult hub(std::optional<std::string> id, HubAbout about) { return {ProbeResult::Hub{std::move(id), about}}; }

}  // namespace

TEST(HelloProbe, RepliesTable) {
    FakeHub fake;
    auto session = std::make_shared<HttpSession>(HttpSession::Options{2, 1 << 20, Duration(35), {fake.mapping("192.168.1.20:7480")}, {}});
    auto probe = helloProbe(session);
    const ProbeResult no{ProbeResult::No{}};
    auto time = json::parseHubTime("2025-03-01T12:00:00Z");
    struct Case {
        int status;
        std::string body;
        ProbeResult want;
    };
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
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer hello");
    EXPECT_EQ(seen[0].header("Accept"), "application/json");
}

TEST(HelloProbe, SilentAddressGivesNoWithinTwoSeconds) {
    // A listener that never answers.
    FakeHub fake;
    fake.on("GET", "/api/v1/hello", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        res.status = 200;
    });
    auto session = std::make_shared<HttpSession>(HttpSession::Options{2, 1 << 20, Duration(35), {}, {}});
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(helloProbe(session), fake.address()), ProbeResult{ProbeResult::No{}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
    fake.stop();
    EXPECT_EQ(run(helloProbe(session), fake.address()), ProbeResult{ProbeResult::No{}});
}
