#pragma once
// The map of checks: the filter typed and picked on the screen, the three sortings and the four
// groupings, with the checks found in the computers' own lists kept in a group of their own.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/devices/RowGroup.h"
#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/HubState.h"
#include "VeltoKit/status/Machine.h"

namespace velto::kit::status {

struct MapFilter {
    // One of the four narrowing fields, left out when a menu counts what the others leave.
    enum class Part { machine, kind, state, listed };

    std::string search;  // as typed
    std::optional<std::string> machine;
    std::optional<std::string> kind;
    std::optional<HubState> state;
    std::optional<Presence> listed;

    // Offered by the menus; resting isn't.
    static constexpr std::array<HubState, 4> states{HubState::down, HubState::unknown, HubState::ok, HubState::off};
    static constexpr std::array<Presence, 2> listedStates{Presence::new_, Presence::gone};

    // Anything typed beyond white space, or any narrowing set.
    bool isOn() const;
    // The checks that pass, in their order; the search always applies.
    std::vector<Check> shown(const std::vector<Check>& checks, std::optional<Part> ignoring = std::nullopt) const;

    bool operator==(const MapFilter&) const = default;
};

enum class MapSorting { problems, name, recent };
inline constexpr std::array<MapSorting, 3> allMapSortings{MapSorting::problems, MapSorting::name, MapSorting::recent};
std::string_view rawValue(MapSorting sorting);
std::optional<MapSorting> mapSortingFromRaw(std::string_view text);
// "Problems first", "A to Z", "Last changed".
std::string_view title(MapSorting sorting);
// Stable; names in the user's locale (or the given one); without `since` last.
std::vector<Check> sorted(MapSorting sorting, std::vector<Check> checks, const char* locale = nullptr);

enum class MapGrouping { machine, kind, state, none };
inline constexpr std::array<MapGrouping, 4> allMapGroupings{MapGrouping::machine, MapGrouping::kind, MapGrouping::state,
                                                            MapGrouping::none};
inline constexpr std::string_view foundGroup = "found";
std::string_view rawValue(MapGrouping grouping);
std::optional<MapGrouping> mapGroupingFromRaw(std::string_view text);
// "Computer", "Kind", "Status", "Nothing".
std::string_view title(MapGrouping grouping);

std::vector<RowGroup<Check>> groups(MapGrouping grouping, const std::vector<Check>& checks,
                                    const std::vector<Machine>& machines);
// The checks not found in a computer's own list grouped, then those that were, in one "found" group.
std::vector<RowGroup<Check>> mapGroups(MapGrouping grouping, const std::vector<Check>& checks,
                                       const std::vector<Machine>& machines);
// Every group starts open while the map is filtered; unfiltered the found group is closed, and any other
// unless it is long and nothing in it is down.
bool startsOpen(MapGrouping grouping, const RowGroup<Check>& group, bool filtered);

}  // namespace velto::kit::status
