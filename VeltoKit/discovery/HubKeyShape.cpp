/*
 * Checks the shape of a key or an origin from its text alone, without asking a hub. Both checks
 * accept or refuse the text as it stands and change nothing in it, so spaces around it make them
 * fail.
 */
#include "VeltoKit/discovery/HubKeyShape.h"

#include <algorithm>

#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "Platform/net/Url.h"
#include "VeltoKit/foundation/HubKeyPrefix.h"

namespace velto::kit {

bool HubKeyShape::isKey(std::string_view text) {
    // The prefix alone is refused, and the 512 limit includes the prefix.
    if (!text.starts_with(hubKeyPrefix) || text.size() <= hubKeyPrefix.size() || text.size() > 512) return false;
    auto rest = text.substr(hubKeyPrefix.size());
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return platform::isAsciiLetterOrDigit(c) || c == '_' || c == '-'; });
}

bool HubKeyShape::isOrigin(std::string_view text) {
    // Every passing text is ASCII, so bytes count as characters.
    if (text.size() > 300) return false;
    auto url = platform::Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return false;
    if (platform::percentDecodeLenient(url->host()).empty()) return false;
    if ((!url->path().empty() && url->path() != "/") || url->query() || url->fragment() || url->hasUser()) return false;
    auto rest = text.substr(std::min(text.size(), url->scheme().size() + 3));
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return platform::isAsciiLetterOrDigit(c) || std::string_view(".-:[]").find(c) != std::string_view::npos; });
}

}  // namespace velto::kit
