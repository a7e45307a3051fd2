/*
 * Drives HubAPI calls to their end on a main loop, once against a recording hub and once with a
 * real client and its route keeper. The routes have a single configured address and a probe that
 * counts its calls, so the number of probes tells whether the client used the route it had chosen
 * or looked for one again.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/hub/HubHello.h"
#include "tests/fakes/FakeHub.h"
#include "tests/fakes/RecordingHub.h"

using namespace velto::kit;
using namespace velto::platform;

namespace {

// T needn't be default constructible, as the optional stays empty until the awaited value is put
// in.
template <class T>
T run(MainLoop& loop, asio::awaitable<T> work) {
    std::optional<T> out;
    // The lambda captures nothing and takes all it needs as parameters: those live in the
    // coroutine's frame, while captures would die with the temporary lambda after this statement.
    auto task = spawn(loop, [](asio::awaitable<T> w, std::optional<T>& o) -> asio::awaitable<void> {
        o.emplace(co_await std::move(w));
    }(std::move(work), out));
    loop.runUntil([&] { return out.has_value(); }, std::chrono::seconds(20));
    EXPECT_TRUE(out);
    return std::move(*out);
}

void runVoid(MainLoop& loop, asio::awaitable<void> work) {
    bool done = false;
    auto task = spawn(loop, [](asio::awaitable<void> w, bool& d) -> asio::awaitable<void> {
        co_await std::move(w);
        d = true;
    }(std::move(work), done));
    loop.runUntil([&] { return done; }, std::chrono::seconds(20));
    EXPECT_TRUE(done);
}

}  // namespace

TEST(HubAPI, ARecordingHubsStreamWithoutAScriptHasFinished) {
    MainLoop loop;
    velto::test::RecordingHub hub;
    HubAPI& api = hub;
    auto finished = api.events(loop.executor());
    EXPECT_TRUE(finished.done());
    // The end of a stream is a success holding no event, not an error.
    auto end = run(loop, finished.next());
    ASSERT_TRUE(end.ok());
    EXPECT_FALSE(end.value());
}

TEST(HubAPI, TheClientForgetsItsRouteWhenTheNetworkChanges) {
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    MemoryDefaults store;
    HubSignals signals;
    velto::test::FakeHub home;
    home.reply("GET", "/api/v1/hello", 200, R"({"protocol":2,"minAppProtocol":1})");
    HttpSession::Options o;
    o.threads = 2;
    o.connectTo = {home.mapping("192.168.1.20:7480")};
    auto session = std::make_shared<HttpSession>(o);
    int probes = 0;
    HubRoutes::Sources s;
    s.found = []() -> asio::awaitable<std::vector<FoundHub>> { co_return std::vector<FoundHub>{}; };
    s.configured = [] { return std::vector<Url>{*Url::parse("http://192.168.1.20:7480")}; };
    s.guesses = [] { return std::vector<Url>{}; };
    // Finds the hub without a request, so the fake hub has just the client's own hellos to answer.
    HelloProbe probe = [&probes](Url) -> asio::awaitable<ProbeResult> {
        ++probes;
        co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}};
    };
    auto routes = HubRoutes::make("vk_key_0000", s, signals, store, clock, probe);
    HubClient client(*Url::parse("http://192.168.1.20:7480"), "vk_key_0000", session, false, routes, clock, signals);
    HubAPI& api = client;

    EXPECT_EQ(run(loop, api.hello()).value(), (HubHello{2, 1}));
    EXPECT_EQ(run(loop, api.hello()).value(), (HubHello{2, 1}));
    EXPECT_EQ(probes, 1);  // the choice is kept
    runVoid(loop, api.networkChanged());
    EXPECT_EQ(run(loop, api.hello()).value(), (HubHello{2, 1}));
    // One more probe than before: networkChanged dropped the choice, and the next call had to
    // probe again.
    EXPECT_EQ(probes, 2);

    // Without routes there is nothing to forget and nothing is sent.
    HubClient plain(*Url::parse("http://192.168.1.20:7480"), "vk_key_0000", session, false, nullptr, clock, signals);
    // Forgets the three hellos above, so that anything seen below was sent by the plain client.
    home.clearSeen();
    runVoid(loop, static_cast<HubAPI&>(plain).networkChanged());
    EXPECT_TRUE(home.seen().empty());
}
