#pragma once
// What a hub says about itself in its hello reply.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

struct HubAbout {
    static constexpr double muchOlder = 120;

    std::optional<std::string> name;
    std::optional<std::int64_t> changes;
    std::optional<platform::Date> writtenAt;

    bool operator==(const HubAbout&) const = default;

    // A reason when the home hub is an old copy of the away one.
    static std::optional<std::string> staleReason(const std::optional<HubAbout>& home, const std::optional<HubAbout>& away);
};

}  // namespace velto::kit
