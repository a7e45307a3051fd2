/*
 * Finds which user holds the socket at the far end of a TCP connection, and turns that into a
 * verdict on whether credentials may go over it. judgePeer takes the owner from the caller's check
 * or else from peerOwnerHere, which asks the kernel over netlink first and reads the /proc tables
 * only when that settles nothing. Both routes name the wanted socket from its own side, so the
 * ends are swapped: its local end is `far`, its remote end `mine`. Addresses are held in the
 * 16-byte mapped form, so IPv4 and IPv6 ends compare byte for byte.
 */
#include "Platform/net/PeerOwner.h"

#include <ifaddrs.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>

#include "Platform/foundation/Text.h"

namespace velto::platform {
namespace {

constexpr std::array<std::uint8_t, 12> mappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// The kernel's states that are no whole socket: a closed connection's wait holds no owner (it prints
// uid 0), and a connection not yet accepted is named after its listener only in the tables.
constexpr std::uint8_t timeWait = 6;
constexpr std::uint8_t synReceived = 3;
constexpr std::uint8_t newSynReceived = 12;

// The whole text must be a number: an empty text, a trailing character as in "12x", or a value
// over 32 bits gives none instead of a partial result.
std::optional<std::uint32_t> number(std::string_view digits, int base) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// "0100007F:1CE8" or 32 hex digits and a port: each 32-bit word is printed as the kernel holds it in
// memory, so its bytes are this machine's own order of that word.
std::optional<SocketEnd> readEnd(std::string_view text) {
    // Worked through on a little-endian machine: "0100007F" reads as the word 0x0100007F, whose
    // bytes in memory are 7F 00 00 01, so 127.0.0.1. The port is printed as a plain number, so
    // 1CE8 is 7400 with no swap.
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto address = text.substr(0, colon), portDigits = text.substr(colon + 1);
    if ((address.size() != 8 && address.size() != 32) || portDigits.size() != 4) return std::nullopt;
    auto port = number(portDigits, 16);
    if (!port) return std::nullopt;
    SocketEnd end;
    end.port = static_cast<std::uint16_t>(*port);
    std::size_t words = address.size() / 8;
    // A lone IPv4 word fills bytes 12 to 15, behind the mapped prefix; four IPv6 words fill the
    // array from 0.
    std::size_t at = words == 1 ? 12 : 0;
    if (words == 1) std::copy(mappedPrefix.begin(), mappedPrefix.end(), end.address.begin());
    for (std::size_t i = 0; i < words; ++i) {
        auto word = number(address.substr(i * 8, 8), 16);
        if (!word) return std::nullopt;
        std::memcpy(end.address.data() + at + i * 4, &*word, 4);
    }
    return end;
}

// The row's answer when it is the socket at `far` connected to `mine`.
// "sl local rem st tx:rx tr:when retrnsmt uid ..."; the heading row reads as no row.
std::optional<PeerRow> rowOf(std::string_view line, const SocketEnd& mine, const SocketEnd& far) {
    auto f = splitAtAscii(line, " \t");
    if (f.size() < 8) return std::nullopt;
    auto local = readEnd(f[1]), remote = readEnd(f[2]);
    if (!local || !remote || *local != far || *remote != mine) return std::nullopt;
    auto state = number(f[3], 16);
    // Tested before the uid, since the 0 printed for this state would otherwise read as a socket
    // of root's.
    if (state == timeWait) return PeerRow::noOwner();
    auto uid = number(f[7], 10);
    // The row did match, so a uid that can't be read gives a socket without an owner; returning
    // none would let the search go on as if the row were another connection's.
    return uid ? PeerRow::owner(*uid) : PeerRow::noOwner();
}

// One exact lookup: the socket whose own end is `local` and whose peer is `remote`.
struct Asked {
    // cannot is the default, so each `return {}` in ask means that the kernel gave no usable
    // answer.
    enum class Kind { found, absent, cannot } kind = Kind::cannot;
    std::uint8_t state = 0;
    std::uint32_t uid = 0;
};

void putAddress(__be32* into, const SocketEnd& end, bool v4) {
    if (v4)
        std::memcpy(into, end.address.data() + 12, 4);
    else
        std::memcpy(into, end.address.data(), 16);
}

// Sends one request and reads until the message with its sequence number comes. Absent is answered
// only for the kernel's ENOENT; a failed send or receive, a timeout, another error code or a
// message of the wrong type or size comes out as cannot.
Asked ask(int fd, const SocketEnd& local, const SocketEnd& remote, std::uint32_t sequence) {
    // The IPv4 form is used only when both ends are mapped. Family and address layout must agree,
    // as putAddress writes 4 bytes for one and 16 for the other.
    const bool v4 = local.v4() && remote.v4();
    struct {
        nlmsghdr head;
        inet_diag_req_v2 body;
    } request{};
    request.head.nlmsg_len = sizeof request;
    request.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.head.nlmsg_flags = NLM_F_REQUEST;
    request.head.nlmsg_seq = sequence;
    request.body.sdiag_family = v4 ? AF_INET : AF_INET6;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0u;
    request.body.id.idiag_sport = htons(local.port);
    request.body.id.idiag_dport = htons(remote.port);
    putAddress(request.body.id.idiag_src, local, v4);
    putAddress(request.body.id.idiag_dst, remote, v4);
    request.body.id.idiag_if = local.scope ? local.scope : remote.scope;
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request))
        return {};
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        auto length = static_cast<unsigned>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
            // An answer to an earlier request on the same descriptor is passed over;
            // peerOwnerAsked numbers its two questions 1 and 2 for this.
            if (h->nlmsg_seq != sequence) continue;
            if (h->nlmsg_type == NLMSG_ERROR) {
                if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return {};
                int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
                return {error == ENOENT ? Asked::Kind::absent : Asked::Kind::cannot};
            }
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return {};
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            if (ntohs(found->id.idiag_sport) != local.port || ntohs(found->id.idiag_dport) != remote.port) return {};
            return {Asked::Kind::found, found->idiag_state, found->idiag_uid};
        }
    }
}

