/*
 * Adds up the step, problem and idea counts of the projects' plans and words the result for
 * display. `make` does the summing once, and the other methods only derive from the stored sums. A
 * total of 0 steps is handled before any division.
 */
#include "VeltoKit/chat/HomeGlance.h"

#include <algorithm>
#include <limits>

#include "Platform/foundation/Percent.h"
#include "VeltoKit/plans/PlanCount.h"

namespace velto::kit {

namespace {

constexpr int64_t top = std::numeric_limits<int64_t>::max();
constexpr int64_t bottom = std::numeric_limits<int64_t>::min();

// The limit is tested by subtraction before adding, because signed overflow is undefined. With `a`
// at `top - 1` and `b` at 5, `a > top - 5` holds and the result is `top`.
int64_t add(int64_t a, int64_t b) {
    if (b > 0 && a > top - b) return top;
    if (b < 0 && a < bottom - b) return bottom;
    return a + b;
}

}  // namespace

std::optional<HomeGlance> HomeGlance::make(const std::optional<std::vector<PlanCount>>& counts) {
    if (!counts) return std::nullopt;
    HomeGlance g;
    g.projects = static_cast<int64_t>(counts->size());
    for (const PlanCount& c : *counts) {
        g.stepsDone = add(g.stepsDone, c.done);
        g.stepsTotal = add(g.stepsTotal, c.total);
        g.problems = add(g.problems, c.problems);
        if (c.problems > 0) ++g.problemProjects;
        g.ideas = add(g.ideas, c.ideas);
        if (c.ideas > 0) ++g.ideaProjects;
    }
    return g;
}

std::optional<int64_t> HomeGlance::percent() const {
    if (stepsTotal == 0) return std::nullopt;
    if (auto p = platform::percentOf(stepsDone, stepsTotal, platform::PercentRounding::down)) return p;
    // Past what 64 bits hold, held to their range.
    return (stepsDone < 0) != (stepsTotal < 0) ? bottom : top;
}

double HomeGlance::fraction() const {
    if (stepsTotal == 0) return 0;
    return std::clamp(static_cast<double>(stepsDone) / static_cast<double>(stepsTotal), 0.0, 1.0);
}

std::string HomeGlance::stepsLine() const {
    return std::to_string(stepsDone) + " of " + std::to_string(stepsTotal) + " steps";
}

// `count` only decides whether there is anything to tell; the number shown is `projects`.
std::string HomeGlance::spread(int64_t count, int64_t projects, const std::string& none) {
    if (count == 0) return none;
    if (projects == 1) return "In 1 project";
    return "In " + std::to_string(projects) + " projects";
}

}  // namespace velto::kit
