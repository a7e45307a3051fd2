#pragma once
// What a screen of add-ons does with the list: the filter (search, kind, missing only, listed state, a
// condition per app), three sort orders and three groupings. Pure; no input list is changed.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/devices/RowGroup.h"
#include "VeltoKit/library/AddOnApp.h"
#include "VeltoKit/status/HubState.h"
#include "VeltoKit/status/StatusRows.h"

namespace velto::kit {

enum class AppFilter { has, not_ };
// "Has it", "Doesn't have it".
std::string_view words(AppFilter filter);

struct AddOnFilter {
    // One condition, named so that it can be left out of a test.
    struct Part {
        enum class Kind { app, kind, missing, listed };
        Kind which = Kind::kind;
        AddOnApp app;  // with app

        static Part onApp(AddOnApp app) { return Part{Kind::app, std::move(app)}; }
        static Part ofKind() { return Part{Kind::kind, {}}; }
        static Part missing() { return Part{Kind::missing, {}}; }
        static Part listed() { return Part{Kind::listed, {}}; }
        bool operator==(const Part& other) const {
            return which == other.which && (which != Kind::app || app == other.app);
        }
    };

    std::string search;
    std::optional<std::string> kind;
    bool missingOnly = false;
    std::optional<status::Presence> listed;
    std::map<AddOnApp, AppFilter> apps;

    // The listed states a screen offers: new, gone.
    static const std::vector<status::Presence>& listedStates();

    bool isOn() const;
    // No condition, has, doesn't have, and back to none.
    void step(const AddOnApp& app);
    // The add-ons that pass every test but the one `ignoring` names, in their order.
    std::vector<status::AddOn> shown(const std::vector<status::AddOn>& addOns,
                                     const std::optional<Part>& ignoring = std::nullopt) const;

    bool operator==(const AddOnFilter&) const = default;
};

enum class AddOnSorting { name, most, fewest };
const std::vector<AddOnSorting>& allAddOnSortings();
std::string_view rawValue(AddOnSorting sorting);
std::optional<AddOnSorting> addOnSorting(std::string_view raw);
// "A to Z", "Most apps", "Fewest apps".
std::string_view title(AddOnSorting sorting);
// A new list; names in the locale's order (the process's when none), equals keep their order.
std::vector<status::AddOn> sorted(AddOnSorting sorting, const std::vector<status::AddOn>& addOns,
                                  const char* locale = nullptr);

enum class AddOnGrouping { kind, reach, none };
const std::vector<AddOnGrouping>& allAddOnGroupings();
std::string_view rawValue(AddOnGrouping grouping);
std::optional<AddOnGrouping> addOnGrouping(std::string_view raw);
// "Kind", "How many apps", "Nothing".
std::string_view title(AddOnGrouping grouping);
std::vector<RowGroup<status::AddOn>> groups(AddOnGrouping grouping, const std::vector<status::AddOn>& addOns);
// Filtered lists, the one group of none and groups of at most 40 start open.
bool startsOpen(AddOnGrouping grouping, const RowGroup<status::AddOn>& group, bool filtered);

}  // namespace velto::kit
