/*
 * Carries each path report from the monitor to the main loop. The callback passes the online state
 * to HubSignals at once and posts the rest, so online_ and lastRoute_ change only in update.
 */
#include "VeltoKit/hub/DeviceNetwork.h"

#include <algorithm>
#include <utility>

namespace velto::kit {

std::shared_ptr<DeviceNetwork> DeviceNetwork::shared(platform::MainLoop& loop) {
    static std::shared_ptr<DeviceNetwork> one =
        std::make_shared<DeviceNetwork>(loop, [] { return NetworkPathMonitor::system(); });
    return one;
}

DeviceNetwork::DeviceNetwork(platform::MainLoop& loop, MonitorFactory makeMonitor, HubSignals& signals)
    : loop_(loop), makeMonitor_(std::move(makeMonitor)), signals_(signals) {}

std::optional<DeviceNetwork::RouteMark> DeviceNetwork::markOf(const NetworkPath& path) {
    if (!path.satisfied) return std::nullopt;
    RouteMark mark;
    if (!path.interfaces.empty()) {
        mark.interface = path.interfaces.front().name;
        mark.type = path.interfaces.front().type;
    } else {
        mark.type = "none";
    }
    mark.expensive = path.expensive;
    mark.constrained = path.constrained;
    mark.gateways = path.gateways;
    // Sorted so that the same gateways reported in another order don't count as a new route.
    std::sort(mark.gateways.begin(), mark.gateways.end());
    return mark;
}

void DeviceNetwork::start() {
    if (monitor_) return;
    monitor_ = makeMonitor_();
    // The callback can outlive this object, so it holds a weak pointer and looks at it only on the
    // main loop.
    platform::WeakPtr<DeviceNetwork> weak = weak_.weak();
    HubSignals* signals = &signals_;
    platform::MainLoop* loop = &loop_;
    monitor_->start([weak, signals, loop](const NetworkPath& path) {
        bool online = path.satisfied;
        auto mark = markOf(path);
        signals->setOnline(online);
        loop->post([weak, online, mark] {
            if (auto* self = weak.get()) self->update(online, mark);
        });
    });
}

void DeviceNetwork::update(bool online, std::optional<RouteMark> mark) {
    auto previous = std::exchange(lastRoute_, mark);
    assign(online_, online);
    if (onPath) onPath(online);
    // Both marks must exist: going from one network to offline and then to another reports no
    // route change, since the offline step stored an empty mark.
    if (onRouteChange && previous && mark && *previous != *mark) onRouteChange();
}

}  // namespace velto::kit
