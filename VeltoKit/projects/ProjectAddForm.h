#pragma once
// What the user edits on the add-a-project screen: the rules for a project's and a category's name, the
// previews shown while typing, what blocks an add before anything is sent, and the order it becomes.

#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/projects/ProjectAdd.h"

namespace velto::kit {

struct ProjectAddForm {
    std::string name;
    std::optional<std::string> category;
    std::string newCategory;
    bool makingCategory = false;
    std::string what;
    ProjectKindChoice kind = ProjectKindChoice::other;
    std::optional<std::string> computer;
    std::optional<std::string> folder;
    BringInMode mode = BringInMode::use;

    std::string cleanName() const;
    // The words of `what` with single spaces between them.
    std::string cleanWhat() const;
    std::optional<std::string> chosenCategory() const;
    std::optional<std::string> nameProblem() const;
    std::optional<std::string> categoryProblem() const;
    bool canAdd() const;
    std::string agentsPreview() const;
    std::string startsWith() const;

    // None when the text passes; a name allows 60 characters and dashes, a category 40 and no dashes.
    static std::optional<std::string> problem(const std::string& text, bool isCategory);
    std::optional<std::string> newCategoryNote(const std::vector<ProjectCategories::Category>& existing,
                                               const std::optional<std::string>& computer) const;
    // Takes the folder; an empty name becomes the folder's name when that passes the name rule.
    void choose(const std::string& folder);
    std::optional<ProjectAddResult> upfront(const std::optional<ProjectCategories>& categories) const;
    std::optional<ProjectAddResult> blocker(const std::optional<ProjectCategories::Computer>& computer,
                                            const std::optional<std::string>& missingFolder) const;
    NewProject order(const std::string& clientId) const;

    bool operator==(const ProjectAddForm&) const = default;
};

}  // namespace velto::kit
