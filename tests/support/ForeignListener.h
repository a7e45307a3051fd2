#pragma once
// A loopback listener that the kernel's socket table names as another account's (nobody's), for tests of
// who may be sent a key. Only root can make one: the socket takes its owner from the file-system user id
// of the thread that makes it, which is changed for that one call. It never accepts on its own: what a
// client sent waits in its queue for `heard()`.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace velto::test {

class ForeignListener {
public:
    static constexpr uid_t owner = 65534;

    // `v6`: a dual-stack listener on [::], which takes IPv4 connections as IPv6-mapped ones.
    explicit ForeignListener(bool v6 = false) {
        if (::geteuid() != 0) return;
        ::setfsuid(owner);
        fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::setfsuid(0);
        if (fd_ < 0) return;
        int off = 0;
        if (v6) ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_storage address{};
        socklen_t length;
        if (v6) {
            auto& a = reinterpret_cast<sockaddr_in6&>(address);
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_any;
            length = sizeof a;
        } else {
            auto& a = reinterpret_cast<sockaddr_in&>(address);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof a;
        }
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                         : reinterpret_cast<sockaddr_in&>(address).sin_port);
    }
    ~ForeignListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // False when this account can't make one (it isn't root).
    bool made() const { return fd_ >= 0; }
    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Every byte that clients have sent so far, over the connections waiting in the queue.
    std::string heard() const {
        std::string out;
        for (;;) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0) break;
            char buffer[4096];
            for (ssize_t n; (n = ::recv(c, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) out.append(buffer, n);
            ::close(c);
        }
        return out;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace velto::test
