#pragma once
// Two loopback hubs standing in for one hub's home and away addresses, and clients of them with or
// without a route keeper whose hello probe answers as the test says.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubClient.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::test {

// A plain request read kept, its bytes as they came.
inline asio::awaitable<platform::Result<std::string, kit::HubFailure>> kept(
    kit::HubAPI& api, std::string method, std::string path, kit::HubAPI::Query query,
    std::optional<platform::json::Ordered> body, std::optional<platform::Duration> limit) {
    auto reply = co_await api.request(kit::HubAPI::Reading::kept, std::move(method), std::move(path), std::move(query),
                                      std::move(body), limit);
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().value_or(std::string());
}

struct ClientRig {
    static constexpr const char* homeAddr = "http://192.168.1.20:7480";
    static constexpr const char* awayAddr = "http://100.64.0.7:7480";

    std::string key;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1'000'000}};
    platform::MemoryDefaults store;
    kit::HubSignals signals;
    FakeHub home, away;
    std::shared_ptr<platform::HttpSession> session;
    // Whether each address answers the route keeper's hello.
    std::map<std::string, bool> answers{{homeAddr, true}, {awayAddr, true}};
    std::atomic<bool> homeHello{true};

    explicit ClientRig(std::string hubKey = "vk_secret_key_12345678") : key(std::move(hubKey)) {
        platform::HttpSession::Options o;
        o.threads = 4;
        o.clock = &clock;
        o.connectTo = {home.mapping("192.168.1.20:7480"), away.mapping("100.64.0.7:7480")};
        session = std::make_shared<platform::HttpSession>(o);
    }
    std::shared_ptr<kit::HubRoutes> routes() {
        using namespace kit;
        HubRoutes::Sources s;
        s.found = []() -> asio::awaitable<std::vector<FoundHub>> { co_return std::vector<FoundHub>{}; };
        s.configured = [] { return std::vector<platform::Url>{*platform::Url::parse(homeAddr), *platform::Url::parse(awayAddr)}; };
        s.guesses = [] { return std::vector<platform::Url>{}; };
        HelloProbe probe = [this](platform::Url u) -> asio::awaitable<ProbeResult> {
            if (u.text() == homeAddr && !homeHello) co_return ProbeResult{ProbeResult::No{}};
            if (answers[u.text()]) co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}};
            co_return ProbeResult{ProbeResult::No{}};
        };
        return HubRoutes::make(key, s, signals, store, clock, probe);
    }
    kit::HubClient client(bool withRoutes, bool lookOnly = false) {
        return kit::HubClient(*platform::Url::parse(homeAddr), key, session, lookOnly, withRoutes ? routes() : nullptr,
                              clock, signals);
    }
    template <class T>
    T run(asio::awaitable<T> work) { return runOnLoop(loop, std::move(work)); }
    // Runs `work` until `ready`, then moves the clock `by` and runs it to its end.
    template <class T>
    T runMovingClock(asio::awaitable<T> work, const std::function<bool()>& ready, platform::Duration by) {
        return test::runMovingClock(loop, clock, std::move(work), ready, by);
    }
};

}  // namespace velto::test
