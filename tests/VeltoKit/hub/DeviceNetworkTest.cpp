/*
 * Plays network paths into a DeviceNetwork and counts the callbacks they cause. The fake monitor's
 * start puts the network's handler into a variable of the test, which then calls it as the
 * platform would. Every played path is followed by a drain of the loop, so that posted work is
 * done before a count is read.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "VeltoKit/hub/DeviceNetwork.h"

using namespace velto::kit;

namespace {

// Hands the test the handler so it can play path updates.
struct FakeMonitor final : NetworkPathMonitor {
    Handler* slot;
    explicit FakeMonitor(Handler* s) : slot(s) {}
    void start(Handler h) override { *slot = std::move(h); }
};

// An offline path lists no interface but still has the default gateway.
NetworkPath path(bool up, std::string iface = "wlan0", std::vector<std::string> gateways = {"192.168.1.1"}) {
    NetworkPath p;
    p.satisfied = up;
    if (up) p.interfaces.push_back({iface, "wifi"});
    p.gateways = std::move(gateways);
    return p;
}

}  // namespace

TEST(DeviceNetwork, OnlineAndRouteChanges) {
    velto::platform::MainLoop loop;
    HubSignals signals;
    NetworkPathMonitor::Handler handler;
    int made = 0;
    auto net = std::make_shared<DeviceNetwork>(loop, [&] {
        ++made;
        return std::make_unique<FakeMonitor>(&handler);
    }, signals);
    std::vector<bool> changes;
    int routeChanges = 0, observed = 0;
    net->onPath = [&](bool b) { changes.push_back(b); };
    net->onRouteChange = [&] { ++routeChanges; };
    net->onChange([&] { ++observed; });
    net->start();
    net->start();
    // The second start makes no second monitor.
    EXPECT_EQ(made, 1);

    auto play = [&](const NetworkPath& p) {
        handler(p);
        loop.runUntilIdle();
    };
    play(path(true));
    EXPECT_EQ(signals.deviceOnline(), true);
    play(path(true));
    EXPECT_EQ(routeChanges, 0);
    play(path(true, "eth0"));
    EXPECT_EQ(routeChanges, 1);
    play(path(true, "eth0", {"10.0.0.1"}));
    EXPECT_EQ(routeChanges, 2);
    play(path(false));
    EXPECT_EQ(signals.deviceOnline(), false);
    // The last online path was on eth0, yet coming back on wlan0 with an offline path in between
    // leaves the count at two.
    play(path(true, "wlan0"));
    EXPECT_EQ(routeChanges, 2);
    EXPECT_EQ(changes, (std::vector<bool>{true, true, true, true, false, true}));
    EXPECT_EQ(observed, 3);  // none→true, true→false, false→true
    EXPECT_EQ(net->online(), true);
}
