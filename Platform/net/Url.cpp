/*
 * Splits an address into scheme, login, host, port, path, query and fragment, writes it back,
 * resolves references against it and builds changed copies. Url::parse checks the text, cuts the
 * parts off from left to right, and hands the host to normalIPv6 or normalIPv4 and the path to
 * withoutDotSegments. The parts stay percent-encoded inside the object, so text() only joins them,
 * and decoding waits until pathSegments or queryItems has split them. The const builders work on a
 * copy or a fresh Url. resolving puts together a new text and parses it again, while the other
 * builders set the parts directly and skip parse's checks.
 */
#include "Platform/net/Url.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"

namespace velto::platform {
namespace {

// A path segment's own characters besides letters and digits (RFC 3986's pchar).
constexpr std::string_view pathPunctuation = "-._~!$&'()*+,;=:@";

// keepPercent is for text that may already hold escapes: with it "%20" stays as it is, without it
// the percent sign itself would be escaped and give "%2520".
std::string escape(std::string_view s, bool keepSlash, bool keepPercent = false) {
    std::string kept(pathPunctuation);
    if (keepSlash) kept += '/';
    if (keepPercent) kept += '%';
    return percentEncoded(s, kept);
}

// A query's name or value: the path's characters but those that part the query.
std::string escapeQueryPart(std::string_view s) { return percentEncoded(s, "-._~!$'()*,;:@"); }

}  // namespace

// Read the way the URL parser of the transport library reads them, so that an address means the same
// here as on the wire: one to three slashes after the scheme, numbers of IPv4 and IPv6 hosts in their
// normal form, "." and ".." segments resolved, no control characters or spaces anywhere.
namespace {

bool schemeChar(char c) { return isAsciiLetterOrDigit(c) || c == '+' || c == '-' || c == '.'; }

// A host name holding any of these is refused.
constexpr ByteSet badHostChars(" \r\n\t/:#?!@{}[]\\$'\"^`*<>=;,+&()%");
// No address holds a control character or a space.
constexpr ByteSet unwritten = ByteSet().add(0x00, 0x20).add("\x7f");
// Where an address's authority ends, and its path.
constexpr ByteSet authorityEnds("/?#");
constexpr ByteSet pathEnds("?#");

// "[...]" with an IPv6 number (and maybe a zone), written back in its shortest form.
std::optional<std::string> normalIPv6(std::string_view host) {
    // The shortest host that can pass is "[::]", four characters long.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return std::nullopt;
    std::string_view inner = host.substr(1, host.size() - 2);
    std::string_view zone;
    // The zone starts at the first percent sign and needs at least one character after it. Further
    // percent signs are let through, so "[fe80::1%25eth0]" passes and comes out as "[fe80::1]".
    if (auto percent = inner.find('%'); percent != std::string_view::npos) {
        zone = inner.substr(percent);
        inner = inner.substr(0, percent);
        if (zone.size() < 2) return std::nullopt;
        for (char c : zone.substr(1))
            if (!isAsciiLetterOrDigit(c) && c != '-' && c != '.' && c != '_' && c != '~' && c != '%')
                return std::nullopt;
    }
    // 45 characters is the longest text form of an IPv6 number, one less than INET6_ADDRSTRLEN,
    // which counts the ending null.
    if (inner.empty() || inner.size() > 45) return std::nullopt;
    for (char c : inner)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    unsigned char bytes[16];
    // inet_pton reads up to a null, which a view into the middle of the address does not have,
    // hence the copy.
    std::string text(inner);
    if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return std::nullopt;
    char shortest[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, bytes, shortest, sizeof shortest)) return std::nullopt;
    std::string normal(shortest);
    if (normal.size() > text.size()) normal = text;
    // The zone only means something to this machine's interfaces; the host is the number.
    return "[" + normal + "]";
}

// A host written as one to four numbers (decimal, 0x hex or 0 octal), as an IPv4 address is read
// everywhere: "127.1" is 127.0.0.1. None when the host is a name.
std::optional<std::string> normalIPv4(std::string_view host) {
    std::uint64_t parts[4];
    int count = 0;
    std::size_t at = 0;
    for (;;) {
        // Each number must begin with a digit, so an empty one ("1..2"), a dot at the end ("1.2.")
        // or a fifth number makes the host a name. The count test also keeps writes inside parts.
        if (count == 4 || at >= host.size() || !std::isdigit(static_cast<unsigned char>(host[at]))) return std::nullopt;
        int base = 10;
        // The prefix picks the base and is stepped over: "0x7f" is 127 and "010" is 8. A lone "0"
        // has no digit after it and stays decimal.
        if (host[at] == '0' && at + 1 < host.size() && (host[at + 1] == 'x' || host[at + 1] == 'X')) {
            base = 16;
            at += 2;
        } else if (host[at] == '0' && at + 1 < host.size() && std::isdigit(static_cast<unsigned char>(host[at + 1]))) {
            base = 8;
            at += 1;
        }
        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; at < host.size() && host[at] != '.'; ++at, ++digits) {
            // A character that is no hex digit becomes 99, above any base, so the one test below
            // refuses it along with digits too big for the base, such as the 8 in "08".
            const int d = hexValue(host[at]) < 0 ? 99 : hexValue(host[at]);
            if (d >= base) return std::nullopt;
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            // Tested after each digit, so value stays within 32 bits before the next
            // multiplication and the 64-bit arithmetic cannot wrap.
            if (value > 0xffffffffu) return std::nullopt;
        }
        // Only "0x" can get here without a digit; for the other bases a digit was already seen.
        if (base == 16 && digits == 0) return std::nullopt;
        parts[count++] = value;
        if (at == host.size()) break;
        ++at;  // the dot
    }
    std::uint64_t address = 0;
    switch (count) {
        case 1: address = parts[0]; break;
        case 2:
            if (parts[0] > 0xff || parts[1] > 0xffffff) return std::nullopt;
            address = parts[0] << 24 | parts[1];
            break;
        case 3:
            if (parts[0] > 0xff || parts[1] > 0xff || parts[2] > 0xffff) return std::nullopt;
            address = parts[0] << 24 | parts[1] << 16 | parts[2];
            break;
        default:
            for (auto p : parts)
                if (p > 0xff) return std::nullopt;
            address = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
    }
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

// "." and ".." segments taken out, as a request line would be resolved anyway.
std::string withoutDotSegments(std::string_view path) {
    // Every dot segment starts the path or follows a slash: a path with neither is its own result.
    if (path.find("/.") == std::string_view::npos && !path.starts_with('.')) return std::string(path);
    // Segments move from in to out, each with its leading slash, and a ".." takes the last one off
    // out again. "/a/b/../c" puts "/a" and "/b" in out, drops "/b", then adds "/c" for "/a/c". A
    // ".." with nothing left to drop leaves out empty, so the path cannot climb above its root.
    std::string out;
    std::string_view in = path;
    while (!in.empty()) {
        if (in.starts_with("../")) in.remove_prefix(3);
        else if (in.starts_with("./")) in.remove_prefix(2);
        else if (in.starts_with("/./")) in.remove_prefix(2);
        else if (in == "/.") in = "/";
        else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            auto slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") in = {};
        else {
            // The search starts at 1 to pass over the segment's own leading slash, so at least one
            // character is taken and the loop moves on.
            auto next = in.find('/', 1);
            if (next == std::string_view::npos) next = in.size();
            out += in.substr(0, next);
            in.remove_prefix(next);
        }
    }
    return out;
}

}  // namespace

