// Where the route keeper learns the hub's id: an impostor announced on the network under an id of its
// own wins a first use (nothing configured, remembered or installed answers), and later runs with the
// real hub installed here or configured.

#include <gtest/gtest.h>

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

namespace idtrust {

const std::string key = "vk_secret_key_12345678";
const std::string impostorAddr = "http://192.168.1.66:7480";
const std::string configuredAddr = "http://192.168.1.20:7480";

// How the real hub is reached in one run.
enum class Real { absent, installed, configured };

// One process: its own route keeper over the memory that `store` carries from run to run. The impostor
// is announced under the id "x9"; the real hub, whose id is "h1", is announced too once it runs.
struct OneRun {
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HubSignals signals;
    std::shared_ptr<HttpSession> session;
    std::shared_ptr<HubRoutes> routes;
    std::string installedAt;

    OneRun(MemoryDefaults& store, const FakeHub& real, const FakeHub& impostor, Real how) : installedAt(real.address()) {
        HttpSession::Options o;
        o.threads = 4;
        o.clock = &clock;
        o.connectTo = {impostor.mapping("192.168.1.66:7480"), real.mapping("192.168.1.20:7480")};
        session = std::make_shared<HttpSession>(o);
        HubRoutes::Sources s;
        s.found = [how]() -> asio::awaitable<std::vector<FoundHub>> {
            std::vector<FoundHub> out{FoundHub{"x9", "Studio", *Url::parse(impostorAddr)}};
            if (how == Real::configured) out.push_back(FoundHub{"h1", "Studio", *Url::parse(configuredAddr)});
            co_return out;
        };
        s.configured = [how] {
            return how == Real::configured ? std::vector<Url>{*Url::parse(configuredAddr)} : std::vector<Url>{};
        };
        // The installed hub's guess is always tried; it answers only when the hub is installed and runs.
        std::string here = installedAt;
        s.guesses = [here] { return std::vector<Url>{*Url::parse(here)}; };
        HelloProbe probe = [here, how](Url u) -> asio::awaitable<ProbeResult> {
            if (u.text() == impostorAddr) co_return ProbeResult{ProbeResult::Hub{std::string("x9"), HubAbout{}}};
            bool up = (u.text() == here && how == Real::installed) || (u.text() == configuredAddr && how == Real::configured);
            if (!up) co_return ProbeResult{ProbeResult::No{}};
            co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}};
        };
        routes = HubRoutes::make(key, s, signals, store, clock, probe);
    }

    // One keyed read, and the background ask for addresses that it may start.
    bool read() {
        HubClient client(*Url::parse(installedAt), key, session, false, routes, clock, signals);
        std::optional<bool> ok;
        auto body = [](HubClient c, std::optional<bool>& out) -> asio::awaitable<void> {
            auto r = co_await c.request(HubAPI::Reading::kept, "GET", "api/v1/status", {}, std::nullopt, std::nullopt);
            out = r.ok();
        };
        auto task = spawn(loop, body(client, ok));
        EXPECT_TRUE(loop.runUntil([&] { return ok.has_value(); }));
        loop.runUntilIdle();
        return ok.value_or(false);
    }
};

std::size_t keyed(const FakeHub& hub) {
    std::size_t n = 0;
    for (auto& s : hub.seen())
        if (s.header("Authorization") == "Bearer " + key) ++n;
    return n;
}

void serve(FakeHub& hub, const std::string& id) {
    hub.reply("GET", "/api/v1/status", 200, "{}");
    hub.reply("GET", "/api/v1/addresses", 200, R"({"id":")" + id + R"(","name":"Studio","local":[]})");
}

}  // namespace idtrust

