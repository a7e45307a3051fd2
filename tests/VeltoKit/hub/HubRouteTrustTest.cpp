// Whom the route keeper believes about the hub's addresses and its id: the hub installed here or configured,
// and a hub announced on the local network by an impostor, under the hub's public id or one of its own,
// all answering the client's keyed asks.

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
#include "tests/fakes/SilentPort.h"

using namespace velto::kit;
using namespace velto::platform;
using velto::test::FakeHub;

namespace routetrust {

const std::string key = "vk_secret_key_12345678";
const std::string impostorAddr = "http://192.168.1.66:7480";
const std::string homeAddr = "http://192.168.1.20:7480";

// Each reply to "addresses" also says "holding", so the test sees when the client has read it.
const std::vector<std::pair<std::string, std::string>> marked{{"X-Velto-Update", "holding"}};

// Starts a keyed read of the hub's status; `ok` says how it ended.
Task readStatus(MainLoop& loop, HubClient client, std::optional<bool>& ok) {
    auto body = [](HubClient c, std::optional<bool>& out) -> asio::awaitable<void> {
        auto r = co_await c.request(HubAPI::Reading::kept, "GET", "api/v1/status", {}, std::nullopt, std::nullopt);
        out = r.ok();
    };
    return spawn(loop, body(std::move(client), ok));
}

// What one process holds: its loop and clock, its own session and route keeper.
struct Process {
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HubSignals signals;
    std::shared_ptr<HttpSession> session;
    std::shared_ptr<HubRoutes> routes;
};

// One process's view: its own route keeper over the memory that `store` carries from run to run.
struct OneProcess : Process {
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
        auto task = readStatus(loop, client, ok);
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

// An impostor announced under an id of its own ("x9"); the real hub's id is "h1".
namespace idtrust {

using namespace routetrust;

// How the real hub is reached in one run: not at all, as the hub installed here, at its configured home
// address, or at that address as it is announced, with nothing configured or installed.
enum class Real { absent, installed, configured, announced };

// One process: its own route keeper over the memory that `store` carries from run to run. The impostor
// is announced under the id "x9" unless told otherwise; the real hub, whose id is "h1", is announced too
// when it runs at its home address.
struct OneRun : Process {
    std::string installedAt;

    OneRun(MemoryDefaults& store, const FakeHub& real, const FakeHub& impostor, Real how, bool impostorAnnounced = true)
        : installedAt(how == Real::installed ? real.address() : "http://127.0.0.1:" + std::to_string(velto::test::closedPort())) {
        HttpSession::Options o;
        o.threads = 4;
        o.clock = &clock;
        o.connectTo = {impostor.mapping("192.168.1.66:7480"), real.mapping("192.168.1.20:7480")};
        session = std::make_shared<HttpSession>(o);
        HubRoutes::Sources s;
        s.found = [how, impostorAnnounced]() -> asio::awaitable<std::vector<FoundHub>> {
            std::vector<FoundHub> out;
            if (impostorAnnounced) out.push_back(FoundHub{"x9", "Studio", *Url::parse(impostorAddr)});
            if (how == Real::configured || how == Real::announced)
                out.push_back(FoundHub{"h1", "Studio", *Url::parse(homeAddr)});
            co_return out;
        };
        s.configured = [how] {
            return how == Real::configured ? std::vector<Url>{*Url::parse(homeAddr)} : std::vector<Url>{};
        };
        // The installed hub's guess is always tried; where it isn't installed nobody listens there.
        std::string here = installedAt;
        s.guesses = [here] { return std::vector<Url>{*Url::parse(here)}; };
        HelloProbe probe = [here, how](Url u) -> asio::awaitable<ProbeResult> {
            if (u.text() == impostorAddr) co_return ProbeResult{ProbeResult::Hub{std::string("x9"), HubAbout{}}};
            bool atHome = how == Real::configured || how == Real::announced;
            bool up = (u.text() == here && how == Real::installed) || (u.text() == homeAddr && atHome);
            if (!up) co_return ProbeResult{ProbeResult::No{}};
            co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}};
        };
        routes = HubRoutes::make(key, s, signals, store, clock, probe);
    }

