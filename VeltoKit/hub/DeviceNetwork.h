#pragma once
// Watches this device's network path and tells the main loop whether the device is online and when its
// route changed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/hub/NetworkPathMonitor.h"

namespace velto::kit {

class DeviceNetwork : public platform::Model {
public:
    struct RouteMark {
        std::optional<std::string> interface;
        std::string type;
        bool expensive = false;
        bool constrained = false;
        std::vector<std::string> gateways;
        bool operator==(const RouteMark&) const = default;
    };
    using MonitorFactory = std::function<std::unique_ptr<NetworkPathMonitor>()>;

    // The process's watcher, on the given main loop, with this machine's monitor.
    static std::shared_ptr<DeviceNetwork> shared(platform::MainLoop& loop);

    DeviceNetwork(platform::MainLoop& loop, MonitorFactory makeMonitor, HubSignals& signals = HubSignals::shared());

    // Starts watching; a second call does nothing. On the main loop.
    void start();

    // Main loop only. The observers are told only when `online` takes a new value; `onPath` hears every
    // path the monitor reports.
    std::optional<bool> online() const { return online_; }
    std::function<void(bool)> onPath;
    std::function<void()> onRouteChange;

    static std::optional<RouteMark> markOf(const NetworkPath& path);

private:
    void update(bool online, std::optional<RouteMark> mark);

    platform::MainLoop& loop_;
    MonitorFactory makeMonitor_;
    HubSignals& signals_;
    std::optional<bool> online_;
    std::unique_ptr<NetworkPathMonitor> monitor_;
    std::optional<RouteMark> lastRoute_;
    platform::WeakPtrFactory<DeviceNetwork> weak_{this};
};

}  // namespace velto::kit
