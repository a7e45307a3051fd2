/*
 * Watches the computer's network path by polling. A thread reads the default routes and running
 * interfaces about every two seconds, compares the result with the last one reported, and calls
 * the handler on that same thread when they differ. The first reading is always reported, as there
 * is nothing to compare it with. Destruction stops the thread and waits for it.
 */
#include "VeltoKit/hub/NetworkPathMonitor.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::kit {
namespace {

// Leaves out `expensive` because it follows from the first interface's type, which is compared
// here. Interfaces are compared in order, so a change of which comes first counts as a new path.
bool samePath(const NetworkPath& a, const NetworkPath& b) {
    if (a.satisfied != b.satisfied || a.gateways != b.gateways || a.interfaces.size() != b.interfaces.size()) return false;
    for (std::size_t i = 0; i < a.interfaces.size(); ++i)
        if (a.interfaces[i].name != b.interfaces[i].name || a.interfaces[i].type != b.interfaces[i].type) return false;
    return true;
}

// The wireless directory is checked first, so a Wi-Fi card is recognised whatever its name starts
// with.
std::string typeOf(const std::string& name) {
    if (std::filesystem::exists("/sys/class/net/" + name + "/wireless")) return "wifi";
    if (name.starts_with("ww") || name.starts_with("rmnet")) return "cellular";
    if (name.starts_with("en") || name.starts_with("eth")) return "wiredEthernet";
    return "other";
}

NetworkPath readPath() {
    NetworkPath path;
    // Default routes: interface and gateway, from the kernel's routing table.
    std::ifstream routes("/proc/net/route");
    std::string line;
    // The first line of the table holds column titles, not a route.
    std::getline(routes, line);
    std::vector<std::string> routed;
    while (std::getline(routes, line)) {
        std::istringstream in(line);
        std::string iface, dest, gateway;
        in >> iface >> dest >> gateway;
        // An all-zero destination marks a default route; others say nothing about the way out.
        if (dest != "00000000") continue;
        unsigned long g = std::stoul(gateway, nullptr, 16);
        char text[32];
        // The lowest byte comes first: 0101A8C0 gives 192.168.1.1.
        std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", g & 255, (g >> 8) & 255, (g >> 16) & 255, (g >> 24) & 255);
        path.gateways.emplace_back(text);
        if (std::find(routed.begin(), routed.end(), iface) == routed.end()) routed.push_back(iface);
    }
    // Sorted so that a mere reordering of the routing table doesn't look like a change.
    std::sort(path.gateways.begin(), path.gateways.end());
    // Interfaces that are up and not loopback, those with a default route first.
    std::vector<std::string> up;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (auto* a = list; a; a = a->ifa_next) {
            if (!a->ifa_name || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING) || (a->ifa_flags & IFF_LOOPBACK))
                continue;
            if (!a->ifa_addr) continue;
            std::string n = a->ifa_name;
            // getifaddrs gives an entry per address, so an interface with both IPv4 and IPv6 turns
            // up more than once.
            if (std::find(up.begin(), up.end(), n) == up.end()) up.push_back(n);
        }
        freeifaddrs(list);
    }
    std::stable_partition(up.begin(), up.end(),
                          [&](const std::string& n) { return std::find(routed.begin(), routed.end(), n) != routed.end(); });
    for (const auto& n : up) path.interfaces.push_back({n, typeOf(n)});
    path.satisfied = !routed.empty() || !up.empty();
    // Judged by the first interface alone, which has a default route if any listed one does.
    path.expensive = !path.interfaces.empty() && path.interfaces.front().type == "cellular";
    return path;
}

class PollingMonitor final : public NetworkPathMonitor {
public:
    ~PollingMonitor() override {
        {
            platform::MutexLock g(lock_);
            // Set under the lock so the thread can't miss it between checking `stop_` and starting
            // to wait.
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void start(Handler handler) override {
        thread_ = std::thread([this, handler = std::move(handler)] {
            pthread_setname_np(pthread_self(), "velto.network");
            std::optional<NetworkPath> last;
            platform::MutexLock g(lock_);
            while (!stop_) {
                // Reading and the handler run unlocked, so the destructor can set `stop_`
                // meanwhile; its join still waits for a handler under way.
                g.unlock();
                auto now = readPath();
                if (!last || !samePath(*last, now)) {
                    last = now;
                    handler(now);
                }
                g.lock();
                g.waitFor(wake_, std::chrono::seconds(2), [this]() REQUIRES(lock_) { return stop_; });
            }
        });
    }

private:
    platform::Mutex lock_;
    std::condition_variable wake_;
    bool stop_ GUARDED_BY(lock_) = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::system() { return std::make_unique<PollingMonitor>(); }

}  // namespace velto::kit
