// Who holds the far end of a connection, read from texts of the kernel's socket tables, from files of them,
// and asked of this computer's kernel; whether credentials may go there; and a session that refuses to send
// them to a socket of this computer that isn't this user's, at any of its addresses.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/net/HttpSession.h"
#include "Platform/net/PeerOwner.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/ForeignListener.h"
#include "tests/support/OwnAddresses.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::platform;
using velto::test::FakeHub;
using velto::test::ForeignListener;
using velto::test::OwnAddress;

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

Address addressOf(const OwnAddress& own, int port) {
    auto out = addressOf(own.ip, port);
    if (own.scope) reinterpret_cast<sockaddr_in6&>(out.any).sin6_scope_id = own.scope;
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
        PeerRow row;
    } cases[] = {
        {"IPv4, the hub's accepted socket (not our own client's row)", end("127.0.0.1", 52864), end("127.0.0.1", 7480), PeerRow::owner(501)},
        {"IPv4 to a 0.0.0.0 listener of another user", end("127.0.0.1", 52870), end("127.0.0.1", 7481), PeerRow::owner(1001)},
        {"a connection still in the queue of another user's listener", end("127.0.0.1", 52871), end("127.0.0.1", 7482), PeerRow::owner(1002)},
        {"IPv4 taken by another user's dual-stack [::] listener", end("127.0.0.1", 52864), end("127.0.0.1", 47611), PeerRow::owner(65534)},
        {"IPv4 written IPv6-mapped", end("::ffff:127.0.0.1", 52864), end("::ffff:127.0.0.1", 47611), PeerRow::owner(65534)},
        {"IPv6 loopback", end("::1", 40000), end("::1", 7480), PeerRow::owner(501)},
        {"a closed connection's wait holds no owner", end("127.0.0.1", 52872), end("127.0.0.1", 7483), PeerRow::noOwner()},
        {"another client port", end("127.0.0.1", 52999), end("127.0.0.1", 7480), PeerRow::none()},
        {"no such connection", end("127.0.0.1", 52864), end("127.0.0.1", 9999), PeerRow::none()},
    };
    // The same texts as files, read line by line.
    auto folder = std::filesystem::temp_directory_path() / ("peer-owner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<std::string> files{(folder / "tcp6").string(), (folder / "tcp").string()};
    std::ofstream(files[0]) << tcp6;
    std::ofstream(files[1]) << tcp;
    for (const auto& c : cases) {
        EXPECT_EQ(peerOwnerIn(tables, c.mine, c.far), c.row) << c.name;
        EXPECT_EQ(peerOwnerInFiles(files, c.mine, c.far), c.row) << c.name << ", from the files";
    }
    EXPECT_EQ(peerOwnerIn({}, end("127.0.0.1", 52864), end("127.0.0.1", 7480)), PeerRow::unread()) << "no table";
    const std::vector<std::string> missing{(folder / "none").string()};
    EXPECT_EQ(peerOwnerInFiles(missing, end("127.0.0.1", 52864), end("127.0.0.1", 7480)), PeerRow::unread());
    const std::vector<std::string_view> broken{"garbage\n   1: 0100007F:1D38 0100007F:CE80 01 x x x notanumber\n"};
    EXPECT_EQ(peerOwnerIn(broken, end("127.0.0.1", 52864), end("127.0.0.1", 7480)), PeerRow::noOwner());
    std::filesystem::remove_all(folder);
}

