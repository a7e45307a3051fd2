/*
 * Escapes each piece on its own before joining, so a slash inside a piece can't split the path.
 */
#include "VeltoKit/hub/HubAPI.h"

#include "Platform/net/Url.h"

namespace velto::kit {

HubAPI::~HubAPI() = default;

std::string HubAPI::segments(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) {
        if (!out.empty()) out += '/';
        out += platform::escapePathSegment(p);
    }
    return out;
}

}  // namespace velto::kit
