#pragma once
// What is remembered of one hub, per hub key, in the user defaults.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct HubMemory {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::vector<std::string> local;
    std::optional<std::string> away;
    std::optional<std::string> awayKind;
    std::optional<platform::Date> learnedAt;
    std::optional<platform::Date> workedAt;
    // The id came in an answer over a route known before it (configured, the hub installed here, or an
    // address the hub itself named). Key "idTrusted", written only when true; memories of older builds,
    // which didn't say, read as false.
    bool idTrusted = false;

    bool operator==(const HubMemory&) const = default;

    // "hubMemory." and 12 hex digits of the key's SHA-256; the key itself is never stored.
    static std::string storageKey(std::string_view hubKey);
    static HubMemory load(std::string_view hubKey, const platform::UserDefaults& store);
    void save(std::string_view hubKey, platform::UserDefaults& store) const;

    static HubMemory read(const platform::json::Obj& o);
    nlohmann::json write() const;
};

}  // namespace velto::kit
