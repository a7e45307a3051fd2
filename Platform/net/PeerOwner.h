#pragma once
// Who holds the far end of a TCP connection made on this computer, as the kernel names it. Plain http to
// an address of this computer proves nothing about who listens there: another account can take the port
// on the wildcard while the hub is down, or on the other family's side of the hub's port. A request that
// carries credentials goes to a socket of this computer only once that socket is known to be this user's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

using IpAddress = std::array<std::uint8_t, 16>;

// One end of a TCP connection. An IPv4 address is kept in its IPv6-mapped form (::ffff:a.b.c.d), which is
// also how an IPv6 socket that took an IPv4 connection names it, so the two tables compare alike.
struct SocketEnd {
    IpAddress address{};
    std::uint16_t port = 0;
    // The interface of an IPv6 link-local address: the kernel finds such a socket only with it. The tables
    // don't print it, so two ends compare without it.
    std::uint32_t scope = 0;

    bool operator==(const SocketEnd& other) const { return address == other.address && port == other.port; }
    // 127.0.0.0/8, or ::1.
    bool loopback() const;
    // 0.0.0.0 or ::, which a connection reaches as this computer.
    bool unspecified() const;
    bool v4() const;
    // Of a sockaddr_in or sockaddr_in6; none for another family.
    static std::optional<SocketEnd> of(const void* sockaddr, std::size_t length);
};

// What the kernel says of the socket at a connection's far end.
struct PeerRow {
    enum class Kind {
        owned,       // a socket of this computer, held by `uid`
        missing,     // no socket of this computer: the far end is another computer
        ownerless,   // a socket of this computer that holds no owner (a closed connection's wait)
        unreadable,  // neither the kernel nor its tables answered
    };
    Kind kind = Kind::unreadable;
    std::uint32_t uid = 0;

    static PeerRow owner(std::uint32_t uid) { return {Kind::owned, uid}; }
    static PeerRow none() { return {Kind::missing, 0}; }
    static PeerRow noOwner() { return {Kind::ownerless, 0}; }
    static PeerRow unread() { return {Kind::unreadable, 0}; }
    bool operator==(const PeerRow&) const = default;
};

// The socket at `far` connected to `mine`.
using PeerOwner = std::function<PeerRow(const SocketEnd& mine, const SocketEnd& far)>;

// Looked up in texts of the form of /proc/net/tcp and /proc/net/tcp6 (addresses in the kernel's byte order).
// The socket that took the connection is the row whose local end is `far` and whose remote end is
// `mine`; a listener's accepted socket, and one still waiting in its queue, carry the listener's owner.
PeerRow peerOwnerIn(std::span<const std::string_view> tables, const SocketEnd& mine, const SocketEnd& far);
// The same, read from these files line by line, so the cost in memory stays one line whatever they hold;
// unreadable when none of them can be opened.
PeerRow peerOwnerInFiles(std::span<const std::string> paths, const SocketEnd& mine, const SocketEnd& far);
// Asked of the kernel for the one socket, by the connection's exact ends (socket diagnostics over
// netlink), so the cost doesn't grow with the table; none when the kernel can't tell, or names a socket
// not yet accepted (whose owner only the tables print).
std::optional<PeerRow> peerOwnerAsked(const SocketEnd& mine, const SocketEnd& far);
// The kernel asked, else this computer's tables read.
PeerRow peerOwnerHere(const SocketEnd& mine, const SocketEnd& far);

// Every address of this computer's interfaces.
std::vector<IpAddress> ownAddressesHere();
// The user id that the kernel shows for a user this namespace doesn't map (/proc/sys/kernel/overflowuid).
std::uint32_t overflowUidHere();

// What a check asks; an empty member asks this computer.
struct PeerCheck {
    PeerOwner owner;
    std::function<std::vector<IpAddress>()> ownAddresses;
    std::optional<std::uint32_t> uid;
    std::optional<std::uint32_t> overflowUid;
};

enum class PeerVerdict {
    ours,       // a socket of this user's
    elsewhere,  // another computer: the tables hold no socket at the far end
    unchecked,  // no table could be read, and the far end isn't one of this computer's addresses
    foreign,    // another user's socket
    unknown,    // a socket of this computer whose owner can't be told
};

// Whether credentials may go over the connection from `mine` to `far`: only to this user's socket, where
// the far end is this computer's. Where this user reads as the overflow id, every unmapped account reads
// the same, so no owner can be told.
PeerVerdict judgePeer(const PeerCheck& check, const SocketEnd& mine, const SocketEnd& far);

}  // namespace velto::platform
