/*
 * Prepares what project tiles show and how they are laid out. Facts and summary lines turn counts
 * and times into finished words, while the grid plan splits a width into two halves with equal
 * columns around a middle gap, which widens for a fold.
 */
#include "VeltoKit/projects/ProjectTiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VeltoKit/foundation/UsageWords.h"

namespace velto::kit {

ProjectTileFacts::ProjectTileFacts(const status::ProjectInfo& project, const ProjectNow& now,
                                   const std::optional<PlanCount>& plan, platform::Date today)
    : id(project.id), name(project.name), category(project.category) {
    if (plan && plan->total >= 1) {
        // Capped at 1 so that a plan with more steps done than its total cannot overfill the bar.
        fraction = std::min(static_cast<double>(plan->done) / static_cast<double>(plan->total), 1.0);
        percentText = plan->percentText();
        stepsText = std::to_string(plan->done) + " of " + std::to_string(plan->total) + " steps";
    } else {
        stepsText = "No plan yet";
    }
    status = now.asking >= 1 ? StatusWord::needsYou : now.working >= 1 ? StatusWord::working : StatusWord::resting;
    statusWord = std::string(word(status));
    std::optional<platform::Date> last = project.lastChanged;
    // The later of the project's own change and its last chat wins; either may be missing.
    if (auto chat = now.lastChat(); chat && (!last || *chat > *last)) last = chat;
    if (last) lastChange = readingAge(*last, today);
}

// With 1 step working, 2 in review and 3 of 8 done this gives "1 step in progress, 2 to review, 3
// of 8 done".
std::optional<std::string> ProjectSummaryLine::line(const std::optional<PlanCount>& count, int64_t working, int64_t review) {
    if (!count || count->total < 1) return std::nullopt;
    std::string out;
    if (working >= 1) out = std::to_string(working) + (working == 1 ? " step" : " steps") + " in progress, ";
    if (review > 0) out += std::to_string(review) + " to review, ";
    return out + std::to_string(count->done) + " of " + std::to_string(count->total) + " done";
}

// Width 610, least tile 140 and gap 10 without a fold give sides of 300, floor(310 / 150) = 2
// tiles per side, each (300 - 10) / 2 = 145 wide.
TileGridPlan TileGridPlan::make(double width, double minTile, double gap, const std::optional<FoldRegion>& fold) {
    const double w = width > 1 ? width : 1;  // also a NaN width
    double middle = gap, left = (w - gap) * 0.5, right = left;
    if (fold && (fold->isActive || fold->minX < fold->maxX)) {
        const double m = fold->midX();
        if (m > 0 && m < w) {
            middle = fold->isActive ? 2 * gap + fold->width() : std::max(gap, fold->width());
            left = m - middle / 2;
            right = w - m - middle / 2;
        }
    }
    // The narrower side sets the columns for both; width left on the wider side goes into the
    // middle gap at the end.
    double side = std::min(left, right);
    if (!(side > 1)) side = 1;
    int64_t perSide = 1;
    const double n = std::floor((side + gap) / (minTile + gap));
    // The range is tested before the cast, since converting NaN, infinity or a huge value to an
    // integer is undefined. Such results keep one tile per side.
    if (minTile + gap > 0 && std::isfinite(n) && n >= 1 && n < static_cast<double>(std::numeric_limits<int32_t>::max()))
        perSide = static_cast<int64_t>(n);
    const double tile = (side - gap * static_cast<double>(perSide - 1)) / static_cast<double>(perSide);
    const double leftOver = w - 2 * (gap * static_cast<double>(perSide - 1) + tile * static_cast<double>(perSide));
    return TileGridPlan{perSide, tile, std::max(middle, leftOver)};
}

}  // namespace velto::kit
