/*
 * Sorts a plan page's items into the lists of a checklist and words and counts the result. The
 * constructor pools the open lines with the held done items, orders them once, then deals them
 * out, so the three open lists share one order. activity() and counts() read the finished lists.
 */
#include "VeltoKit/projects/ProjectChecklist.h"

#include <algorithm>

#include "Platform/foundation/TextOrder.h"

namespace velto::kit {

ProjectChecklist::ProjectChecklist(const PlanPage& page, const std::map<std::string, PlanState>& holding)
    : ideas(page.ideas), problems(page.problems), checksDown(page.checksDown), count(page.count) {
    std::vector<PlanLine> lines = page.working;
    lines.insert(lines.end(), page.todo.begin(), page.todo.end());
    for (const auto& item : page.done) {
        // A held done item goes back among the open lines, with nobody at work on it, and its held
        // state picks the list below.
        if (holding.count(item.id)) lines.push_back(PlanLine{item, {}});
        else done.push_back(item);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const PlanLine& a, const PlanLine& b) {
        if (a.item.position != b.item.position) return a.item.position < b.item.position;
        return platform::compareText(a.item.title, b.item.title) < 0;
    });
    for (auto& line : lines) {
        auto held = holding.find(line.item.id);
        const PlanState::Case state = held != holding.end() ? held->second.kind() : line.item.state.kind();
        // Review is tested first, so a line waiting for a look stays there even while someone is
        // at work on it. A line whose state isn't working still counts as working when atWork has
        // entries.
        if (state == PlanState::Case::review) review.push_back(std::move(line));
        else if (state == PlanState::Case::working || !line.atWork.empty()) working.push_back(std::move(line));
        else todo.push_back(std::move(line));
    }
}

std::optional<std::string> checklistActivity(std::size_t working, std::size_t review) {
    std::string out;
    if (working > 0) out = std::to_string(working) + " working now";
    if (review > 0) out += (out.empty() ? "" : ", ") + std::to_string(review) + " to look at";
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> ProjectChecklist::activity() const { return checklistActivity(working.size(), review.size()); }

std::map<std::string, int64_t> ProjectChecklist::counts() const {
    auto n = [](const auto& list) { return static_cast<int64_t>(list.size()); };
    // The steps come from the page's own count, not from the list sizes, so the two need not add
    // up.
    return {{"working", n(working)}, {"review", n(review)},   {"todo", n(todo)},
            {"done", n(done)},       {"ideas", n(ideas)},     {"problems", n(problems) + n(checksDown)},
            {"steps", count.total},  {"stepsDone", count.done}};
}

}  // namespace velto::kit
