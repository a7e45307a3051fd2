#pragma once
// Who gets a skill or a connector of the home library: which bots (every bot but some, or a list) and in
// which projects (every project, or a list). Bot ids compare as exact text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::kit {

struct Reach {
    bool allBots = true;
    std::vector<std::string> bots;     // while allBots is false
    std::vector<std::string> botsOff;  // while allBots is true
    bool allProjects = true;
    std::vector<std::string> projects;  // while allProjects is false

    // Every bot not left out, or the bots listed.
    bool gives(std::string_view bot) const;

    bool operator==(const Reach&) const = default;
};

}  // namespace velto::kit

// Feeds allBots, bots, botsOff, allProjects and projects, in that order; a list by its count, then each id.
template <>
struct std::hash<velto::kit::Reach> {
    size_t operator()(const velto::kit::Reach& r) const noexcept;
};
