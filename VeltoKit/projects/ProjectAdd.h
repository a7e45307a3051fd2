#pragma once
// Adding a project on one of the user's computers: the order, the hub's facts and answer, what one
// attempt came to, and the three hub actions ("project.categories" 20 s, "project.add" 75 s,
// "project.folder.make" 20 s). Hub failures pass through unchanged; `api` must outlive a call.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

enum class ProjectKindChoice { code, writing, research, other };
inline constexpr std::array<ProjectKindChoice, 4> allProjectKindChoices{
    ProjectKindChoice::code, ProjectKindChoice::writing, ProjectKindChoice::research, ProjectKindChoice::other};
std::string_view rawValue(ProjectKindChoice kind);
// "Code", "Writing", "Research", "Other".
std::string title(ProjectKindChoice kind);
std::optional<ProjectKindChoice> projectKindChoiceFromRaw(std::string_view text);

enum class BringInMode { use, copy };
inline constexpr std::array<BringInMode, 2> allBringInModes{BringInMode::use, BringInMode::copy};
std::string_view rawValue(BringInMode mode);
std::optional<BringInMode> bringInModeFromRaw(std::string_view text);

// The order of "project.add"; a field that is none is left out.
struct NewProject {
    std::string name;
    std::optional<std::string> category;
    std::optional<ProjectKindChoice> kind;
    std::optional<std::string> what;
    std::optional<std::string> computer;
    std::optional<std::string> fromFolder;
    std::optional<BringInMode> mode;
    std::string clientId;

    platform::json::Ordered toJson() const;
    bool operator==(const NewProject&) const = default;
};

struct MakeFolderOrder {
    std::optional<std::string> computer;
    std::string clientId;
    platform::json::Ordered toJson() const;
};

// The reply of "project.categories"; each key reads on its own, only a reply that isn't an object fails.
struct ProjectCategories {
    struct Category {
        std::string name;
        std::int64_t projects = 0;
        static Category read(const platform::json::Obj& o);
        bool operator==(const Category&) const = default;
    };
    struct Computer {
        std::string name;
        bool connected = false;
        bool projectsFolder = false;
        // "not connected", "connected, has the projects folder", "connected, no projects folder yet".
        std::string words() const;
        static Computer read(const platform::json::Obj& o);
        bool operator==(const Computer&) const = default;
    };

    std::vector<Category> categories;
    std::vector<Computer> computers;
    std::optional<std::string> defaultComputer;
    bool ready = false;
    std::optional<std::string> why;
    std::optional<std::string> missingFolder;
    std::optional<std::string> notice;

    // The first computer of exactly that name; none for no name.
    std::optional<Computer> computer(const std::optional<std::string>& name) const;

    static ProjectCategories read(const platform::json::Obj& o);
    bool operator==(const ProjectCategories&) const = default;
};

// The reply of "project.add" and "project.folder.make"; only a reply that isn't an object fails.
struct ProjectAddAnswer {
    enum class State { done, exists, failed, unknown };
    State state = State::unknown;
    std::string detail;
    std::optional<std::string> project;
    std::optional<std::string> computer;

    static ProjectAddAnswer read(const platform::json::Obj& o);
    bool operator==(const ProjectAddAnswer&) const = default;
};

// What one attempt came to, as the screen shows it.
struct ProjectAddResult {
    enum class Case { added, exists, noFolder, folderGone, notConnected, failed };
    Case kind = Case::failed;
    std::string project;                  // added, exists
    std::optional<std::string> computer;  // added (may be none); noFolder, folderGone, notConnected
    std::string detail;                   // added, exists
    std::string path;                     // folderGone
    std::string text;                     // failed

    static ProjectAddResult added(std::string project, std::optional<std::string> computer, std::string detail);
    static ProjectAddResult exists(std::string project, std::string detail);
    static ProjectAddResult noFolderYet(std::string computer);
    static ProjectAddResult folderGone(std::string computer, std::string path);
    static ProjectAddResult notConnected(std::string computer);
    static ProjectAddResult failed(std::string text);

    // "Added", "Already exists", "No projects folder yet", "Projects folder is gone", "Not connected",
    // "Didn't work".
    std::string_view label() const;

    static ProjectAddResult of(const ProjectAddAnswer& answer);
    // A failed "project.add", told by the message and the chosen computer's facts.
    static ProjectAddResult refused(const std::string& message,
                                    const std::optional<ProjectCategories::Computer>& computer,
                                    const std::optional<std::string>& missingFolder);
    // folderGone when a missing path is given, else noFolder.
    static ProjectAddResult noFolder(const std::string& computer, const std::optional<std::string>& missing);

    bool operator==(const ProjectAddResult&) const = default;
};

PlanCall<ProjectCategories> projectCategories(HubAPI& api);
PlanCall<ProjectAddAnswer> addProject(HubAPI& api, NewProject order);
PlanCall<ProjectAddAnswer> makeProjectsFolder(HubAPI& api, std::optional<std::string> computer, std::string clientId);

}  // namespace velto::kit
