#pragma once
// A project's files as the hub lists and previews them, and the four hub actions of files (20 s each).
// Paths are shown and sent back, never opened here. Hub failures pass through unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/SwitchState.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

enum class ProjectFileKind { image, document, text, other };
inline constexpr std::array<ProjectFileKind, 4> allProjectFileKinds{ProjectFileKind::image, ProjectFileKind::document,
                                                                    ProjectFileKind::text, ProjectFileKind::other};
std::string_view rawValue(ProjectFileKind kind);

enum class ProjectFileFilter { all, images, documents, text };
inline constexpr std::array<ProjectFileFilter, 4> allProjectFileFilters{
    ProjectFileFilter::all, ProjectFileFilter::images, ProjectFileFilter::documents, ProjectFileFilter::text};
std::string_view rawValue(ProjectFileFilter filter);
// "All", "Pictures", "Documents", "Notes and code".
std::string_view title(ProjectFileFilter filter);

struct ProjectFile {
    std::string name;
    std::string path;
    ProjectFileKind kind = ProjectFileKind::other;
    std::int64_t bytes = 0;
    std::optional<platform::Date> modifiedAt;
    bool tooBig = false;
    std::string computer;
    std::optional<std::string> madeBy;
    bool hasPreview = false;

    const std::string& id() const { return path; }
    // "12 KB"
    std::string size() const;
    // Who made it, or "In the folder".
    std::string maker() const;

    // Fails only without a text "path".
    static ProjectFile read(const platform::json::Obj& o);
    bool operator==(const ProjectFile&) const = default;
};

// The reply of "project.files.list".
struct ProjectFilesList {
    SwitchState state = SwitchState::unknown;
    std::string detail;
    std::string project;
    std::optional<std::string> computer;
    std::vector<ProjectFile> files;
    std::int64_t total = 0;
    bool truncated = false;
    std::optional<std::string> signature;
    std::optional<platform::Date> checkedAt;

    // `total` of none counts the files.
    static ProjectFilesList make(SwitchState state, std::string detail, std::string project,
                                 std::optional<std::string> computer, std::vector<ProjectFile> files,
                                 std::optional<std::int64_t> total, bool truncated,
                                 std::optional<std::string> signature, std::optional<platform::Date> checkedAt);
    std::vector<ProjectFile> images() const;

    static ProjectFilesList read(const platform::json::Obj& o);
    bool operator==(const ProjectFilesList&) const = default;
};

// The reply of "project.files.preview"; only a reply that isn't an object fails.
struct ProjectFilePreview {
    enum class Kind { image, text, none };
    SwitchState state = SwitchState::unknown;
    std::string detail;
    std::string path;
    Kind type = Kind::none;
    std::optional<std::string> data;  // the picture's bytes
    std::optional<std::string> text;
    bool truncated = false;
    std::optional<std::string> hash;

    static ProjectFilePreview read(const platform::json::Obj& o);
    bool operator==(const ProjectFilePreview&) const = default;
};

// "project.files.list" {project, kind, limit}.
PlanCall<ProjectFilesList> projectFiles(HubAPI& api, std::string project, ProjectFileFilter filter,
                                        std::int64_t limit);
// "project.files.preview" {project, path, chars?}.
PlanCall<ProjectFilePreview> projectFilePreview(HubAPI& api, std::string path, std::string project,
                                                std::optional<std::int64_t> chars);
// "project.files.watch" / "project.files.refresh" {project}; replies aren't looked at.
PlanCall<platform::Done> watchProjectFiles(HubAPI& api, std::string project);
PlanCall<platform::Done> refreshProjectFiles(HubAPI& api, std::string project);

}  // namespace velto::kit
