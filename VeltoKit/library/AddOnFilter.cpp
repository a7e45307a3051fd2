/*
 * Narrows, orders and groups a list of add-ons for display, each step returning a new list. A
 * filter combines its conditions with "and", and `shown` can leave one of them out. Sorting and
 * grouping both lean on `reach`, the number of built-in apps that have the add-on. The raw words
 * of sortings and groupings are turned back into values by searching the same lists that give
 * their order, so a new value must be added both to its list and to its switches.
 */
#include "VeltoKit/library/AddOnFilter.h"

#include <algorithm>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/library/LibraryText.h"
#include "VeltoKit/status/Check.h"

namespace velto::kit {

std::string_view words(AppFilter filter) { return filter == AppFilter::has ? "Has it" : "Doesn't have it"; }

const std::vector<status::Presence>& AddOnFilter::listedStates() {
    static const std::vector<status::Presence> states = {status::Presence::new_, status::Presence::gone};
    return states;
}

// A search of nothing but whitespace doesn't count, which matches `shown`, where the trimmed
// search is empty and tests nothing.
bool AddOnFilter::isOn() const {
    return !platform::trimWhitespace(search).empty() || kind || missingOnly || listed || !apps.empty();
}

// Having no condition is stored as having no entry. The third step must therefore erase: isOn
// looks at whether the map is empty, and a filter stepped full circle has to equal one never
// touched.
void AddOnFilter::step(const AddOnApp& app) {
    auto at = apps.find(app);
    if (at == apps.end())
        apps.emplace(app, AppFilter::has);
    else if (at->second == AppFilter::has)
        at->second = AppFilter::not_;
    else
        apps.erase(at);
}

// An add-on is kept only if it passes every condition that is set and not ignored. Ignoring an app
// lifts the condition of that app alone; conditions on the others still apply.
std::vector<status::AddOn> AddOnFilter::shown(const std::vector<status::AddOn>& addOns,
                                              const std::optional<Part>& ignoring) const {
    using Kind = Part::Kind;
    auto skips = [&](Kind k) { return ignoring && ignoring->which == k; };
    const std::string wanted = platform::lowercased(platform::trimWhitespace(search));
    std::vector<status::AddOn> out;
    for (const auto& a : addOns) {
        if (!skips(Kind::kind) && kind && a.kind != *kind) continue;
        if (!skips(Kind::missing) && missingOnly && a.missing.empty()) continue;
        if (!skips(Kind::listed) && listed && a.presence != listed) continue;
        bool appsPass = true;
        for (const auto& app : AddOnApp::allCases()) {
            if (ignoring && ignoring->which == Kind::app && ignoring->app == app) continue;
            auto condition = apps.find(app);
            if (condition == apps.end()) continue;
            // Fails when what the app has and what is asked differ: has it under `not_`, or lacks
            // it under `has`.
            if (has(a, app) != (condition->second == AppFilter::has)) appsPass = false;
        }
        if (!appsPass) continue;
        // Both sides are lowered, so case doesn't matter. The three texts are joined by blanks, so
        // a phrase can match across them: name "Git" with description "Tools for code" is found by
        // "git tools".
        if (!wanted.empty() &&
            platform::lowercased(a.name + " " + a.whatItDoes + " " + a.source).find(wanted) == std::string::npos)
            continue;
        out.push_back(a);
    }
    return out;
}

const std::vector<AddOnSorting>& allAddOnSortings() {
    static const std::vector<AddOnSorting> all = {AddOnSorting::name, AddOnSorting::most, AddOnSorting::fewest};
    return all;
}

std::string_view rawValue(AddOnSorting sorting) {
    switch (sorting) {
        case AddOnSorting::name: return "name";
        case AddOnSorting::most: return "most";
        case AddOnSorting::fewest: return "fewest";
    }
    return "name";
}

// The match is exact, case included; an unknown word gives no value, leaving the default to the
// caller.
std::optional<AddOnSorting> addOnSorting(std::string_view raw) {
    for (auto s : allAddOnSortings())
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

std::string_view title(AddOnSorting sorting) {
    switch (sorting) {
        case AddOnSorting::name: return "A to Z";
        case AddOnSorting::most: return "Most apps";
        case AddOnSorting::fewest: return "Fewest apps";
    }
    return "A to Z";
}

// Reach decides first for `most` and `fewest`, and names break ties in both. With B in 3 apps, C
// in 1 and A in 3, `most` gives A, B, C and `fewest` gives C, A, B.
std::vector<status::AddOn> sorted(AddOnSorting sorting, const std::vector<status::AddOn>& addOns, const char* locale) {
    const status::NameOrder names(locale);
    std::vector<status::AddOn> out = addOns;
    std::stable_sort(out.begin(), out.end(), [&](const status::AddOn& a, const status::AddOn& b) {
        if (sorting != AddOnSorting::name) {
            const int ra = reach(a), rb = reach(b);
            if (ra != rb) return sorting == AddOnSorting::most ? ra > rb : ra < rb;
        }
        // Must be a strict "less than": answering true for equal names would break what
        // stable_sort requires of its comparison.
        return names.compare(a.name, b.name) < 0;
    });
    return out;
}

const std::vector<AddOnGrouping>& allAddOnGroupings() {
    static const std::vector<AddOnGrouping> all = {AddOnGrouping::kind, AddOnGrouping::reach, AddOnGrouping::none};
    return all;
}

std::string_view rawValue(AddOnGrouping grouping) {
    switch (grouping) {
        case AddOnGrouping::kind: return "kind";
        case AddOnGrouping::reach: return "reach";
        case AddOnGrouping::none: return "none";
    }
    return "none";
}

std::optional<AddOnGrouping> addOnGrouping(std::string_view raw) {
    for (auto g : allAddOnGroupings())
        if (rawValue(g) == raw) return g;
    return std::nullopt;
}

std::string_view title(AddOnGrouping grouping) {
    switch (grouping) {
        case AddOnGrouping::kind: return "Kind";
        case AddOnGrouping::reach: return "How many apps";
        case AddOnGrouping::none: return "Nothing";
    }
    return "Nothing";
}

namespace {

// Keys are the decimal texts of `reach` made in `groups`; the two must change together.
std::string reachTitle(const std::string& key) {
    if (key == "3") return "In all three apps";
    if (key == "2") return "In two apps";
    if (key == "1") return "In one app";
    if (key == "0") return "In no app";
    return key;
}

}  // namespace

// Each group carries an id, a title and its rows. Without grouping, an empty list gives no group
// at all rather than an empty "Everything".
std::vector<RowGroup<status::AddOn>> groups(AddOnGrouping grouping, const std::vector<status::AddOn>& addOns) {
    std::vector<RowGroup<status::AddOn>> out;
    if (grouping == AddOnGrouping::none) {
        if (!addOns.empty()) out.push_back({"all", "Everything", addOns});
        return out;
    }
    if (grouping == AddOnGrouping::reach) {
        // The key list puts the widest reach first, so the groups don't follow the order of the
        // input.
        auto buckets = bucket(addOns, [](const status::AddOn& a) { return std::to_string(reach(a)); }, {"3", "2", "1", "0"});
        for (auto& b : buckets) out.push_back({b.id, reachTitle(b.id), std::move(b.rows)});
        return out;
    }
    // A kind outside the known four is titled with its own text by kindLabel.
    auto buckets = bucket(addOns, [](const status::AddOn& a) { return a.kind; }, addOnKindOrder());
    for (auto& b : buckets) out.push_back({b.id, kindLabel(b.id), std::move(b.rows)});
    return out;
}

// The limit itself still counts as short: a group of 40 rows starts open and one of 41 starts
// closed, unless the list is filtered or ungrouped.
bool startsOpen(AddOnGrouping grouping, const RowGroup<status::AddOn>& group, bool filtered) {
    return filtered || grouping == AddOnGrouping::none || group.rows.size() <= longGroup;
}

}  // namespace velto::kit
