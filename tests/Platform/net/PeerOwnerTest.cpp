// Who holds the far end of a loopback connection, read from texts of the kernel's socket tables and from
// this computer's own; and a session that refuses to send credentials to a socket that isn't this user's.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/net/HttpSession.h"
#include "Platform/net/PeerOwner.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/ForeignListener.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::platform;
using velto::test::FakeHub;
using velto::test::ForeignListener;

namespace {

struct Address {
    sockaddr_storage any{};
    socklen_t size = 0;
    int family() const { return any.ss_family; }
    sockaddr* raw() { return reinterpret_cast<sockaddr*>(&any); }
};

Address addressOf(const std::string& ip, int port) {
    Address out;
    if (ip.find(':') == std::string::npos) {
        auto& a = reinterpret_cast<sockaddr_in&>(out.any);
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        out.size = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in6&>(out.any);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, ip.c_str(), &a.sin6_addr);
        out.size = sizeof a;
    }
    return out;
}

SocketEnd end(const std::string& ip, int port) {
    auto a = addressOf(ip, port);
    return *SocketEnd::of(&a.any, a.size);
}

// As the kernel prints them on this machine (its byte order is the fixture's): a hub of uid 501 on
// 127.0.0.1:7480 with our client at :52864 connected to it (both rows), a listener of uid 1001 on
// 0.0.0.0:7481 whose accepted socket took our :52870, one still in the queue of uid 1002's listener on
// :7482, and a closed connection's wait on :7483, which the kernel prints with uid 0.
constexpr std::string_view tcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1D38 00000000:0000 0A 00000000:00000000 00:00000000 00000000   501        0 1001 1 0 100 0 0 10 0\n"
    "   1: 0100007F:1D38 0100007F:CE80 01 00000000:00000000 00:00000000 00000000   501        0 1002 1 0 20 0 0 10 -1\n"
    "   2: 0100007F:CE80 0100007F:1D38 01 00000000:00000000 00:00000000 00000000     0        0 1003 2 0 20 0 0 10 -1\n"
    "   3: 00000000:1D39 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 1004 1 0 100 0 0 10 0\n"
    "   4: 0100007F:1D39 0100007F:CE86 01 00000000:00000000 00:00000000 00000000  1001        0 1005 1 0 20 0 0 10 -1\n"
    "   5: 0100007F:1D3A 0100007F:CE87 03 00000000:00000000 00:00000000 00000000  1002        0 0 1 0 20 0 0 10 -1\n"
    "   6: 0100007F:1D3B 0100007F:CE88 06 00000000:00000000 03:00001770 00000000     0        0 0 3 0\n";
// A dual-stack listener of uid 65534 on [::]:47611 that took our IPv4 client at :52864, as IPv6-mapped
// addresses; and an IPv6 hub of uid 501 on [::1]:7480 with our client at :40000.
constexpr std::string_view tcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:B9FB 00000000000000000000000000000000:0000 0A 00000000:00000001 00:00000000 00000000 65534        0 144534 2 0 100 0 0 10 0\n"
    "   1: 0000000000000000FFFF00000100007F:B9FB 0000000000000000FFFF00000100007F:CE80 01 00000000:00000000 00:00000000 00000000 65534        0 0 1 0 20 0 0 10 -1\n"
    "   2: 00000000000000000000000001000000:1D38 00000000000000000000000001000000:9C40 01 00000000:00000000 00:00000000 00000000   501        0 2002 1 0 20 0 0 10 -1\n";

}  // namespace

