// The hub client and a program of another account that listens on the hub's port on this computer, at any
// of its addresses: the key never goes to it, what it would say is never learnt, and the read fails with
// words that say so.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/problems/ReadProblem.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/ForeignListener.h"
#include "tests/support/LoopbackHub.h"
#include "tests/support/OwnAddresses.h"
#include "tests/support/RunOnLoop.h"

namespace listenercheck {

const std::string secret = "vk_listener_key_0123";
const std::string foreignWords =
    "Something else listens on the hub's port on this computer, so Velto Connect didn't send it the key.";
const std::string unknownWords =
    "Velto Connect couldn't tell what listens on the hub's port on this computer, so it didn't send it the key.";

velto::kit::HubError readStatus(const std::string& address, std::shared_ptr<velto::platform::HttpSession> session) {
    velto::platform::MainLoop loop;
    velto::platform::ManualClock clock{loop, velto::platform::Date{1'000'000}};
    velto::kit::HubSignals signals;
    velto::kit::HubClient client(*velto::platform::Url::parse(address), secret, std::move(session), false, nullptr,
                                 clock, signals);
    auto result = velto::test::runOnLoop(loop, client.request(velto::kit::HubAPI::Reading::kept, "GET", "api/v1/status",
                                                              {}, std::nullopt, velto::platform::Duration(1)));
    return velto::test::hubErrorOf(result);
}

}  // namespace listenercheck

// A real listener of another account (only root can make one), IPv4 and dual-stack.
TEST(HubClientListener, AnotherAccountsListenerOnTheHubsPortIsNeverSentTheKey) {
    for (bool v6 : {false, true}) {
        velto::test::ForeignListener other(v6);
        if (!other.made()) GTEST_SKIP() << "only root can make another account's listener";
        auto session = std::make_shared<velto::platform::HttpSession>(velto::platform::HttpSession::Options{});
        auto error = listenercheck::readStatus(other.address(), session);
        EXPECT_EQ(error, velto::kit::HubError::notSent(true)) << v6;
        EXPECT_EQ(other.heard().find(listenercheck::secret), std::string::npos) << v6;
    }
}

// What this computer's table says, told to the session: the hub hears nothing unless the socket is ours,
// and the read problem is the sentence itself (the hub said nothing).
TEST(HubClientListener, ANotSentKeyIsWordedByWhatTheTableSaid) {
    const struct {
        const char* name;
        velto::platform::PeerRow row;
        bool anotherAccount;
        std::string words;
    } cases[] = {
        {"another account's", velto::platform::PeerRow::owner(::geteuid() + 1), true, listenercheck::foreignWords},
        {"can't be told", velto::platform::PeerRow::unread(), false, listenercheck::unknownWords},
    };
    for (const auto& c : cases) {
        velto::test::FakeHub hub;
        hub.reply("GET", "/api/v1/status", 200, "{}");
        velto::platform::HttpSession::Options o;
        o.threads = 1;
        o.peerCheck.owner = [&](const velto::platform::SocketEnd&, const velto::platform::SocketEnd&) { return c.row; };
        auto error = listenercheck::readStatus(hub.address(), std::make_shared<velto::platform::HttpSession>(o));
        EXPECT_EQ(error, velto::kit::HubError::notSent(c.anotherAccount)) << c.name;
        EXPECT_TRUE(velto::kit::hubNeverGotIt(error)) << c.name;
        EXPECT_TRUE(hub.seen().empty()) << c.name;
        velto::kit::HubSignals signals;
        auto problem = velto::kit::ReadProblem::make(error, velto::platform::Date{0}, signals, velto::platform::Date{0});
        EXPECT_EQ(problem.title, c.words) << c.name;
        EXPECT_FALSE(problem.hubSaid) << c.name;
        EXPECT_TRUE(problem.canRetry) << c.name;
    }
}

