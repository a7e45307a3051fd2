#include "Platform/net/Url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace velto::platform {
namespace {

struct UrlHandle {
    CURLU* h = curl_url();
    ~UrlHandle() { curl_url_cleanup(h); }
};

std::optional<std::string> part(CURLU* h, CURLUPart which) {
    char* out = nullptr;
    if (curl_url_get(h, which, &out, 0) != CURLUE_OK || !out) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
}

bool pathChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
        case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=': case ':': case '@':
            return true;
        default:
            return false;
    }
}

std::string escape(std::string_view s, bool keepSlash, bool keepPercent = false) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (pathChar(c) || (keepSlash && c == '/') || (keepPercent && c == '%')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string escapeQueryPart(std::string_view s) {
    std::string e = escape(s, false);
    std::string out;
    for (char c : e) {
        if (c == '&' || c == '=' || c == '+') {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    // curl reads a C string: a NUL inside would cut the text short and make another address of it.
    if (text.empty() || text.find_first_of(std::string_view(" \t\r\n\0", 5)) != std::string_view::npos)
        return std::nullopt;
    UrlHandle u;
    std::string t(text);
    if (curl_url_set(u.h, CURLUPART_URL, t.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
    Url url;
    auto scheme = part(u.h, CURLUPART_SCHEME);
    if (!scheme) return std::nullopt;
    url.scheme_ = *scheme;
    for (auto& c : url.scheme_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    url.user_ = part(u.h, CURLUPART_USER);
    url.password_ = part(u.h, CURLUPART_PASSWORD);
    url.host_ = part(u.h, CURLUPART_HOST).value_or("");
    if (auto p = part(u.h, CURLUPART_PORT)) url.port_ = std::stoi(*p);
    // curl reports "/" for an address written without a path; keep what was written.
    auto path = part(u.h, CURLUPART_PATH).value_or("");
    auto afterScheme = text.find("://");
    std::string_view rest = afterScheme == std::string_view::npos ? text : text.substr(afterScheme + 3);
    auto slash = rest.find_first_of("/?#");
    if (slash == std::string_view::npos || rest[slash] != '/') path.clear();
    url.path_ = path;
    url.query_ = part(u.h, CURLUPART_QUERY);
    url.fragment_ = part(u.h, CURLUPART_FRAGMENT);
    return url;
}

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

Url Url::originOnly() const {
    Url o;
    o.scheme_ = scheme_;
    o.host_ = host_;
    o.port_ = port_;
    return o;
}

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
    if (base.empty() || base.back() != '/') base += '/';
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    r.path_ = base + escape(relative, true, true);
    return r;
}

Url Url::appendingSegments(const std::vector<std::string>& segments) const {
    std::string rel;
    for (const auto& s : segments) {
        if (!rel.empty()) rel += '/';
        rel += escapePathSegment(s);
    }
    return appendingPath(rel);
}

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
    while (start <= p.size()) {
        auto end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        if (end > start) out.push_back(percentDecode(p.substr(start, end - start)));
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
        if (equals == std::string_view::npos)
            out.push_back({percentDecode(item), std::nullopt});
        else
            out.push_back({percentDecode(item.substr(0, equals)), percentDecode(item.substr(equals + 1))});
        start = end + 1;
    }
    return out;
}

std::string escapePathSegment(std::string_view segment) {
    if (segment == ".") return "%2E";
    if (segment == "..") return "%2E%2E";
    return escape(segment, false);
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace velto::platform