// What the first use leaves behind: the memory of this build, or the id that an older build remembered
// from the announcement (which says nothing of where the id came from).
TEST(HubIdTrust, AnImpostorThatWonAFirstUseByItsOwnIdGivesWayToTheRealHubInstalledOrConfigured) {
    struct Case {
        const char* name;
        idtrust::Real later;
        bool olderBuildsMemory;
    };
    const std::vector<Case> cases{
        {"installed", idtrust::Real::installed, false},
        {"configured", idtrust::Real::configured, false},
        {"installed, after an older build", idtrust::Real::installed, true},
        {"configured, after an older build", idtrust::Real::configured, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHub real, impostor;
        idtrust::serve(real, "h1");
        idtrust::serve(impostor, "x9");
        MemoryDefaults store;
        if (c.olderBuildsMemory) {
            store.set(HubMemory::storageKey(idtrust::key), R"({"id":"x9","local":[]})");
        } else {
            idtrust::OneRun first(store, real, impostor, idtrust::Real::absent);
            EXPECT_TRUE(first.read());
            EXPECT_GE(idtrust::keyed(impostor), 1u) << "the first use is the impostor's, as the protocol leaves it";
            EXPECT_EQ(idtrust::keyed(real), 0u);
        }
        impostor.clearSeen();

        idtrust::OneRun later(store, real, impostor, c.later);
        EXPECT_TRUE(later.read());
        EXPECT_EQ(idtrust::keyed(impostor), 0u);
        EXPECT_EQ(real.seen("/api/v1/status").size(), 1u);
        EXPECT_EQ(later.routes->known().id, std::optional<std::string>("h1"));
        EXPECT_EQ(HubMemory::load(idtrust::key, store).id, std::optional<std::string>("h1"));

        // And it stays so: the next run, with the impostor still announced, goes to the real hub too.
        idtrust::OneRun next(store, real, impostor, c.later);
        EXPECT_TRUE(next.read());
        EXPECT_EQ(idtrust::keyed(impostor), 0u);
        EXPECT_EQ(real.seen("/api/v1/status").size(), 2u);
    }
}

// An id learnt over a trusted route is the hub's: a configured address answering with another id doesn't
// take it over (whatever is sent there when nothing else answers).
TEST(HubIdTrust, AnIdLearntOverATrustedRouteIsKept) {
    FakeHub real, other;
    idtrust::serve(real, "h1");
    idtrust::serve(other, "x9");
    MemoryDefaults store;
    idtrust::OneRun first(store, real, other, idtrust::Real::installed);
    EXPECT_TRUE(first.read());
    ASSERT_EQ(HubMemory::load(idtrust::key, store).id, std::optional<std::string>("h1"));

    // Now the configured address answers as "x9".
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HubSignals signals;
    HubRoutes::Sources s;
    s.found = []() -> asio::awaitable<std::vector<FoundHub>> { co_return std::vector<FoundHub>{}; };
    s.configured = [] { return std::vector<Url>{*Url::parse(idtrust::configuredAddr)}; };
    s.guesses = [] { return std::vector<Url>{}; };
    HelloProbe probe = [](Url) -> asio::awaitable<ProbeResult> {
        co_return ProbeResult{ProbeResult::Hub{std::string("x9"), HubAbout{}}};
    };
    auto routes = HubRoutes::make(idtrust::key, s, signals, store, clock, probe);
    std::optional<Url> chose;
    auto body = [](std::shared_ptr<HubRoutes> r, std::optional<Url>& out) -> asio::awaitable<void> { out = co_await r->resolve(); };
    auto task = spawn(loop, body(routes, chose));
    ASSERT_TRUE(loop.runUntil([&] { return chose.has_value(); }));
    EXPECT_EQ(routes->known().id, std::optional<std::string>("h1"));
    EXPECT_TRUE(routes->known().idTrusted);
    EXPECT_EQ(signals.place(), std::nullopt) << "the race found no hub";
}

TEST(HubIdTrust, TheMemorySaysWhetherItsIdCameOverATrustedRoute) {
    HubMemory m;
    m.id = "h1";
    EXPECT_EQ(m.write().dump(), R"({"id":"h1","local":[]})");
    m.idTrusted = true;
    EXPECT_EQ(m.write().dump(), R"({"id":"h1","idTrusted":true,"local":[]})");
    MemoryDefaults store;
    m.save("vk_key", store);
    EXPECT_EQ(HubMemory::load("vk_key", store), m);
    // A value that doesn't read is that key's alone: the rest of the memory stays.
    store.set(HubMemory::storageKey("vk_key"), std::string(R"({"id":"h1","idTrusted":"yes","local":[]})"));
    auto read = HubMemory::load("vk_key", store);
    EXPECT_EQ(read.id, std::optional<std::string>("h1"));
    EXPECT_FALSE(read.idTrusted);
}