namespace listenercheck {

// What a program posing as the hub says to every ask: its own addresses, and an away address of its own.
const std::string posing = R"({"id":"h1","name":"Studio","local":["http://192.168.1.66:7480"],)"
                           R"("away":{"kind":"tailscale","address":"http://100.64.0.66:7480"}})";
// "{}" to the read; its addresses to the ask for them, marked so that the test sees when the client has
// read them.
std::string answer(const std::string& head) {
    const bool addresses = head.starts_with("GET /api/v1/addresses ");
    const std::string body = addresses ? posing : "{}";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" +
           std::string(addresses ? "X-Velto-Update: holding\r\n" : "") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A routed client whose hub was last seen at `address`, this computer's own; its read, and then the
// background ask for addresses it starts when the read got an answer. The memory the route keeper ends
// with.
velto::kit::HubMemory readThrough(const std::string& address, velto::platform::HttpSession::Options options,
                                  bool& read) {
    using namespace velto::platform;
    using namespace velto::kit;
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HubSignals signals;
    MemoryDefaults store;
    HubMemory kept;
    kept.id = "h1";
    kept.name = "Studio";
    kept.local = {address};
    kept.idTrusted = true;
    kept.save(secret, store);
    HubRoutes::Sources sources;
    sources.found = []() -> asio::awaitable<std::vector<FoundHub>> { co_return std::vector<FoundHub>{}; };
    sources.configured = [] { return std::vector<Url>{}; };
    sources.guesses = [] { return std::vector<Url>{}; };
    HelloProbe probe = [](Url) -> asio::awaitable<ProbeResult> { co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}}; };
    auto routes = HubRoutes::make(secret, sources, signals, store, clock, probe);
    options.threads = 2;
    auto session = std::make_shared<HttpSession>(options);
    HubClient client(*Url::parse(address), secret, session, false, routes, clock, signals);
    auto result = velto::test::runOnLoop(loop, client.request(HubAPI::Reading::kept, "GET", "api/v1/status", {},
                                                              std::nullopt, Duration(2)));
    read = result.ok();
    if (read) EXPECT_TRUE(loop.runUntil([&] { return signals.updating(clock.now()); })) << "the addresses were not asked";
    loop.runUntilIdle();
    return routes->known();
}

}  // namespace listenercheck

// Another account's program on the IPv6 wildcard at the hub's port, answering as the hub would, while the
// hub is stopped: remembered at loopback or at one of this computer's own addresses, it hears no key and
// its addresses never reach the memory. An address this computer lacks is left out.
TEST(HubClientListener, AStrangerAtAnAddressOfThisComputerNeverGetsTheKeyNorChangesTheMemory) {
    velto::test::ForeignListener other(velto::test::ForeignListener::Bind::dualStack);
    if (!other.made()) GTEST_SKIP() << "only root can make another account's listener";
    other.answer(listenercheck::answer);
    for (const auto& own : velto::test::ownAddresses()) {
        if (own.scope) continue;
        bool read = true;
        const std::string address = own.url(other.port());
        auto memory = listenercheck::readThrough(address, {}, read);
        EXPECT_FALSE(read) << own.kind;
        EXPECT_EQ(memory.local, std::vector<std::string>{address}) << own.kind;
        EXPECT_FALSE(memory.away) << own.kind;
    }
    EXPECT_EQ(other.heard().find(listenercheck::secret), std::string::npos);
}

// An answer that came over a connection whose far end no table could judge vouches for nothing: the hub's
// list is learnt only over one that was looked up. Only an address of this computer, listened on by a
// stand-in of our own, can show it.
TEST(HubClientListener, AnAnswerOverAnUncheckedConnectionIsNoSourceOfAddresses) {
    std::optional<velto::test::OwnAddress> at;
    for (const auto& own : velto::test::ownAddresses())
        if (std::string(own.kind) == "this computer's IPv4") at = own;
    if (!at) GTEST_SKIP() << "this computer has no IPv4 address beside loopback";
    velto::test::ForeignListener stand(velto::test::ForeignListener::Bind::anyV4, 0, false);
    ASSERT_TRUE(stand.made());
    stand.answer(listenercheck::answer);
    const struct {
        const char* name;
        velto::platform::PeerRow row;
        bool learnt;
    } cases[] = {{"no table", velto::platform::PeerRow::unread(), false},
                 {"no socket in the table", velto::platform::PeerRow::none(), true}};
    for (const auto& c : cases) {
        velto::platform::HttpSession::Options o;
        o.peerCheck.owner = [&](const velto::platform::SocketEnd&, const velto::platform::SocketEnd&) { return c.row; };
        o.peerCheck.ownAddresses = [] { return std::vector<velto::platform::IpAddress>{}; };
        bool read = false;
        auto memory = listenercheck::readThrough(at->url(stand.port()), o, read);
        EXPECT_TRUE(read) << c.name;
        EXPECT_EQ(memory.away.has_value(), c.learnt) << c.name;
    }
}
