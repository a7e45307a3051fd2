#pragma once
// A step's free text as one short note line, and the to-dos of a plan step split into those shown and
// the rest, work in progress first.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/inbox/TaskItem.h"

namespace velto::kit {

namespace StepNoteLine {

inline constexpr std::size_t longest = 42;

// The first plain sentence of the text's first line, when it fits: "Fixed the parser."
std::optional<std::string> line(const std::optional<std::string>& text);

}  // namespace StepNoteLine

struct StepTasks {
    static constexpr int64_t room = 2;

    std::vector<TaskItem> shown;
    std::vector<TaskItem> rest;

    StepTasks() = default;
    // Dropped to-dos are left out; the others ordered working, review, to do, done, stable within each.
    StepTasks(const std::vector<TaskItem>& tasks, int64_t room);

    int64_t more() const { return static_cast<int64_t>(rest.size()); }
    std::optional<std::string> moreText() const;
    bool isEmpty() const { return shown.empty() && rest.empty(); }

    bool operator==(const StepTasks&) const = default;
};

// The to-dos of each plan item; items whose to-dos were all dropped are left out.
std::map<std::string, StepTasks> byStep(const std::vector<TaskItem>& tasks, int64_t room);

}  // namespace velto::kit
