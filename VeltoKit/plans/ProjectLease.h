#pragma once
// Which computer works on a project now.

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct ProjectLease {
    std::string machine;
    std::optional<platform::Date> since;
    std::string state = "working";
    std::optional<std::string> chatId;

    // The work is going back home; any other state counts as working.
    bool returning() const { return state == "returning"; }
    // "mini's work is going home", "Being worked on on mini".
    std::string words() const;

    // Fails without a text "machine"; the rest falls back on its own.
    static ProjectLease read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ProjectLease&) const = default;
};

}  // namespace velto::kit