// Gives nothing as soon as a part breaks a rule, so a caller never sees a half-filled Url. The
// scheme is lowercased, but a host name keeps its letter case, which matters when two addresses
// are compared.
std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Checked over the whole text first, so no later part, the login and fragment included, can
    // hold a line break or a space.
    if (unwritten.find(text, 0) != std::string_view::npos) return std::nullopt;
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 40 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    for (char c : text.substr(0, colon))
        if (!schemeChar(c)) return std::nullopt;
    Url url;
    url.scheme_ = asciiLowercased(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    std::size_t slashes = 0;
    while (slashes < rest.size() && rest[slashes] == '/' && slashes < 4) ++slashes;
    // Counting stops at four, which is enough to tell that there are too many. An address with no
    // slash after the colon, such as "mailto:x", is refused here too.
    if (slashes < 1 || slashes > 3) return std::nullopt;
    if (url.scheme_ == "file") {
        // A file address names no host, or this one.
        rest = text.substr(colon + 1);
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            auto slash = rest.find('/');
            if (slash == std::string_view::npos) return std::nullopt;
            auto named = rest.substr(0, slash);
            if (!named.empty() && named != "localhost" && named != "127.0.0.1") return std::nullopt;
            rest.remove_prefix(slash);
        }
        auto end = pathEnds.find(rest, 0);
        url.path_ = withoutDotSegments(rest.substr(0, end));
        return url;
    }
    // Whether the address itself is written with a path, as opposed to the root a request line needs.
    std::string_view afterSlashes = text.substr(colon + 1);
    if (afterSlashes.starts_with("//")) afterSlashes.remove_prefix(2);
    auto firstMark = authorityEnds.find(afterSlashes, 0);
    bool writtenWithPath = firstMark != std::string_view::npos && afterSlashes[firstMark] == '/';
    rest.remove_prefix(slashes);

    auto authorityEnd = authorityEnds.find(rest, 0);
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // The login ends at the first "@". A second one stays in the host, where it is refused.
    if (auto at = authority.find('@'); at != std::string_view::npos) {
        std::string_view login = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        // Only the first colon parts user from password, so "u:a:b@" has the password "a:b". Both
        // are stored as written, without decoding.
        auto split = login.find(':');
        if (split == std::string_view::npos) {
            url.user_ = std::string(login);
        } else {
            url.user_ = std::string(login.substr(0, split));
            url.password_ = std::string(login.substr(split + 1));
        }
        // An empty user counts as none: ":pw@host" has just a password, and text() still writes it
        // back as ":pw@".
        if (url.user_ && url.user_->empty()) url.user_.reset();
    }
    std::string_view host = authority;
    std::string_view portText;
    bool hasPortColon = false;
    // The brackets go first because an IPv6 number has colons of its own, and searching for the
    // last colon would take its end for a port.
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') return std::nullopt;
            portText = host.substr(close + 2);
            hasPortColon = true;
        }
        host = host.substr(0, close + 1);
    } else if (auto last = host.rfind(':'); last != std::string_view::npos) {
        portText = host.substr(last + 1);
        hasPortColon = true;
        host = host.substr(0, last);
    }
    // A colon with nothing after it ("host:") is accepted and leaves the port unset.
    if (hasPortColon && !portText.empty()) {
        long port = 0;
        for (char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            port = port * 10 + (c - '0');
            // Tested inside the loop so that a long run of digits is refused before port can
            // overflow; 65535 passes and 65536 does not.
            if (port > 0xffff) return std::nullopt;
        }
        url.port_ = static_cast<int>(port);
    }
    if (host.empty()) return std::nullopt;
    if (host.front() == '[') {
        auto normal = normalIPv6(host);
        if (!normal) return std::nullopt;
        url.host_ = *normal;
    } else {
        if (badHostChars.find(host, 0) != std::string_view::npos) return std::nullopt;
        auto number = normalIPv4(host);
        url.host_ = number ? std::move(*number) : std::string(host);
    }

    // The fragment is cut before the query because a "?" after "#" belongs to the fragment:
    // "/p#a?b" has no query. A bare "#" is dropped, whereas a bare "?" below is kept as an empty
    // query and written back by text().
    auto fragmentAt = tail.find('#');
    if (fragmentAt != std::string_view::npos) {
        if (fragmentAt + 1 < tail.size()) url.fragment_ = std::string(tail.substr(fragmentAt + 1));
        tail = tail.substr(0, fragmentAt);
    }
    auto queryAt = tail.find('?');
    if (queryAt != std::string_view::npos) {
        url.query_ = std::string(tail.substr(queryAt + 1));
        tail = tail.substr(0, queryAt);
    }
    url.path_ = withoutDotSegments(tail);
    // An address written with a path that resolves to nothing still has its root.
    if (writtenWithPath && url.path_.empty()) url.path_ = "/";
    return url;
}