TEST(PeerOwner, TheSocketThatTookTheConnectionNamesItsOwner) {
    const std::vector<std::string_view> tables{tcp6, tcp};
    const struct {
        const char* name;
        SocketEnd mine, far;
        std::optional<std::uint32_t> owner;
    } cases[] = {
        {"IPv4, the hub's accepted socket (not our own client's row)", end("127.0.0.1", 52864), end("127.0.0.1", 7480), 501},
        {"IPv4 to a 0.0.0.0 listener of another user", end("127.0.0.1", 52870), end("127.0.0.1", 7481), 1001},
        {"a connection still in the queue of another user's listener", end("127.0.0.1", 52871), end("127.0.0.1", 7482), 1002},
        {"IPv4 taken by another user's dual-stack [::] listener", end("127.0.0.1", 52864), end("127.0.0.1", 47611), 65534},
        {"IPv4 written IPv6-mapped", end("::ffff:127.0.0.1", 52864), end("::ffff:127.0.0.1", 47611), 65534},
        {"IPv6 loopback", end("::1", 40000), end("::1", 7480), 501},
        {"a closed connection's wait holds no socket", end("127.0.0.1", 52872), end("127.0.0.1", 7483), std::nullopt},
        {"another client port", end("127.0.0.1", 52999), end("127.0.0.1", 7480), std::nullopt},
        {"no such connection", end("127.0.0.1", 52864), end("127.0.0.1", 9999), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(peerOwnerIn(tables, c.mine, c.far), c.owner) << c.name;
    EXPECT_EQ(peerOwnerIn({}, end("127.0.0.1", 52864), end("127.0.0.1", 7480)), std::nullopt) << "no table";
    const std::vector<std::string_view> broken{"garbage\n   1: 0100007F:1D38 0100007F:CE80 01 x x x notanumber\n"};
    EXPECT_EQ(peerOwnerIn(broken, end("127.0.0.1", 52864), end("127.0.0.1", 7480)), std::nullopt);
}

TEST(PeerOwner, OnlyThisComputersOwnAddressesAreLoopback) {
    const struct {
        const char* ip;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true}, {"127.8.9.10", true},     {"::1", true},           {"::ffff:127.0.0.1", true},
        {"192.168.1.20", false}, {"10.0.0.1", false},  {"100.64.0.1", false},   {"::ffff:192.168.1.20", false},
        {"::2", false},      {"fe80::1", false},       {"0.0.0.0", false},      {"::", false},
    };
    for (const auto& c : cases) EXPECT_EQ(end(c.ip, 7480).loopback(), c.loopback) << c.ip;
}

// One real listener of our own, on each kind of loopback socket: this computer's table names us.
TEST(PeerOwner, OurOwnRealListenerIsOurs) {
    const struct {
        const char* name;
        const char* bind;
        const char* dial;
    } cases[] = {
        {"IPv4", "127.0.0.1", "127.0.0.1"},
        {"IPv4 to a dual-stack listener", "::", "127.0.0.1"},
        {"IPv6", "::1", "::1"},
    };
    for (const auto& c : cases) {
        auto at = addressOf(c.bind, 0);
        int listener = ::socket(at.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        int off = 0;
        if (at.family() == AF_INET6) ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        if (::bind(listener, at.raw(), at.size) != 0) {
            ::close(listener);
            ADD_FAILURE() << c.name << ": can't bind";
            continue;
        }
        ::listen(listener, 4);
        ::getsockname(listener, at.raw(), &at.size);
        auto to = addressOf(c.dial, SocketEnd::of(&at.any, at.size)->port);
        int client = ::socket(to.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(client, to.raw(), to.size), 0) << c.name;
        Address mine, far;
        mine.size = far.size = sizeof(sockaddr_storage);
        ::getsockname(client, mine.raw(), &mine.size);
        ::getpeername(client, far.raw(), &far.size);
        auto farEnd = *SocketEnd::of(&far.any, far.size);
        EXPECT_EQ(farEnd, *SocketEnd::of(&to.any, to.size)) << c.name;
        EXPECT_EQ(peerOwnerHere(*SocketEnd::of(&mine.any, mine.size), farEnd), ::geteuid()) << c.name;
        ::close(client);
        ::close(listener);
    }
}

namespace {

HttpRequest keyed(const std::string& base) {
    HttpRequest r;
    r.url = *Url::parse(base + "/api/v1/status");
    r.setHeader("Authorization", "Bearer vk_secret_key_12345678");
    r.timeout = Duration(2);
    return r;
}

Result<HttpReply, TransportError> sent(HttpSession& session, HttpRequest request) {
    MainLoop loop;
    return velto::test::runOnLoop(loop, session.send(std::move(request)));
}

}  // namespace

// What the table says decides whether credentials go out; a request without them, such as a probe of what
// answers, is not asked about.
TEST(PeerOwner, ASessionSendsCredentialsToLoopbackOnlyWhenTheListenerIsThisUsers) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> owner;
        bool credentials;
        std::optional<TransportCode> failure;
    } cases[] = {
        {"ours", ::geteuid(), true, std::nullopt},
        {"another user's", ::geteuid() + 1, true, TransportCode::foreignListener},
        {"can't be told", std::nullopt, true, TransportCode::listenerUnknown},
        {"another user's, and no credentials", ::geteuid() + 1, false, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeHub hub;
        hub.reply("GET", "/api/v1/status", 200, "{}");
        HttpSession::Options o;
        o.threads = 1;
        int asked = 0;
        std::optional<SocketEnd> far;
        o.peerOwner = [&](const SocketEnd&, const SocketEnd& f) {
            ++asked;
            far = f;
            return c.owner;
        };
        HttpSession session(o);
        auto request = keyed(hub.address());
        if (!c.credentials) request.headers.clear();
        auto reply = sent(session, request);
        if (c.failure) {
            ASSERT_FALSE(reply) << c.name;
            EXPECT_EQ(reply.error().code, *c.failure) << c.name;
            EXPECT_TRUE(hub.seen().empty()) << c.name;
        } else {
            ASSERT_TRUE(reply) << c.name;
            EXPECT_EQ(reply.value().response.status, 200) << c.name;
        }
        EXPECT_EQ(asked, c.credentials ? 1 : 0) << c.name;
        if (far) EXPECT_EQ(*far, end("127.0.0.1", hub.port())) << c.name;
    }
}

// A real listener of another account (made only as root): this computer's table refuses it, over IPv4
// and through a dual-stack listener, and nothing reaches it.
TEST(PeerOwner, AnotherAccountsRealListenerGetsNothing) {
    for (bool v6 : {false, true}) {
        ForeignListener other(v6);
        if (!other.made()) GTEST_SKIP() << "only root can make another account's listener";
        HttpSession session(HttpSession::Options{});
        auto reply = sent(session, keyed(other.address()));
        ASSERT_FALSE(reply) << v6;
        EXPECT_EQ(reply.error().code, TransportCode::foreignListener) << v6;
        EXPECT_EQ(other.heard(), "") << v6;
    }
}
