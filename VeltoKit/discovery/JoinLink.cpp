/*
 * Turns the text of a join link into a JoinLink, or into none when a needed part is bad. The
 * scheme and host are checked first, then the code goes through JoinCode::tidy and each address
 * through JoinCode::address.
 */
#include "VeltoKit/discovery/JoinLink.h"

#include <algorithm>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/discovery/JoinCode.h"

namespace velto::kit {

std::optional<JoinLink> JoinLink::parse(std::string_view text) {
    auto url = platform::Url::parse(platform::trimWhitespace(text));
    if (!url || url->scheme() != "velto" || platform::asciiLowercased(url->host()) != "join") return std::nullopt;
    auto items = url->queryItems();
    // The first item of a name wins. One without a value reads as empty text, which tidy refuses.
    auto first = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& item : items)
            if (item.name == name) return item.value.value_or("");
        return std::nullopt;
    };
    auto code = JoinCode::tidy(first("code").value_or(""));
    if (!code) return std::nullopt;
    JoinLink link{*code, {}, std::nullopt};
    // An address that doesn't read is skipped, so the others still count.
    for (const auto& item : items)
        if (item.name == "at")
            if (auto address = JoinCode::address(item.value.value_or(""))) link.addresses.push_back(*address);
    if (auto hub = first("hub")) {
        std::string id(platform::trimBlanks(*hub));
        // A blank "hub" leaves hubID none, never an empty identity.
        if (!id.empty()) link.hubID = std::move(id);
    }
    if (link.addresses.empty()) return std::nullopt;
    return link;
}

}  // namespace velto::kit