// Writes the parts as stored, so a port is shown whenever one was given, even the scheme's usual
// one, and a file address gets its three slashes from the empty host and the path's own slash.
std::string Url::text() const {
    std::string out = scheme_ + "://";
    if (user_ || password_) {
        out += user_.value_or("");
        if (password_) out += ":" + *password_;
        out += "@";
    }
    out += host_;
    if (port_) out += ":" + std::to_string(*port_);
    out += pathAndQuery();
    if (fragment_) out += "#" + *fragment_;
    return out;
}

std::string Url::pathAndQuery() const {
    std::string out = path_;
    if (query_) out += "?" + *query_;
    return out;
}

// Leaves out the login, path, query and fragment, so text() on the result ends right after the
// host or port.
Url Url::originOnly() const {
    Url o;
    o.scheme_ = scheme_;
    o.host_ = host_;
    o.port_ = port_;
    return o;
}

std::optional<Url> Url::resolving(std::string_view reference) const {
    auto mark = reference.find_first_of(":/?#");
    // A colon ahead of any slash, "?" or "#" means the reference has a scheme and stands alone. In
    // "a/b:c" the slash comes first, so it is relative.
    if (mark != std::string_view::npos && reference[mark] == ':' && mark > 0) return parse(reference);
    if (reference.starts_with("//")) return parse(scheme_ + ":" + std::string(reference));
    std::string text = originOnly().text();
    // originOnly drops the login, so it is put back right after "://", the scheme's length plus
    // three. References with their own host have returned by now and do not receive it.
    if (user_ || password_) {
        std::string login = user_.value_or("");
        if (password_) login += ":" + *password_;
        text.insert(scheme_.size() + 3, login + "@");
    }
    if (reference.starts_with('/')) {
        text += reference;
    } else if (reference.empty() || reference.starts_with('?') || reference.starts_with('#')) {
        text += path_;
        // An empty reference or a bare fragment keeps the current query, while one starting with
        // "?" replaces it. The current fragment is not carried over in any case.
        if (!reference.starts_with('?') && query_) text += "?" + *query_;
        text += reference;
    } else {
        // The last segment is replaced: "c" against "/a/b" gives "/a/c", and against an empty path
        // "/c". Dot segments in the joined text are resolved by the parse below.
        auto slash = path_.rfind('/');
        text += slash == std::string::npos ? std::string("/") : path_.substr(0, slash + 1);
        text += reference;
    }
    return parse(text);
}