// What the check makes of the tables' answer, this computer's addresses and our own user id: a listener of
// another account on the wildcard, or on one family beside our own hub on the other, is refused at
// loopback, at this computer's IPv4 and IPv6 addresses and at a link-local one alike.
TEST(PeerOwner, CredentialsGoOnlyToThisUsersSocketAtAnyAddressOfThisComputer) {
    constexpr std::uint32_t me = 501, stranger = 65534, port = 7480;
    const std::vector<IpAddress> own{end("192.168.1.20", 0).address, end("fd00::2", 0).address,
                                     end("fe80::1", 0).address};
    // Our hub on the IPv4 wildcard; another account's listener on the IPv6 wildcard, which alone takes
    // IPv6 connections, and on every family at port 7490.
    std::map<std::pair<std::string, std::uint32_t>, PeerRow> table{
        {{"127.0.0.1", port}, PeerRow::owner(me)},          {{"192.168.1.20", port}, PeerRow::owner(me)},
        {{"::1", port}, PeerRow::owner(stranger)},           {{"fd00::2", port}, PeerRow::owner(stranger)},
        {{"fe80::1", port}, PeerRow::owner(stranger)},       {{"127.0.0.1", 7490}, PeerRow::owner(stranger)},
        {{"192.168.1.20", 7490}, PeerRow::owner(stranger)},  {{"fd00::2", 7490}, PeerRow::owner(stranger)},
        {{"fe80::1", 7490}, PeerRow::owner(stranger)},       {{"192.168.1.20", 7491}, PeerRow::noOwner()},
        {{"192.168.1.30", 7491}, PeerRow::noOwner()},
    };
    const struct {
        const char* name;
        const char* ip;
        std::uint32_t port;
        bool tablesRead;
        PeerVerdict verdict;
    } cases[] = {
        {"our hub at loopback", "127.0.0.1", port, true, PeerVerdict::ours},
        {"our hub at this computer's IPv4", "192.168.1.20", port, true, PeerVerdict::ours},
        {"the other family's side of the hub's port, IPv6 loopback", "::1", port, true, PeerVerdict::foreign},
        {"the other family's side, this computer's IPv6", "fd00::2", port, true, PeerVerdict::foreign},
        {"the other family's side, link-local", "fe80::1", port, true, PeerVerdict::foreign},
        {"the wildcard while the hub is stopped, loopback", "127.0.0.1", 7490, true, PeerVerdict::foreign},
        {"the wildcard, this computer's IPv4", "192.168.1.20", 7490, true, PeerVerdict::foreign},
        {"the wildcard, this computer's IPv6", "fd00::2", 7490, true, PeerVerdict::foreign},
        {"the wildcard, link-local", "fe80::1", 7490, true, PeerVerdict::foreign},
        {"a closed connection's wait here", "192.168.1.20", 7491, true, PeerVerdict::unknown},
        {"a wait elsewhere is still a socket here", "192.168.1.30", 7491, true, PeerVerdict::unknown},
        {"no socket at loopback", "127.0.0.1", 9999, true, PeerVerdict::unknown},
        {"no socket at this computer's address", "fd00::2", 9999, true, PeerVerdict::unknown},
        {"the wildcard address itself", "0.0.0.0", 9999, true, PeerVerdict::unknown},
        {"no socket: another computer", "192.168.1.30", port, true, PeerVerdict::elsewhere},
        {"no tables, loopback", "127.0.0.1", port, false, PeerVerdict::unknown},
        {"no tables, this computer's IPv4", "192.168.1.20", port, false, PeerVerdict::unknown},
        {"no tables, link-local", "fe80::1", port, false, PeerVerdict::unknown},
        {"no tables, another computer", "192.168.1.30", port, false, PeerVerdict::unchecked},
    };
    for (const auto& c : cases) {
        PeerCheck check;
        check.uid = me;
        check.overflowUid = stranger;
        check.ownAddresses = [&] { return own; };
        SocketEnd asked;
        check.owner = [&](const SocketEnd&, const SocketEnd& far) {
            asked = far;
            if (!c.tablesRead) return PeerRow::unread();
            for (const auto& [at, row] : table)
                if (end(at.first, static_cast<int>(at.second)) == far) return row;
            return PeerRow::none();
        };
        auto far = end(c.ip, static_cast<int>(c.port));
        EXPECT_EQ(judgePeer(check, end(c.ip, 52864), far), c.verdict) << c.name;
        EXPECT_EQ(asked, far) << c.name << ": every address is looked up";
    }
}

// Where our own user id reads as the overflow id (a user namespace that maps none), every unmapped
// account's socket reads as ours, so no owner can be told.
TEST(PeerOwner, AsTheOverflowIdNoOwnerCanBeTold) {
    const struct {
        const char* name;
        std::uint32_t me, row;
        PeerVerdict verdict;
    } cases[] = {
        {"we are the overflow id", 65534, 65534, PeerVerdict::unknown},
        {"the overflow id is another account's", 501, 65534, PeerVerdict::foreign},
        {"a mapped id of ours", 501, 501, PeerVerdict::ours},
    };
    for (const auto& c : cases) {
        PeerCheck check;
        check.uid = c.me;
        check.overflowUid = 65534;
        check.ownAddresses = [] { return std::vector<IpAddress>{}; };
        check.owner = [&](const SocketEnd&, const SocketEnd&) { return PeerRow::owner(c.row); };
        EXPECT_EQ(judgePeer(check, end("127.0.0.1", 52864), end("127.0.0.1", 7480)), c.verdict) << c.name;
    }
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
    for (const char* ip : {"0.0.0.0", "::", "::ffff:0.0.0.0"}) EXPECT_TRUE(end(ip, 7480).unspecified()) << ip;
    for (const char* ip : {"127.0.0.1", "::1", "0.0.0.1"}) EXPECT_FALSE(end(ip, 7480).unspecified()) << ip;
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
        auto mineEnd = *SocketEnd::of(&mine.any, mine.size);
        EXPECT_EQ(peerOwnerHere(mineEnd, farEnd), PeerRow::owner(::geteuid())) << c.name;
        EXPECT_EQ(peerOwnerAsked(mineEnd, farEnd), PeerRow::owner(::geteuid())) << c.name << ", asked of the kernel";
        const std::vector<std::string> files{"/proc/net/tcp6", "/proc/net/tcp"};
        EXPECT_EQ(peerOwnerInFiles(files, mineEnd, farEnd), PeerRow::owner(::geteuid())) << c.name << ", read";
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
        PeerRow row;
        bool credentials;
        std::optional<TransportCode> failure;
    } cases[] = {
        {"ours", PeerRow::owner(::geteuid()), true, std::nullopt},
        {"another user's", PeerRow::owner(::geteuid() + 1), true, TransportCode::foreignListener},
        {"can't be told", PeerRow::unread(), true, TransportCode::listenerUnknown},
        {"no socket in the table, at loopback", PeerRow::none(), true, TransportCode::listenerUnknown},
        {"another user's, and no credentials", PeerRow::owner(::geteuid() + 1), false, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeHub hub;
        hub.reply("GET", "/api/v1/status", 200, "{}");
        HttpSession::Options o;
        o.threads = 1;
        int asked = 0;
        std::optional<SocketEnd> far;
        o.peerCheck.owner = [&](const SocketEnd&, const SocketEnd& f) {
            ++asked;
            far = f;
            return c.row;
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
            EXPECT_FALSE(reply.value().response.peerUnchecked) << c.name;
        }
        EXPECT_EQ(asked, c.credentials ? 1 : 0) << c.name;
        if (far) EXPECT_EQ(*far, end("127.0.0.1", hub.port())) << c.name;
    }
}

