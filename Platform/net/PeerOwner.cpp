#include "Platform/net/PeerOwner.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velto::platform {
namespace {

constexpr std::array<std::uint8_t, 12> mappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// The table's states that hold no socket of their own: a closed connection's wait (printed with uid 0).
constexpr std::string_view timeWait = "06";

std::optional<std::uint32_t> hexWord(std::string_view digits) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// "0100007F:1CE8" or 32 hex digits and a port: each 32-bit word is printed as the kernel holds it in
// memory, so its bytes are this machine's own order of that word.
std::optional<SocketEnd> readEnd(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto address = text.substr(0, colon), portDigits = text.substr(colon + 1);
    if ((address.size() != 8 && address.size() != 32) || portDigits.size() != 4) return std::nullopt;
    auto port = hexWord(portDigits);
    if (!port) return std::nullopt;
    SocketEnd end;
    end.port = static_cast<std::uint16_t>(*port);
    std::size_t words = address.size() / 8;
    std::size_t at = words == 1 ? 12 : 0;
    if (words == 1) std::copy(mappedPrefix.begin(), mappedPrefix.end(), end.address.begin());
    for (std::size_t i = 0; i < words; ++i) {
        auto word = hexWord(address.substr(i * 8, 8));
        if (!word) return std::nullopt;
        std::memcpy(end.address.data() + at + i * 4, &*word, 4);
    }
    return end;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        auto start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        auto stop = line.find_first_of(" \t", start);
        if (stop == std::string_view::npos) stop = line.size();
        out.push_back(line.substr(start, stop - start));
        at = stop;
    }
    return out;
}

}  // namespace

bool SocketEnd::loopback() const {
    if (std::equal(mappedPrefix.begin(), mappedPrefix.end(), address.begin())) return address[12] == 127;
    std::array<std::uint8_t, 16> one{};
    one[15] = 1;
    return address == one;
}

std::optional<SocketEnd> SocketEnd::of(const void* sockaddr, std::size_t length) {
    sockaddr_storage any{};
    if (length > sizeof any) return std::nullopt;
    std::memcpy(&any, sockaddr, length);
    SocketEnd end;
    if (any.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(any);
        std::copy(mappedPrefix.begin(), mappedPrefix.end(), end.address.begin());
        std::memcpy(end.address.data() + 12, &v4.sin_addr, 4);
        end.port = ntohs(v4.sin_port);
        return end;
    }
    if (any.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(any);
        std::memcpy(end.address.data(), &v6.sin6_addr, 16);
        end.port = ntohs(v6.sin6_port);
        return end;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> peerOwnerIn(std::span<const std::string_view> tables, const SocketEnd& mine,
                                         const SocketEnd& far) {
    for (auto table : tables) {
        while (!table.empty()) {
            auto newline = table.find('\n');
            auto line = table.substr(0, newline);
            table.remove_prefix(newline == std::string_view::npos ? table.size() : newline + 1);
            // "sl local rem st tx:rx tr:when retrnsmt uid ..."; the heading row reads as no row.
            auto f = fields(line);
            if (f.size() < 8 || f[3] == timeWait) continue;
            auto local = readEnd(f[1]), remote = readEnd(f[2]);
            if (!local || !remote || *local != far || *remote != mine) continue;
            std::uint32_t uid = 0;
            auto [end, ec] = std::from_chars(f[7].data(), f[7].data() + f[7].size(), uid);
            if (ec != std::errc() || end != f[7].data() + f[7].size()) return std::nullopt;
            return uid;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> peerOwnerHere(const SocketEnd& mine, const SocketEnd& far) {
    std::vector<std::string> texts;
    for (const char* path : {"/proc/net/tcp6", "/proc/net/tcp"}) {
        std::ifstream in(path, std::ios::binary);
        if (in) texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    return peerOwnerIn(views, mine, far);
}

}  // namespace velto::platform
