#include "VeltoKit/discovery/HubKeyShape.h"

#include <algorithm>

#include "Platform/net/Url.h"
#include "VeltoKit/foundation/HubKeyPrefix.h"

namespace velto::kit {
namespace {

bool asciiAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool HubKeyShape::isKey(std::string_view text) {
    if (!text.starts_with(hubKeyPrefix) || text.size() <= hubKeyPrefix.size() || text.size() > 512) return false;
    auto rest = text.substr(hubKeyPrefix.size());
    return std::all_of(rest.begin(), rest.end(), [](char c) { return asciiAlnum(c) || c == '_' || c == '-'; });
}

bool HubKeyShape::isOrigin(std::string_view text) {
    // Every passing text is ASCII, so bytes count as characters.
    if (text.size() > 300) return false;
    auto url = platform::Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return false;
    if (platform::percentDecode(url->host()).empty()) return false;
    if ((!url->path().empty() && url->path() != "/") || url->query() || url->fragment() || url->hasUser()) return false;
    auto rest = text.substr(std::min(text.size(), url->scheme().size() + 3));
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return asciiAlnum(c) || std::string_view(".-:[]").find(c) != std::string_view::npos; });
}

}  // namespace velto::kit
