#pragma once
// An absolute address taken apart into its components, as written (percent-encoding kept).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

class Url {
public:
    // Absolute addresses only; none when the text does not read as one.
    static std::optional<Url> parse(std::string_view text);

    const std::string& scheme() const { return scheme_; }  // lower case
    // As written; an IPv6 number keeps its brackets.
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    const std::string& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }
    bool hasUser() const { return user_.has_value() || password_.has_value(); }

    // The address's text (no path added when there is none).
    std::string text() const;
    // Path and query: "/api/v1/chats?x=1".
    std::string pathAndQuery() const;

    // A reference (absolute, "//host/x", "/x", "x", "../x", "?q", "#f") resolved against this address, the
    // way a browser follows a link; none when the result isn't an address.
    std::optional<Url> resolving(std::string_view reference) const;

    // Scheme, host and port only: path emptied, query, fragment, user and password dropped.
    Url originOnly() const;
    // This address with the scheme, host and port of `other`.
    Url rebased(const Url& other) const;
    // Appends relative path text written by the code: segments are separated by "/", characters a path
    // can't hold are escaped, "%" escapes already made are kept, a trailing "/" is kept.
    Url appendingPath(std::string_view relative) const;
    // Appends outside text (ids, names) one segment each, so that none can add or climb a segment.
    Url appendingSegments(const std::vector<std::string>& segments) const;
    // Appends name=value pairs, each part escaped.
    Url withQuery(const std::vector<std::pair<std::string, std::string>>& items) const;
    // The path's segments, unescaped.
    std::vector<std::string> pathSegments() const;

    struct QueryItem {
        std::string name;
        std::optional<std::string> value;  // none when the item has no "="
        bool operator==(const QueryItem&) const = default;
    };
    // The query's items in order, names and values percent-decoded ("+" stays "+"); empty without a query.
    std::vector<QueryItem> queryItems() const;

    bool operator==(const Url& other) const { return text() == other.text(); }

private:
    std::string scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// One path segment with everything escaped that could change the route: "/" as %2F, "?" and "#", and
// the whole segments "." and ".." as %2E and %2E%2E.
std::string escapePathSegment(std::string_view segment);

}  // namespace velto::platform
