#pragma once
// Stand-in for the platform's network path monitor: reports this device's network path on its own
// thread whenever it changes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::kit {

struct NetworkPath {
    struct Interface {
        std::string name;
        std::string type;  // "wifi", "wiredEthernet", "cellular", "loopback", "other"
    };
    bool satisfied = false;
    std::vector<Interface> interfaces;  // usable ones, the preferred first
    bool expensive = false;
    bool constrained = false;
    std::vector<std::string> gateways;
};

class NetworkPathMonitor {
public:
    using Handler = std::function<void(const NetworkPath&)>;
    virtual ~NetworkPathMonitor() = default;
    // Reports the current path at once, then every change, on the monitor's own thread.
    virtual void start(Handler handler) = 0;

    // This machine's monitor: reads the interfaces and the routing table every 2 s on a thread named
    // "velto.network" and reports when the path differs from the last report.
    static std::unique_ptr<NetworkPathMonitor> system();
};

}  // namespace velto::kit