    // One keyed read, and the background ask for addresses that it may start, which ends with the run.
    bool read() {
        HubClient client(*Url::parse(installedAt), key, session, false, routes, clock, signals);
        std::optional<bool> ok;
        auto task = readStatus(loop, client, ok);
        EXPECT_TRUE(loop.runUntil([&] { return ok.has_value(); }));
        bool ended = false;
        auto waiting = spawn(loop, [](HubClient c, bool& out) -> asio::awaitable<void> {
            co_await c.addressAsksEnded();
            out = true;
        }(client, ended));
        EXPECT_TRUE(loop.runUntil([&] { return ended; }));
        return ok.value_or(false);
    }
};

void serve(FakeHub& hub, const std::string& id) {
    hub.reply("GET", "/api/v1/status", 200, "{}");
    hub.reply("GET", "/api/v1/addresses", 200, R"({"id":")" + id + R"(","name":"Studio","local":[]})");
}

}  // namespace idtrust

// Runs one after another over one memory, each with the real hub reached in its own way (or not), and
// whom each sends the key to. An announced winner is used and its id kept as one that came from an
// announcement: later runs refuse another announced id, while the hub installed here or configured with
// another id replaces it. An older build kept an id from an announcement without saying so.
TEST(HubIdTrust, AnImpostorThatWonAFirstUseByItsOwnIdGivesWayToTheRealHubInstalledOrConfigured) {
    using idtrust::Real;
    enum class Gets { real, impostor, nobody };
    struct Run {
        Real real;
        bool impostorAnnounced;
        Gets gets;
        // The memory's id afterwards, and whether it came over a route trusted before it.
        std::string id;
        bool idTrusted;
    };
    struct Case {
        const char* name;
        bool olderBuildsMemory;
        std::vector<Run> runs;
    };
    const Run impostorFirst{Real::absent, true, Gets::impostor, "x9", false};
    const Run installed{Real::installed, true, Gets::real, "h1", true};
    const Run configured{Real::configured, true, Gets::real, "h1", true};
    const Run realAnnounced{Real::announced, false, Gets::real, "h1", false};
    const std::vector<Case> cases{
        {"installed", false, {impostorFirst, installed, installed}},
        {"configured", false, {impostorFirst, configured, configured}},
        {"installed, after an older build", true, {installed, installed}},
        {"configured, after an older build", true, {configured, configured}},
        {"the real hub only announced", false, {realAnnounced}},
        {"the real hub only announced, then down with the impostor announced",
         false,
         {realAnnounced, {Real::absent, true, Gets::nobody, "h1", false}}},
        {"the real hub only announced, then both announced",
         false,
         {realAnnounced, {Real::announced, true, Gets::real, "h1", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHub real, impostor;
        idtrust::serve(real, "h1");
        idtrust::serve(impostor, "x9");
        MemoryDefaults store;
        if (c.olderBuildsMemory) store.set(HubMemory::storageKey(key), R"({"id":"x9","local":[]})");
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            const Run& r = c.runs[i];
            real.clearSeen();
            impostor.clearSeen();
            idtrust::OneRun run(store, real, impostor, r.real, r.impostorAnnounced);
            EXPECT_EQ(run.read(), r.gets != Gets::nobody);
            if (r.gets == Gets::impostor)
                EXPECT_GE(keyed(impostor).size(), 1u) << "the first use is the impostor's, as the protocol leaves it";
            else
                EXPECT_EQ(keyed(impostor).size(), 0u);
            EXPECT_EQ(real.seen("/api/v1/status").size(), r.gets == Gets::real ? 1u : 0u);
            // The ask for addresses that the read started has ended with the run.
            EXPECT_EQ(real.seen("/api/v1/addresses").size(), r.gets == Gets::real ? 1u : 0u);
            EXPECT_EQ(impostor.seen("/api/v1/addresses").size(), r.gets == Gets::impostor ? 1u : 0u);
            EXPECT_EQ(run.routes->known().id, std::optional<std::string>(r.id));
            auto kept = HubMemory::load(key, store);
            EXPECT_EQ(kept.id, std::optional<std::string>(r.id));
            EXPECT_EQ(kept.idTrusted, r.idTrusted);
        }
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
    ASSERT_EQ(HubMemory::load(key, store).id, std::optional<std::string>("h1"));

    // Now the configured address answers as "x9".
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HubSignals signals;
    HubRoutes::Sources s;
    s.found = []() -> asio::awaitable<std::vector<FoundHub>> { co_return std::vector<FoundHub>{}; };
    s.configured = [] { return std::vector<Url>{*Url::parse(homeAddr)}; };
    s.guesses = [] { return std::vector<Url>{}; };
    HelloProbe probe = [](Url) -> asio::awaitable<ProbeResult> {
        co_return ProbeResult{ProbeResult::Hub{std::string("x9"), HubAbout{}}};
    };
    auto routes = HubRoutes::make(key, s, signals, store, clock, probe);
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

}  // namespace routetrust
