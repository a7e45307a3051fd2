#pragma once
// One thing the hub watches on a computer: a service, a background job, a connected tool, a port, a tool
// or a piece of configuration.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/status/HubState.h"

namespace velto::kit {

struct Check {
    std::string name;  // also its identity
    std::string kind;
    std::string machine;
    std::optional<std::int64_t> port;
    HubState state = HubState::unknown;
    std::string source = "none";  // "live" or "report" have a meaning
    std::optional<platform::Date> since;
    std::optional<platform::Date> checkedAt;
    std::string detail;
    std::optional<std::string> link;
    std::vector<std::string> dependsOn;
    std::optional<std::string> path;
    std::optional<std::string> launchdLabel;
    std::optional<std::string> checkCommand;
    bool found = false;  // it comes from a computer's own list
    std::optional<Presence> presence;
    std::optional<std::string> stateLabel;
    std::optional<platform::Date> firstSeen;
    std::optional<platform::Date> lastSeen;
    std::optional<JobFrom> from;
    std::optional<std::string> maker;
    std::optional<std::string> title;
    std::optional<std::string> appId;
    std::optional<std::string> version;
    bool commandLine = false;
    std::optional<bool> installed;

    const std::string& id() const { return name; }
    // Only a missing or non-text name makes a check unreadable.
    static Check read(const platform::json::Obj& o);
    bool operator==(const Check&) const = default;
};

}  // namespace velto::kit
