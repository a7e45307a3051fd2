#pragma once
// A grid of project tiles: the facts of one tile, a plan's one-line summary, and how many tiles fit on
// each side of the width, clear of a fold band when there is one.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/ProjectNow.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

struct ProjectTileFacts {
    std::string id;
    std::string name;
    std::string category;
    std::optional<double> fraction;
    std::optional<std::string> percentText;
    std::string stepsText;  // "3 of 8 steps", or "No plan yet"
    StatusWord status = StatusWord::resting;
    std::string statusWord;
    std::optional<std::string> lastChange;

    ProjectTileFacts(const status::ProjectInfo& project, const ProjectNow& now, const std::optional<PlanCount>& plan,
                     platform::Date today);
    bool operator==(const ProjectTileFacts&) const = default;
};

struct ProjectSummaryLine {
    // "2 steps in progress, 1 to review, 3 of 10 done"; none without steps.
    static std::optional<std::string> line(const std::optional<PlanCount>& count, int64_t working, int64_t review);
};

struct FoldRegion {
    double minX = 0;
    double maxX = 0;
    bool isActive = false;
    double width() const { return maxX - minX; }
    double midX() const { return (minX + maxX) * 0.5; }
    bool operator==(const FoldRegion&) const = default;
};

struct TileGridPlan {
    int64_t perSide = 1;
    double tileWidth = 0;
    double middleGap = 0;

    int64_t columns() const { return perSide * 2; }
    // One tile a side when minTile + gap is not above 0 or the count is not a usable number.
    static TileGridPlan make(double width, double minTile, double gap, const std::optional<FoldRegion>& fold);

    template <class T>
    std::vector<std::vector<T>> rows(const std::vector<T>& items) const {
        std::vector<std::vector<T>> out;
        const auto n = static_cast<std::size_t>(std::max<int64_t>(columns(), 1));
        for (std::size_t i = 0; i < items.size(); i += n)
            out.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(i),
                             items.begin() + static_cast<std::ptrdiff_t>(std::min(i + n, items.size())));
        return out;
    }
    bool operator==(const TileGridPlan&) const = default;
};

}  // namespace velto::kit
