/*
 * Sorts the stored address texts of a joined hub by how they can be reached, and converts the
 * record to and from JSON. urls parses and orders them; shownAddress and memory both choose from
 * its result, so a text that doesn't parse reaches neither.
 */
#include "VeltoKit/discovery/JoinedHub.h"

#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/AddressChoice.h"

namespace velto::kit {
namespace {

bool isAway(const platform::Url& url) { return AddressChoice::kind(url) == AddressChoice::Kind::away; }
bool isSecureAway(const platform::Url& url) { return isAway(url) && url.scheme() == "https"; }

}  // namespace

// Parses once, then makes one pass for each group. The three tests exclude each other, so no
// address is listed twice.
std::vector<platform::Url> JoinedHub::urls() const {
    std::vector<platform::Url> read;
    for (const auto& text : addresses)
        if (auto url = platform::Url::parse(text)) read.push_back(*url);
    std::vector<platform::Url> out;
    for (const auto& u : read)
        if (!isAway(u)) out.push_back(u);
    for (const auto& u : read)
        if (isSecureAway(u)) out.push_back(u);
    for (const auto& u : read)
        if (isAway(u) && !isSecureAway(u)) out.push_back(u);
    return out;
}

std::optional<platform::Url> JoinedHub::shownAddress() const {
    auto all = urls();
    if (all.empty()) return std::nullopt;
    for (const auto& u : all)
        if (isSecureAway(u)) return u;
    for (const auto& u : all)
        if (!isAway(u)) return u;
    // Only away addresses without https can be left here, since both loops above found nothing.
    return all.front();
}

HubMemory JoinedHub::memory(platform::Date now) const {
    HubMemory m;
    m.id = hubID;
    m.name = hubName;
    std::optional<std::string> secureAway, anyAway;
    for (const auto& u : urls()) {
        if (!isAway(u)) {
            m.local.push_back(u.text());
            continue;
        }
        if (!anyAway) anyAway = u.text();
        if (!secureAway && u.scheme() == "https") secureAway = u.text();
    }
    m.away = secureAway ? secureAway : anyAway;
    m.learnedAt = now;
    return m;
}

// The values fill the struct by position, so their order must follow the fields. `key` and `name`
// are both strings, and swapping them would still compile.
JoinedHub JoinedHub::read(const platform::json::Obj& o) {
    return {o.required<std::vector<std::string>>("addresses"), o.required<std::string>("key"),
            o.required<std::string>("name"), o.optional<std::string>("hubID"), o.optional<std::string>("hubName")};
}

nlohmann::ordered_json JoinedHub::write() const {
    nlohmann::ordered_json out;
    out["addresses"] = addresses;
    out["key"] = key;
    out["name"] = name;
    platform::json::putOptional(out, "hubID", hubID);
    platform::json::putOptional(out, "hubName", hubName);
    return out;
}

}  // namespace velto::kit