struct DiagSocket {
    int fd;
    ~DiagSocket() {
        if (fd >= 0) ::close(fd);
    }
};

// The caller must have checked the family: whatever isn't AF_INET is read as a sockaddr_in6.
IpAddress addressOf(const sockaddr* any) {
    IpAddress out{};
    if (any->sa_family == AF_INET) {
        std::copy(mappedPrefix.begin(), mappedPrefix.end(), out.begin());
        std::memcpy(out.data() + 12, &reinterpret_cast<const sockaddr_in*>(any)->sin_addr, 4);
    } else {
        std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in6*>(any)->sin6_addr, 16);
    }
    return out;
}

}  // namespace

bool SocketEnd::v4() const { return std::equal(mappedPrefix.begin(), mappedPrefix.end(), address.begin()); }

bool SocketEnd::loopback() const {
    if (v4()) return address[12] == 127;
    IpAddress one{};
    one[15] = 1;
    return address == one;
}

bool SocketEnd::unspecified() const {
    if (v4()) return address[12] == 0 && address[13] == 0 && address[14] == 0 && address[15] == 0;
    return address == IpAddress{};
}

std::optional<SocketEnd> SocketEnd::of(const void* sockaddr, std::size_t length) {
    // The bytes are copied into storage aligned for either address family, and the length is
    // compared with the family's own structure before its fields are read.
    sockaddr_storage any{};
    if (length > sizeof any) return std::nullopt;
    std::memcpy(&any, sockaddr, length);
    SocketEnd end;
    if (any.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
        end.address = addressOf(reinterpret_cast<const ::sockaddr*>(&any));
        end.port = ntohs(reinterpret_cast<const sockaddr_in&>(any).sin_port);
        return end;
    }
    if (any.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(any);
        end.address = addressOf(reinterpret_cast<const ::sockaddr*>(&any));
        end.port = ntohs(v6.sin6_port);
        end.scope = v6.sin6_scope_id;
        return end;
    }
    return std::nullopt;
}

