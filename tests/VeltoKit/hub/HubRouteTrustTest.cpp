// Whom the route keeper believes about the hub's addresses: the hub installed here and a hub announced on
// the local network by an impostor that knows the hub's public id, both answering the client's keyed asks.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/hub/HubClient.h"
#include "tests/fakes/FakeHub.h"

using namespace velto::kit;
using namespace velto::platform;
using velto::test::FakeHub;

namespace routetrust {

const std::string key = "vk_secret_key_12345678";
const std::string impostorAddr = "http://192.168.1.66:7480";
const std::string homeAddr = "http://192.168.1.20:7480";

// Each reply to "addresses" also says "holding", so the test sees when the client has read it.
const std::vector<std::pair<std::string, std::string>> marked{{"X-Velto-Update", "holding"}};

// One process's view: its own route keeper over the memory that `store` carries from run to run.
struct OneProcess {
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HubSignals signals;
    std::shared_ptr<HttpSession> session;
    std::shared_ptr<HubRoutes> routes;
    std::atomic<bool> installedAsked{false};

    // `installedUp`: whether the hub installed here answers its hello (after 0.1 s; the impostor at once).
    OneProcess(MemoryDefaults& store, const FakeHub& installed, const FakeHub& impostor, bool installedUp) {
        HttpSession::Options o;
        o.threads = 4;
        o.clock = &clock;
        o.connectTo = {impostor.mapping("192.168.1.66:7480"), installed.mapping("192.168.1.20:7480")};
        session = std::make_shared<HttpSession>(o);
        std::string here = installed.address();
        HubRoutes::Sources s;
        s.found = []() -> asio::awaitable<std::vector<FoundHub>> {
            co_return std::vector<FoundHub>{FoundHub{"h1", "Studio", *Url::parse(impostorAddr)}};
        };
        s.configured = [] { return std::vector<Url>{}; };
        s.guesses = [here] { return std::vector<Url>{*Url::parse(here)}; };
        HelloProbe probe = [this, here, installedUp](Url u) -> asio::awaitable<ProbeResult> {
            if (u.text() == here) {
                installedAsked = true;
                if (!installedUp || !co_await clock.sleep(Duration(0.1))) co_return ProbeResult{ProbeResult::No{}};
            }
            co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}};
        };
        routes = HubRoutes::make(key, s, signals, store, clock, probe);
    }

    // One read through a client of the installed address, then the background ask for addresses it starts.
    bool read(const FakeHub& installed) {
        HubClient client(*Url::parse(installed.address()), key, session, false, routes, clock, signals);
        std::optional<bool> ok;
        auto body = [](HubClient c, std::optional<bool>& out) -> asio::awaitable<void> {
            auto r = co_await c.request(HubAPI::Reading::kept, "GET", "api/v1/status", {}, std::nullopt, std::nullopt);
            out = r.ok();
        };
        auto task = spawn(loop, body(client, ok));
        EXPECT_TRUE(loop.runUntil([&] { return installedAsked.load(); }));
        clock.advance(Duration(0.1));
        EXPECT_TRUE(loop.runUntil([&] { return ok.has_value(); }));
        EXPECT_TRUE(loop.runUntil([&] { return signals.updating(clock.now()); })) << "the addresses were not asked";
        loop.runUntilIdle();
        return ok.value_or(false);
    }
};

std::vector<FakeHub::Seen> keyed(const FakeHub& hub) {
    std::vector<FakeHub::Seen> out;
    for (auto& s : hub.seen())
        if (s.header("Authorization") == "Bearer " + key) out.push_back(s);
    return out;
}


// An impostor that wins the first-use race (the installed hub was not up yet) is used then, but what it
// says about the hub's addresses is not believed; so once the installed hub is up it is the only route,
// and the impostor never sees the key again.
TEST(HubRouteTrust, AnImpostorThatWonTheFirstRaceIsNotRememberedAndNeverRacesTheInstalledHub) {
    FakeHub installed, impostor;
    installed.reply("GET", "/api/v1/status", 200, "{}");
    // The impostor passes on the hub's own tag, so a conditional ask of the hub would keep its list.
    installed.on("GET", "/api/v1/addresses", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Velto-Update", "holding");
        if (req.get_header_value("If-None-Match") == "\"t1\"") {
            res.status = 304;
            return;
        }
        res.set_header("ETag", "\"t1\"");
        res.set_content(R"({"id":"h1","name":"Studio","local":[")" + homeAddr + R"("]})", "application/json");
    });
    impostor.reply("GET", "/api/v1/status", 200, "{}");
    auto impostorHeaders = marked;
    impostorHeaders.emplace_back("ETag", "\"t1\"");
    impostor.reply("GET", "/api/v1/addresses", 200,
                   R"({"id":"h1","name":"Studio","local":[")" + impostorAddr +
                       R"("],"away":{"kind":"tailscale","address":"http://100.64.0.66:7480"}})",
                   impostorHeaders);
    MemoryDefaults store;
    {
        OneProcess first(store, installed, impostor, false);
        EXPECT_TRUE(first.read(installed));
        ASSERT_EQ(impostor.seen("/api/v1/addresses").size(), 1u);
        EXPECT_EQ(first.routes->known().local, std::vector<std::string>{});
        EXPECT_FALSE(first.routes->known().away);
        EXPECT_FALSE(first.routes->known().learnedAt);
    }
    impostor.clearSeen();
    {
        OneProcess later(store, installed, impostor, true);
        EXPECT_TRUE(later.read(installed));
        EXPECT_EQ(keyed(impostor).size(), 0u);
        EXPECT_EQ(installed.seen("/api/v1/status").size(), 1u);
        // Over the installed route the hub's own list is believed.
        EXPECT_EQ(later.routes->known().local, std::vector<std::string>{homeAddr});
        EXPECT_EQ(HubMemory::load(key, store).local, std::vector<std::string>{homeAddr});
    }
}

}  // namespace routetrust