// Real listeners of another account (made only as root) at this computer's own addresses: on the IPv6
// wildcard taking both families, and on the IPv6 side alone beside our own on the IPv4 wildcard at the same
// port. The kernel names the socket that took each connection; a keyed request reaches only our own.
// An address this computer lacks is left out.
TEST(PeerOwner, AnotherAccountsRealListenerGetsNothingAtAnyAddressOfThisComputer) {
    for (bool besideOurs : {false, true}) {
        ForeignListener other(besideOurs ? ForeignListener::Bind::v6Only : ForeignListener::Bind::dualStack);
        if (!other.made()) GTEST_SKIP() << "only root can make another account's listener";
        std::optional<ForeignListener> ours;
        if (besideOurs) {
            ours.emplace(ForeignListener::Bind::anyV4, other.port(), false);
            ASSERT_TRUE(ours->made());
            ours->answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        }
        for (const auto& own : velto::test::ownAddresses()) {
            const std::string name = std::string(own.kind) + (besideOurs ? ", beside our own" : ", on the wildcard");
            const bool toOurs = besideOurs && !own.v6();
            auto to = addressOf(own, other.port());
            int client = ::socket(to.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(client, to.raw(), to.size) != 0) {
                ::close(client);
                ADD_FAILURE() << name << ": can't connect";
                continue;
            }
            Address mine, far;
            mine.size = far.size = sizeof(sockaddr_storage);
            ::getsockname(client, mine.raw(), &mine.size);
            ::getpeername(client, far.raw(), &far.size);
            auto mineEnd = *SocketEnd::of(&mine.any, mine.size), farEnd = *SocketEnd::of(&far.any, far.size);
            const auto owner = toOurs ? ::geteuid() : ForeignListener::owner;
            EXPECT_EQ(peerOwnerAsked(mineEnd, farEnd), PeerRow::owner(owner)) << name;
            const std::vector<std::string> files{"/proc/net/tcp6", "/proc/net/tcp"};
            EXPECT_EQ(peerOwnerInFiles(files, mineEnd, farEnd), PeerRow::owner(owner)) << name << ", read";
            EXPECT_EQ(judgePeer({}, mineEnd, farEnd), toOurs ? PeerVerdict::ours : PeerVerdict::foreign) << name;
            ::close(client);
            if (own.scope) continue;  // no address of the kit's names a link-local interface
            HttpSession session(HttpSession::Options{});
            auto reply = sent(session, keyed(own.url(other.port())));
            if (toOurs) {
                EXPECT_TRUE(reply) << name;
            } else {
                ASSERT_FALSE(reply) << name;
                EXPECT_EQ(reply.error().code, TransportCode::foreignListener) << name;
            }
        }
        EXPECT_EQ(other.heard().find("vk_secret_key_12345678"), std::string::npos) << besideOurs;
        if (ours) EXPECT_NE(ours->heard().find("vk_secret_key_12345678"), std::string::npos) << "our own heard it";
    }
}

// No table could be read and the interfaces don't name the address: another computer, as far as can be
// told, so the request goes, marked as vouching for nothing. Only an address of this computer, listened on
// here by a stand-in of our own, can show it.
TEST(PeerOwner, AKeySentWithoutATableIsMarkedUnchecked) {
    std::optional<OwnAddress> away;
    for (const auto& own : velto::test::ownAddresses())
        if (!own.scope && std::string(own.kind) == "this computer's IPv4") away = own;
    if (!away) GTEST_SKIP() << "this computer has no IPv4 address beside loopback";
    ForeignListener stand(ForeignListener::Bind::anyV4, 0, false);
    ASSERT_TRUE(stand.made());
    stand.answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    const struct {
        const char* name;
        PeerRow row;
        bool unchecked;
    } cases[] = {{"no table", PeerRow::unread(), true}, {"no socket in the table", PeerRow::none(), false}};
    for (const auto& c : cases) {
        HttpSession::Options o;
        o.peerCheck.owner = [&](const SocketEnd&, const SocketEnd&) { return c.row; };
        o.peerCheck.ownAddresses = [] { return std::vector<IpAddress>{}; };
        HttpSession session(o);
        auto reply = sent(session, keyed(away->url(stand.port())));
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply.value().response.peerUnchecked, c.unchecked) << c.name;
    }
}
