/*
 * Converts the memory of one hub to and from JSON text in the user defaults, and decodes the hub
 * replies that the choice of a route works from. It also holds the comparison that tells whether
 * the hub at home has fallen behind the one that answers away. Load and save meet through
 * storageKey, and read and write must agree on the JSON names, since what save writes is what a
 * later load decodes.
 */
#include "VeltoKit/hub/HubMemory.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Sha256.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/hub/HubAbout.h"
#include "VeltoKit/hub/HubReplies.h"

namespace velto::kit {

namespace json = platform::json;

std::string HubMemory::storageKey(std::string_view hubKey) {
    return "hubMemory." + platform::sha256Hex(hubKey).substr(0, 12);
}

HubMemory HubMemory::read(const json::Obj& o) {
    HubMemory m;
    m.id = o.optional<std::string>("id");
    m.name = o.optional<std::string>("name");
    m.local = o.required<std::vector<std::string>>("local");
    m.away = o.optional<std::string>("away");
    m.awayKind = o.optional<std::string>("awayKind");
    if (auto t = o.optional<double>("learnedAt")) m.learnedAt = platform::Date{*t};
    if (auto t = o.optional<double>("workedAt")) m.workedAt = platform::Date{*t};
    m.idTrusted = o.lenient<bool>("idTrusted", false);
    return m;
}

nlohmann::json HubMemory::write() const {
    nlohmann::json j = nlohmann::json::object();
    if (id) j["id"] = *id;
    if (name) j["name"] = *name;
    // Written even when empty, because read requires it.
    j["local"] = local;
    if (away) j["away"] = *away;
    if (awayKind) j["awayKind"] = *awayKind;
    if (learnedAt) j["learnedAt"] = learnedAt->sinceReference;
    if (workedAt) j["workedAt"] = workedAt->sinceReference;
    if (idTrusted) j["idTrusted"] = true;
    return j;
}

HubMemory HubMemory::load(std::string_view hubKey, const platform::UserDefaults& store) {
    auto stored = store.get(storageKey(hubKey));
    if (!stored) return {};
    // Stored as the JSON text's bytes, as data.
    std::string text = stored->is_string() ? stored->get<std::string>() : stored->dump();
    // Text that doesn't decode counts as no memory, so the hub is learned anew instead of the load
    // failing.
    auto m = json::decode<HubMemory>(text);
    return m ? *m : HubMemory{};
}

void HubMemory::save(std::string_view hubKey, platform::UserDefaults& store) const {
    store.set(storageKey(hubKey), write().dump());
}

// Gives the first difference that speaks against home, or none. A side that says nothing, or lacks
// a field, is no evidence, so the comparison that needs it is passed over.
std::optional<std::string> HubAbout::staleReason(const std::optional<HubAbout>& home, const std::optional<HubAbout>& away) {
    if (!home || !away) return std::nullopt;
    // Case is ignored and empty names don't count: "Den" and "den" agree, "Den" and "Attic" don't.
    if (home->name && away->name) {
        auto h = platform::lowercased(*home->name), a = platform::lowercased(*away->name);
        if (!h.empty() && !a.empty() && h != a)
            return "it calls itself " + *home->name + ", the address for away says " + *away->name;
    }
    // Fewer changes alone are not enough: home at change 40 and away at 55 is stale only if home's
    // last write is also more than muchOlder seconds before away's.
    if (home->changes && away->changes && *home->changes < *away->changes && home->writtenAt && away->writtenAt &&
        (*away->writtenAt - *home->writtenAt).count() > muchOlder)
        return "its records stopped at change " + std::to_string(*home->changes) + ", the address for away is at " +
               std::to_string(*away->changes);
    return std::nullopt;
}

HubIdentity HubIdentity::read(const json::Obj& o) {
    HubIdentity h;
    h.hub = o.optionalWith<Hub>("hub", [](const json::Obj& x) {
        return Hub{x.required<std::string>("id"), x.required<std::string>("name")};
    });
    h.state = o.optionalWith<State>("state", [](const json::Obj& x) {
        return State{x.required<std::int64_t>("changes"), x.required<std::string>("writtenAt")};
    });
    return h;
}

HubAddressesReply HubAddressesReply::read(const json::Obj& o) {
    HubAddressesReply r;
    r.id = o.required<std::string>("id");
    r.name = o.required<std::string>("name");
    r.local = o.required<std::vector<std::string>>("local");
    r.away = o.optionalWith<Away>("away", [](const json::Obj& x) {
        return Away{x.required<std::string>("kind"), x.required<std::string>("address")};
    });
    return r;
}

Moved Moved::read(const json::Obj& o) {
    Moved m;
    m.error = o.optional<std::string>("error");
    m.movedAway = o.optionalWith<Where>("movedAway", [](const json::Obj& x) {
        return Where{x.required<std::string>("name"), x.optional<std::string>("address")};
    });
    return m;
}

}  // namespace velto::kit
