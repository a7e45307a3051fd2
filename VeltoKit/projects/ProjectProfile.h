#pragma once
// The profiles the hub keeps for projects (colour, icon, description, instructions), the change sent to
// save one, and the look a project is shown with: its profile's colour and icon when usable, else a
// default derived from its id, so the same id always looks the same.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

struct ProjectLook;

struct ProjectProfile {
    static constexpr std::int64_t maxDescription = 280;
    static constexpr std::int64_t maxDescriptionLines = 2;
    static constexpr std::int64_t maxInstructions = 8000;

    std::string project;
    std::optional<std::string> color;
    std::optional<std::string> icon;
    std::optional<std::string> description;
    std::optional<std::string> instructions;
    std::optional<platform::Date> updatedAt;
    std::string updatedBy;

    const std::string& id() const { return project; }
    ProjectLook look() const;

    // Fails without a text "project"; every other key falls back on its own.
    static ProjectProfile read(const platform::json::Obj& o);
    bool operator==(const ProjectProfile&) const = default;
};

// The reply of "project.profile.list".
struct ProjectProfiles {
    std::vector<ProjectProfile> profiles;

    ProjectProfiles() = default;
    explicit ProjectProfiles(std::vector<ProjectProfile> list) : profiles(std::move(list)) {}

    const ProjectProfile* operator[](const std::string& project) const;
    ProjectLook look(const std::string& project) const;
    // Replaces the profile of the same project in place, or adds it and keeps the list in id order.
    void put(ProjectProfile profile);

    static ProjectProfiles read(const platform::json::Obj& o);
    bool operator==(const ProjectProfiles&) const = default;
};

// Each field: none leaves the hub's value, a none inside clears it, a text sets it.
struct ProjectProfileChange {
    using Field = std::optional<std::optional<std::string>>;
    Field color;
    Field icon;
    Field description;
    Field instructions;

    bool isEmpty() const { return !color && !icon && !description && !instructions; }
    // The given fields, a cleared one as null; written into `out` in field order.
    void write(platform::json::Ordered& out) const;
    // The same with sorted keys.
    std::string sortedText() const;
    bool operator==(const ProjectProfileChange&) const = default;
};

struct ProjectColor {
    std::string hex;  // "#" and six upper-case hex digits
    double red = 0;
    double green = 0;
    double blue = 0;

    struct Named {
        std::string_view name;
        std::string_view hex;
    };
    static const std::array<Named, 12> palette;
    // The palette's names without "gray".
    static const std::vector<std::string>& defaults();

    // A palette name in any case, or "#" and exactly six hex digits; white space around is dropped.
    static std::optional<ProjectColor> resolve(const std::optional<std::string>& text);
    bool operator==(const ProjectColor&) const = default;
};

struct ProjectIcons {
    static const std::array<std::string_view, 40> all;
    static const std::array<std::string_view, 26> defaults;
    static bool has(std::string_view name);
};

struct ProjectLook {
    ProjectColor color;
    std::string icon;

    static ProjectLook defaultLook(const std::string& project);
    static ProjectLook of(const std::string& project, const ProjectProfile* profile);
    static ProjectLook of(const std::string& project, const std::optional<ProjectProfile>& profile) {
        return of(project, profile ? &*profile : nullptr);
    }
    bool operator==(const ProjectLook&) const = default;
};

// "project.profile.list" {}.
PlanCall<ProjectProfiles> projectProfiles(HubAPI& api);
// "project.profile.save": the change's keys, then project and clientId, in one flat object.
PlanCall<ProjectProfile> saveProjectProfile(HubAPI& api, std::string project, ProjectProfileChange change,
                                            std::string clientId);

}  // namespace velto::kit