// The login, path, query and fragment stay this address's own. The port is taken even when other
// has none, which clears the one here.
Url Url::rebased(const Url& other) const {
    Url r = *this;
    r.scheme_ = other.scheme_;
    r.host_ = other.host_;
    r.port_ = other.port_;
    return r;
}

Url Url::appendingPath(std::string_view relative) const {
    Url r = *this;
    if (relative.empty()) return r;
    std::string base = r.path_;
    // Exactly one slash ends up at the join, since leading slashes of the relative part are
    // removed below: "/a" and "//b" give "/a/b".
    if (base.empty() || base.back() != '/') base += '/';
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    // Escapes already in the relative part stay intact. A "?" or "#" is escaped, so it cannot
    // start a query or fragment.
    r.path_ = base + escape(relative, true, true);
    return r;
}

Url Url::appendingSegments(const std::vector<std::string>& segments) const {
    std::string rel;
    for (const auto& s : segments) {
        if (!rel.empty()) rel += '/';
        // A slash inside a segment becomes "%2F" here, and appendingPath leaves that alone because
        // it keeps percent signs. The segment "a/b" thus stays one segment.
        rel += escapePathSegment(s);
    }
    return appendingPath(rel);
}

// Adds to the query already there and does not replace items of the same name. Names and values
// have "&", "=" and "+" escaped, so ("a&b", "c=d") is written as "a%26b=c%3Dd" and queryItems
// splits it back correctly.
Url Url::withQuery(const std::vector<std::pair<std::string, std::string>>& items) const {
    Url r = *this;
    if (items.empty()) return r;
    std::string q = r.query_.value_or("");
    for (const auto& [name, value] : items) {
        if (!q.empty()) q += '&';
        q += escapeQueryPart(name) + "=" + escapeQueryPart(value);
    }
    r.query_ = q;
    return r;
}

std::vector<std::string> Url::pathSegments() const {
    std::vector<std::string> out;
    std::string_view p = path_;
    size_t start = 0;
    // Running up to and including the size lets the final step, where end is the size, put start
    // past it and end the loop. Empty segments are skipped, so "/a//b/" gives "a" and "b".
    while (start <= p.size()) {
        auto end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        // Decoded only after splitting, so an escaped slash stays inside its segment.
        if (end > start) out.push_back(percentDecodeLenient(p.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

std::vector<Url::QueryItem> Url::queryItems() const {
    std::vector<QueryItem> out;
    if (!query_) return out;
    std::string_view q = *query_;
    size_t start = 0;
    while (start <= q.size()) {
        auto end = q.find('&', start);
        if (end == std::string_view::npos) end = q.size();
        auto item = q.substr(start, end - start);
        auto equals = item.find('=');
        // "a" has no value while "a=" has an empty one, and only the first "=" splits, so "a=b=c"
        // has the value "b=c". Empty items are kept: "x=1&" gives a second item with an empty
        // name.
        if (equals == std::string_view::npos)
            out.push_back({percentDecodeLenient(item), std::nullopt});
        else
            out.push_back({percentDecodeLenient(item.substr(0, equals)), percentDecodeLenient(item.substr(equals + 1))});
        start = end + 1;
    }
    return out;
}

// A segment that is just dots would be taken out by withoutDotSegments when the address is parsed
// again. That function looks for literal dots, so the escaped form survives.
std::string escapePathSegment(std::string_view segment) {
    if (segment == ".") return "%2E";
    if (segment == "..") return "%2E%2E";
    return escape(segment, false);
}

}  // namespace velto::platform
