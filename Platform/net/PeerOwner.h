#pragma once
// Who holds the far end of a TCP connection made on this computer, as the kernel's table of sockets
// names it. Plain http to a loopback address proves nothing about who listens there: another account can
// take the port while the hub is down. A request that carries credentials goes to a loopback address only
// once the socket that took the connection is known to be this user's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace velto::platform {

// One end of a TCP connection. An IPv4 address is kept in its IPv6-mapped form (::ffff:a.b.c.d), which is
// also how an IPv6 socket that took an IPv4 connection names it, so the two tables compare alike.
struct SocketEnd {
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;

    bool operator==(const SocketEnd&) const = default;
    // 127.0.0.0/8, or ::1.
    bool loopback() const;
    // Of a sockaddr_in or sockaddr_in6; none for another family.
    static std::optional<SocketEnd> of(const void* sockaddr, std::size_t length);
};

// The user id that holds the socket at `far` connected to `mine`, or none when that can't be told.
using PeerOwner = std::function<std::optional<std::uint32_t>(const SocketEnd& mine, const SocketEnd& far)>;

// Looked up in texts of the form of /proc/net/tcp and /proc/net/tcp6 (addresses in the kernel's byte order).
// The socket that took the connection is the row whose local end is `far` and whose remote end is
// `mine`; a listener's accepted socket, and one still waiting in its queue, carry the listener's owner.
std::optional<std::uint32_t> peerOwnerIn(std::span<const std::string_view> tables, const SocketEnd& mine,
                                         const SocketEnd& far);
// This computer's tables; none when neither can be read.
std::optional<std::uint32_t> peerOwnerHere(const SocketEnd& mine, const SocketEnd& far);

}  // namespace velto::platform
