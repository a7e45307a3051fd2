#pragma once
// Hiding a project from the lists and filing it under a category: the two hub actions (20 s each), their
// replies and the rule that turns a typed category into the one sent.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

struct ProjectHideWords {
    static constexpr std::string_view hide = "Hide from Velto";
    static constexpr std::string_view show = "Show in Velto";
    static constexpr std::string_view note =
        "Hidden projects are only left out of Velto\u2019s lists. Their files, git and plan are untouched.";
};

// The reply of "project.hide"; both keys required.
struct ProjectHidden {
    std::string project;
    bool hidden = false;
    static ProjectHidden read(const platform::json::Obj& o);
    bool operator==(const ProjectHidden&) const = default;
};

// The reply of "project.category.set".
struct ProjectCategoryAnswer {
    std::string project;
    std::optional<std::string> category;
    std::string listedAs;
    static ProjectCategoryAnswer read(const platform::json::Obj& o);
    bool operator==(const ProjectCategoryAnswer&) const = default;
};

// The input of "project.category.set": a none category is sent as null (no category).
struct CategoryOrder {
    std::string project;
    std::optional<std::string> category;
    std::string clientId;
    platform::json::Ordered toJson() const;
};

// Trimmed of blanks (not line breaks); none when empty or "unsorted" in any case.
std::optional<std::string> cleanCategory(std::string_view text);

// "project.hide" {project, hidden, clientId}.
PlanCall<ProjectHidden> hideProject(HubAPI& api, std::string project, bool hidden, std::string clientId);
// "project.category.set" {project, category, clientId}; the category is sent as given.
PlanCall<ProjectCategoryAnswer> setProjectCategory(HubAPI& api, std::string project,
                                                   std::optional<std::string> category, std::string clientId);

}  // namespace velto::kit
