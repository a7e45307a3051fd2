/*
 * Ranks projects by the newest update among their chats: one pass over the chats keeps the latest
 * time per project, then a stable sort puts later times first.
 */
#include "VeltoKit/projects/ProjectOrder.h"

#include <algorithm>
#include <limits>
#include <map>

namespace velto::kit {

std::vector<ProjectProgress> byActivity(const std::vector<ProjectProgress>& projects, const std::vector<Chat>& chats) {
    std::map<std::string, platform::Date> latest;
    for (const auto& c : chats) {
        if (!c.project) continue;
        auto [at, added] = latest.emplace(*c.project, c.updatedAt);
        if (!added && at->second < c.updatedAt) at->second = c.updatedAt;
    }
    // Minus infinity sorts before every finite time, so projects without chats land last and tie
    // among themselves.
    const platform::Date never{-std::numeric_limits<double>::infinity()};
    auto last = [&](const ProjectProgress& p) {
        auto found = latest.find(p.project);
        return found == latest.end() ? never : found->second;
    };
    std::vector<ProjectProgress> out;
    for (const auto& p : projects)
        if (p.count.total > 0) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return last(b) < last(a); });
    return out;
}

}  // namespace velto::kit
