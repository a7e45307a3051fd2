/*
 * Narrows, sorts and groups checks for the map, and decides which groups start open. Each step
 * takes checks and returns new lists, keeping no state between calls. Grouping keeps the checks
 * that came from computers' own lists apart under the id foundGroup, and startsOpen later
 * recognises that group by the same id. The raw words of sortings and groupings are read back by
 * comparing with rawValue, so each word is written in one place.
 */
#include "VeltoKit/status/CheckMap.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit::status {

namespace {

// Name, kind, needs, path and port, as the search looks through them.
std::string searchedText(const Check& c) {
    // Fields are joined by spaces, so a search can run across two of them. Name "Web", kind
    // "service", a need of "db", no path and port 8080 give "web service db  8080", which "service
    // db" matches.
    std::string text = c.name + " " + c.kind + " ";
    for (size_t i = 0; i < c.dependsOn.size(); ++i) text += (i ? " " : "") + c.dependsOn[i];
    text += " " + c.path.value_or("") + " " + (c.port ? std::to_string(*c.port) : "");
    return platform::lowercased(text);
}

}  // namespace

bool MapFilter::isOn() const {
    return !platform::trimWhitespace(search).empty() || machine || kind || state || listed;
}

std::vector<Check> MapFilter::shown(const std::vector<Check>& checks, std::optional<Part> ignoring) const {
    const std::string needle = platform::lowercased(platform::trimWhitespace(search));
    // With nothing to ignore, the empty optional differs from every part, so all four narrowings
    // apply.
    auto applies = [&](Part p) { return ignoring != p; };
    std::vector<Check> out;
    for (const auto& c : checks) {
        if (applies(Part::machine) && machine && *machine != c.machine) continue;
        if (applies(Part::kind) && kind && *kind != c.kind) continue;
        if (applies(Part::state) && state && *state != c.state) continue;
        // A check without a presence differs from any picked one, so it is left out as soon as
        // this narrowing is set.
        if (applies(Part::listed) && listed && listed != c.presence) continue;
        if (!needle.empty() && searchedText(c).find(needle) == std::string::npos) continue;
        out.push_back(c);
    }
    return out;
}

std::string_view rawValue(MapSorting sorting) {
    switch (sorting) {
    case MapSorting::problems: return "problems";
    case MapSorting::name: return "name";
    case MapSorting::recent: return "recent";
    }
    return "problems";
}

