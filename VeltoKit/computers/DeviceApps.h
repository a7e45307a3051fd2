#pragma once
// Login items paired with the apps they open, and the recent changes of a computer's things.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

// Lower case, without a trailing " at login", letters and numbers only: "Day One at Login" and
// "Day-One" share "dayone".
std::string appKey(std::string_view name);

struct DeviceApps {
    std::map<std::string, status::Check> byName;  // by app key; the first app with a key wins

    DeviceApps() = default;
    // Apps only: command-line tools and tools without an app id stay out.
    explicit DeviceApps(const std::vector<status::Check>& checks);

    std::optional<status::Check> app(const status::Check& loginItem) const;
    bool operator==(const DeviceApps&) const = default;
};

// The snapshot's changes of the machine's things, newest first, undated last. A change names no
// machine, so a same-named thing elsewhere lends its changes.
std::vector<status::Change> changes(const status::Status& status, std::string_view machine);
// "Came back", "Went offline", "Off", "Changed".
std::string_view words(const status::Change& change);

}  // namespace velto::kit
