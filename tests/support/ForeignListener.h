#pragma once
// A listener that the kernel's socket table names as another account's (nobody's), for tests of who may
// be sent a key. Only root can make one: the socket takes its owner from the file-system user id of the
// thread that makes it, which is changed for that one call. It never accepts on its own: what a client
// sent waits in its queue for `heard()`, unless `answer` serves every connection with one reply.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace velto::test {

class ForeignListener {
public:
    static constexpr uid_t owner = 65534;

    // Where it listens: 127.0.0.1; the IPv6 wildcard taking IPv4 too (as IPv6-mapped connections); the
    // IPv6 wildcard alone; the IPv4 wildcard.
    enum class Bind { loopback, dualStack, v6Only, anyV4 };

    // `v6`: a dual-stack listener on [::].
    explicit ForeignListener(bool v6 = false) : ForeignListener(v6 ? Bind::dualStack : Bind::loopback) {}

    // `port` 0 takes a free one. With `foreign` false the listener is this user's own: a stand-in hub at
    // any address of this computer.
    explicit ForeignListener(Bind bind, int port = 0, bool foreign = true) {
        if (foreign && ::geteuid() != 0) return;
        foreign_ = foreign;
        const bool v6 = bind == Bind::dualStack || bind == Bind::v6Only;
        if (foreign) ::setfsuid(owner);
        fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (foreign) ::setfsuid(0);
        if (fd_ < 0) return;
        int only = bind == Bind::v6Only ? 1 : 0, on = 1;
        if (v6) ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_storage address{};
        socklen_t length;
        if (v6) {
            auto& a = reinterpret_cast<sockaddr_in6&>(address);
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_any;
            a.sin6_port = htons(static_cast<std::uint16_t>(port));
            length = sizeof a;
        } else {
            auto& a = reinterpret_cast<sockaddr_in&>(address);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(bind == Bind::anyV4 ? INADDR_ANY : INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(port));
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
        stop_ = true;
        if (server_.joinable()) server_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // False when this account can't make one (it isn't root), or the port was taken.
    bool made() const { return fd_ >= 0; }
    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // From now on every connection is read up to the end of its head and sent `reply`, as a program that
    // poses as the hub would; or the reply that `replyTo` gives for the head.
    void answer(std::string reply) {
        answer([reply](const std::string&) { return reply; });
    }
    void answer(std::function<std::string(const std::string& head)> replyTo) {
        replyTo_ = std::move(replyTo);
        server_ = std::thread([this] {
            // An accepted socket is owned by whoever accepts it: this thread alone takes the account's id.
            if (foreign_) ::setfsuid(owner);
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                timeval limit{2, 0};
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                std::string got;
                char buffer[4096];
                for (ssize_t n; got.find("\r\n\r\n") == std::string::npos && (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;)
                    got.append(buffer, static_cast<std::size_t>(n));
                {
                    std::lock_guard g(lock_);
                    served_ += got;
                }
                const std::string reply = replyTo_(got);
                [[maybe_unused]] auto sent = ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }

    // Every byte that clients have sent so far, over the connections served or waiting in the queue.
    std::string heard() const {
        std::string out;
        {
            std::lock_guard g(lock_);
            out = served_;
        }
        if (server_.joinable()) return out;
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
    bool foreign_ = true;
    std::function<std::string(const std::string&)> replyTo_;
    std::thread server_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::string served_;
};

}  // namespace velto::test
