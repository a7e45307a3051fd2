// The hub client and a program of another account that listens on the hub's port on this computer: the
// key never goes to it, and the read fails with words that say so.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/problems/ReadProblem.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/ForeignListener.h"
#include "tests/support/LoopbackHub.h"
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
        EXPECT_EQ(error, velto::kit::HubError::server(listenercheck::foreignWords)) << v6;
        EXPECT_EQ(other.heard().find(listenercheck::secret), std::string::npos) << v6;
    }
}

// What this computer's table says, told to the session: the hub hears nothing unless the socket is ours,
// and the read problem is the sentence itself (the hub said nothing).
TEST(HubClientListener, ANotSentKeyIsWordedByWhatTheTableSaid) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> owner;
        std::string words;
    } cases[] = {
        {"another account's", ::geteuid() + 1, listenercheck::foreignWords},
        {"can't be told", std::nullopt, listenercheck::unknownWords},
    };
    for (const auto& c : cases) {
        velto::test::FakeHub hub;
        hub.reply("GET", "/api/v1/status", 200, "{}");
        velto::platform::HttpSession::Options o;
        o.threads = 1;
        o.peerOwner = [&](const velto::platform::SocketEnd&, const velto::platform::SocketEnd&) { return c.owner; };
        auto error = listenercheck::readStatus(hub.address(), std::make_shared<velto::platform::HttpSession>(o));
        EXPECT_EQ(error, velto::kit::HubError::server(c.words)) << c.name;
        EXPECT_TRUE(hub.seen().empty()) << c.name;
        velto::kit::HubSignals signals;
        auto problem = velto::kit::ReadProblem::make(error, velto::platform::Date{0}, signals, velto::platform::Date{0});
        EXPECT_EQ(problem.title, c.words) << c.name;
        EXPECT_FALSE(problem.hubSaid) << c.name;
        EXPECT_TRUE(problem.canRetry) << c.name;
    }
}
