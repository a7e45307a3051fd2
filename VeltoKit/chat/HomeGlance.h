#pragma once
// The home screen's summary of how far the projects' plans have come.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto::kit {

struct PlanCount;

struct HomeGlance {
    int64_t projects = 0;
    int64_t stepsDone = 0;
    int64_t stepsTotal = 0;
    int64_t problems = 0;
    int64_t problemProjects = 0;
    int64_t ideas = 0;
    int64_t ideaProjects = 0;

    // None while the counts are not known yet; sums saturate.
    static std::optional<HomeGlance> make(const std::optional<std::vector<PlanCount>>& counts);

    // Done over total in whole percent, cut; none without steps.
    std::optional<int64_t> percent() const;
    // From 0 to 1.
    double fraction() const;
    // "3 of 10 steps".
    std::string stepsLine() const;
    // "In 1 project", "In 4 projects", or the text for none when the count is 0.
    static std::string spread(int64_t count, int64_t projects, const std::string& none);

    bool operator==(const HomeGlance&) const = default;
};

}  // namespace velto::kit