// The first matching row decides, in the order of the tables. A last line without a newline is
// read too, as the remaining text is then removed whole.
PeerRow peerOwnerIn(std::span<const std::string_view> tables, const SocketEnd& mine, const SocketEnd& far) {
    if (tables.empty()) return PeerRow::unread();
    for (auto table : tables) {
        while (!table.empty()) {
            auto newline = table.find('\n');
            auto line = table.substr(0, newline);
            table.remove_prefix(newline == std::string_view::npos ? table.size() : newline + 1);
            if (auto row = rowOf(line, mine, far)) return *row;
        }
    }
    return PeerRow::none();
}

PeerRow peerOwnerInFiles(std::span<const std::string> paths, const SocketEnd& mine, const SocketEnd& far) {
    bool read = false;
    std::string line;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        // A file that can't be opened is skipped, as one family's table may be absent; a single
        // opened file is enough for the answer to be missing and not unreadable.
        if (!in) continue;
        read = true;
        while (std::getline(in, line))
            if (auto row = rowOf(line, mine, far)) return *row;
    }
    return read ? PeerRow::none() : PeerRow::unread();
}

std::optional<PeerRow> peerOwnerAsked(const SocketEnd& mine, const SocketEnd& far) {
    DiagSocket netlink{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
    if (netlink.fd < 0) return std::nullopt;
    // The kernel answers while the request is sent; the limit only guards against a kernel that doesn't.
    timeval limit{1, 0};
    ::setsockopt(netlink.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    Asked taken = ask(netlink.fd, far, mine, 1);
    if (taken.kind == Asked::Kind::found) {
        if (taken.state == timeWait) return PeerRow::noOwner();
        if (taken.state == synReceived || taken.state == newSynReceived) return std::nullopt;
        return PeerRow::owner(taken.uid);
    }
    if (taken.kind == Asked::Kind::cannot) return std::nullopt;
    // "No such socket" also answers a kernel without the TCP lookup; it is believed only from a kernel
    // that finds our own end of the same connection.
    Asked own = ask(netlink.fd, mine, far, 2);
    if (own.kind == Asked::Kind::found) return PeerRow::none();
    return std::nullopt;
}

PeerRow peerOwnerHere(const SocketEnd& mine, const SocketEnd& far) {
    if (auto asked = peerOwnerAsked(mine, far)) return *asked;
    static const std::string tables[] = {"/proc/net/tcp6", "/proc/net/tcp"};
    return peerOwnerInFiles(tables, mine, far);
}

std::vector<IpAddress> ownAddressesHere() {
    std::vector<IpAddress> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (auto* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            out.push_back(addressOf(a->ifa_addr));
    ::freeifaddrs(list);
    return out;
}

std::uint32_t overflowUidHere() {
    std::ifstream in("/proc/sys/kernel/overflowuid");
    std::string text;
    if (in && std::getline(in, text))
        if (auto uid = number(trimAscii(text, asciiWhitespace), 10)) return *uid;
    return 65534;
}

PeerVerdict judgePeer(const PeerCheck& check, const SocketEnd& mine, const SocketEnd& far) {
    PeerRow row = check.owner ? check.owner(mine, far) : peerOwnerHere(mine, far);
    if (row.kind == PeerRow::Kind::owned) {
        std::uint32_t uid = check.uid ? *check.uid : ::geteuid();
        // Another uid is foreign whatever the overflow id is. Equal uids are still in doubt when
        // they are the overflow id: 1000 against 1000 with overflow 65534 is ours, 65534 against
        // 65534 is unknown.
        if (row.uid != uid) return PeerVerdict::foreign;
        std::uint32_t overflow = check.overflowUid ? *check.overflowUid : overflowUidHere();
        return uid == overflow ? PeerVerdict::unknown : PeerVerdict::ours;
    }
    if (row.kind == PeerRow::Kind::ownerless) return PeerVerdict::unknown;
    // With no socket at the far end, only another computer can have taken the connection; an address of
    // this computer's own without one is a socket the tables don't show yet, whose owner is unknown.
    auto own = check.ownAddresses ? check.ownAddresses() : ownAddressesHere();
    bool here = far.loopback() || far.unspecified() || std::find(own.begin(), own.end(), far.address) != own.end();
    if (here) return PeerVerdict::unknown;
    return row.kind == PeerRow::Kind::missing ? PeerVerdict::elsewhere : PeerVerdict::unchecked;
}

}  // namespace velto::platform
