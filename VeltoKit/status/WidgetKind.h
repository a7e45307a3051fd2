#pragma once
// The two widgets' kinds, and the name under which a widget keeps its last read of one hub.

#include <array>
#include <string>
#include <string_view>

namespace velto::kit {

struct WidgetKind {
    static constexpr std::string_view projects = "project-progress";
    static constexpr std::string_view limits = "plan-limits";
    // The order in which both are reloaded.
    static constexpr std::array<std::string_view, 2> all{projects, limits};

    // The word, a full stop and 12 hex digits of the hub key's digest; the key itself is never stored.
    static std::string cacheName(std::string_view kind, std::string_view hubKey);
};

}  // namespace velto::kit