std::optional<MapSorting> mapSortingFromRaw(std::string_view text) {
    for (auto s : allMapSortings)
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

std::string_view title(MapSorting sorting) {
    switch (sorting) {
    case MapSorting::problems: return "Problems first";
    case MapSorting::name: return "A to Z";
    case MapSorting::recent: return "Last changed";
    }
    return "Problems first";
}

// Sorts its own copy, so the caller's list keeps its order. Sorting by recent returns before a
// collator is made, as it compares no names.
std::vector<Check> sorted(MapSorting sorting, std::vector<Check> checks, const char* locale) {
    if (sorting == MapSorting::recent) {
        // Newest first; no `since` is the distant past.
        std::stable_sort(checks.begin(), checks.end(), [](const Check& a, const Check& b) {
            // When b has no time, a goes first only if it has one. Two checks without times
            // therefore give false both ways, which keeps the order strict and leaves them as they
            // were.
            if (!b.since) return a.since.has_value();
            return a.since && *a.since > *b.since;
        });
        return checks;
    }
    const NameOrder names(locale);
    if (sorting == MapSorting::problems) {
        sortByProblems(checks, names);
    } else {
        std::stable_sort(checks.begin(), checks.end(),
                         [&](const Check& a, const Check& b) { return names.compare(a.name, b.name) < 0; });
    }
    return checks;
}

std::string_view rawValue(MapGrouping grouping) {
    switch (grouping) {
    case MapGrouping::machine: return "machine";
    case MapGrouping::kind: return "kind";
    case MapGrouping::state: return "state";
    case MapGrouping::none: return "none";
    }
    return "none";
}

std::optional<MapGrouping> mapGroupingFromRaw(std::string_view text) {
    for (auto g : allMapGroupings)
        if (rawValue(g) == text) return g;
    return std::nullopt;
}

std::string_view title(MapGrouping grouping) {
    switch (grouping) {
    case MapGrouping::machine: return "Computer";
    case MapGrouping::kind: return "Kind";
    case MapGrouping::state: return "Status";
    case MapGrouping::none: return "Nothing";
    }
    return "Nothing";
}

// Without grouping, all checks go into one group, or no group when there are none. Otherwise the
// grouping picks a key function and the preferred order of keys, and bucket splits the checks by
// them.
std::vector<RowGroup<Check>> groups(MapGrouping grouping, const std::vector<Check>& checks,
                                    const std::vector<Machine>& machines) {
    std::vector<RowGroup<Check>> out;
    if (grouping == MapGrouping::none) {
        if (!checks.empty()) out.push_back(RowGroup<Check>{"all", "Everything", checks});
        return out;
    }
    std::vector<std::string> order;
    // A plain function pointer is enough because the lambdas below capture nothing; one that
    // captured would no longer convert to it.
    std::string (*keyOf)(const Check&) = nullptr;
    switch (grouping) {
    case MapGrouping::machine:
        for (const auto& m : machines) order.push_back(m.id);
        keyOf = [](const Check& c) { return c.machine; };
        break;
    case MapGrouping::kind:
        order = Check::kindOrder();
        keyOf = [](const Check& c) { return c.kind; };
        break;
    case MapGrouping::state:
    case MapGrouping::none:
        order = {"down", "unknown", "ok", "off"};
        keyOf = [](const Check& c) { return std::string(rawValue(c.state)); };
        break;
    }
    for (auto& b : bucket(checks, keyOf, order)) {
        std::string groupTitle;
        if (grouping == MapGrouping::machine) {
            // A check may name a computer that isn't in machines; its group then shows the bare id
            // as its title.
            auto m = std::find_if(machines.begin(), machines.end(), [&](const Machine& m) { return m.id == b.id; });
            groupTitle = m == machines.end() ? b.id : m->label;
        } else if (grouping == MapGrouping::kind) {
            groupTitle = Check::kindLabel(b.id);
        } else {
            // The bucket's id is only text, so the title comes from the state of its first row.
            // This relies on bucket giving no empty groups.
            groupTitle = std::string(word(status(b.rows.front().state)));
        }
        out.push_back(RowGroup<Check>{b.id, std::move(groupTitle), std::move(b.rows)});
    }
    return out;
}

std::vector<RowGroup<Check>> mapGroups(MapGrouping grouping, const std::vector<Check>& checks,
                                       const std::vector<Machine>& machines) {
    std::vector<Check> own, found;
    // One pass splits the checks and keeps their order in both halves, so a list sorted beforehand
    // stays sorted inside the groups.
    for (const auto& c : checks) (c.found ? found : own).push_back(c);
    auto out = groups(grouping, own, machines);
    if (!found.empty())
        out.push_back(RowGroup<Check>{std::string(foundGroup), "Also found on your machines", std::move(found)});
    return out;
}

// The order of the tests matters: a filter opens even the found group, and that group is ruled out
// before size or state counts, so a down check in it doesn't open it. Exactly longGroup rows still
// counts as short; one more and the group opens only if something in it is down.
bool startsOpen(MapGrouping grouping, const RowGroup<Check>& group, bool filtered) {
    if (filtered) return true;
    if (group.id == foundGroup) return false;
    if (grouping == MapGrouping::none) return true;
    if (group.rows.size() <= longGroup) return true;
    return std::any_of(group.rows.begin(), group.rows.end(), [](const Check& c) { return c.state == HubState::down; });
}

}  // namespace velto::kit::status
