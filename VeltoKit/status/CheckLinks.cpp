#include "VeltoKit/status/CheckLinks.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace velto::kit::status {

CheckLinks::CheckLinks(const std::vector<Check>& checks) {
    for (const auto& c : checks) {
        byName.insert_or_assign(c.name, c);
        for (const auto& need : c.dependsOn) neededBy[need].push_back(c);
    }
}

std::vector<Check> CheckLinks::stopsWith(const std::string& name) const {
    std::vector<Check> out;
    std::deque<std::string> queue{name};
    std::unordered_set<std::string> seen{name};
    while (!queue.empty()) {
        const std::string next = std::move(queue.front());
        queue.pop_front();
        auto needers = neededBy.find(next);
        if (needers == neededBy.end()) continue;
        for (const auto& c : needers->second) {
            if (!seen.insert(c.name).second) continue;
            out.push_back(c);
            queue.push_back(c.name);
        }
    }
    return out;
}

namespace {

// The names from which a matching name can be reached through the checks that need them. A way down
// that may not pass a name twice reaches just what plain reachability does, so walking up from the
// matches once answers for every name, in time linear in the links however they cross.
std::unordered_set<std::string> reachingMatch(const std::vector<Check>& checks, const std::set<std::string>& matching) {
    std::unordered_map<std::string, std::vector<const std::string*>> needs;
    for (const auto& c : checks)
        for (const auto& need : c.dependsOn) needs[c.name].push_back(&need);
    std::unordered_set<std::string> reached(matching.begin(), matching.end());
    std::vector<std::string> stack(matching.begin(), matching.end());
    while (!stack.empty()) {
        const std::string name = std::move(stack.back());
        stack.pop_back();
        auto up = needs.find(name);
        if (up == needs.end()) continue;
        for (const std::string* need : up->second)
            if (reached.insert(*need).second) stack.push_back(*need);
    }
    return reached;
}

std::vector<Check> sortedCopy(std::vector<Check> checks, const NameOrder& names) {
    sortByProblems(checks, names);
    return checks;
}

}  // namespace

std::vector<ConnectionRow> connections(const std::vector<Check>& checks, const std::set<std::string>& matching,
                                       const char* locale) {
    const CheckLinks links(checks);
    if (links.neededBy.empty()) return {};
    const auto reaching = reachingMatch(checks, matching);
    const NameOrder names(locale);

    std::vector<Check> tops;
    for (const auto& c : checks)
        if (c.dependsOn.empty() && links.neededBy.contains(c.name) && reaching.contains(c.name)) tops.push_back(c);

    // Depth first without recursion, so a long chain of needs can't run the stack out. Each entry is a
    // check to show with the way above it.
    struct Visit {
        Check check;
        std::vector<std::string> way;
    };
    std::vector<ConnectionRow> rows;
    std::vector<Visit> stack;
    const auto ordered = sortedCopy(tops, names);
    for (auto top = ordered.rbegin(); top != ordered.rend(); ++top) stack.push_back(Visit{*top, {}});
    while (!stack.empty()) {
        Visit v = std::move(stack.back());
        stack.pop_back();
        std::vector<std::string> below = v.way;
        below.push_back(v.check.name);
        std::string id;
        for (size_t i = 0; i < below.size(); ++i) id += (i ? "\x1F" : "") + below[i];
        const bool faded = !matching.contains(v.check.name);
        rows.push_back(ConnectionRow{std::move(id), v.check, static_cast<int>(v.way.size()), faded});

        auto needers = links.neededBy.find(v.check.name);
        if (needers == links.neededBy.end()) continue;
        const std::unordered_set<std::string> onWay(v.way.begin(), v.way.end());
        std::vector<Check> next;
        for (const auto& c : needers->second)
            if (!onWay.contains(c.name)) next.push_back(c);
        next = sortedCopy(std::move(next), names);
        for (auto c = next.rbegin(); c != next.rend(); ++c) stack.push_back(Visit{*c, below});
    }
    return rows;
}

int standingAlone(const std::vector<Check>& checks) {
    const CheckLinks links(checks);
    int count = 0;
    for (const auto& c : checks)
        if (c.dependsOn.empty() && !links.neededBy.contains(c.name)) ++count;
    return count;
}

}  // namespace velto::kit::status
