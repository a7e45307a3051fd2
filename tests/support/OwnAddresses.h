#pragma once
// This computer's own addresses for tests that listen on them themselves: loopback of both families, and
// the first IPv4, IPv6 and IPv6 link-local address of its interfaces, where it has them (nothing else is
// ever dialled).

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>
#include <vector>

namespace velto::test {

struct OwnAddress {
    const char* kind;
    std::string ip;
    unsigned scope = 0;  // a link-local address's interface
    bool v6() const { return ip.find(':') != std::string::npos; }
    // An address as the kit writes it; none for a link-local one, which needs its interface.
    std::string url(int port) const {
        return (v6() ? "http://[" + ip + "]:" : "http://" + ip + ":") + std::to_string(port);
    }
};

inline std::vector<OwnAddress> ownAddresses() {
    std::vector<OwnAddress> out{{"loopback", "127.0.0.1"}, {"IPv6 loopback", "::1"}};
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    bool v4 = false, v6 = false, link = false;
    for (auto* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET && !v4) {
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
            out.push_back({"this computer's IPv4", text});
            v4 = true;
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            auto* six = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
            ::inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
            bool local = IN6_IS_ADDR_LINKLOCAL(&six->sin6_addr);
            if (local && !link) {
                out.push_back({"this computer's link-local", text, six->sin6_scope_id});
                link = true;
            } else if (!local && !v6) {
                out.push_back({"this computer's IPv6", text});
                v6 = true;
            }
        }
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace velto::test
