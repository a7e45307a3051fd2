#pragma once
// The places where the hub finds projects on one computer, the words a screen shows for a place, and the
// four hub actions over them (20 s each), which all answer with the computer's list of places. Paths are
// shown and sent back, never opened here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

struct ProjectLocations {
    enum class State { done, exists, failed, preview, unknown };
    enum class Kind { folder, project };
    enum class Source { setting, added, inPlace };

    struct Row {
        std::string path;
        std::string shown;
        Kind kind = Kind::folder;
        Source source = Source::added;
        bool exists = true;
        std::int64_t projects = 0;
        std::vector<std::string> names;
        std::int64_t clashes = 0;
        bool removable = true;

        const std::string& id() const { return path; }
        // "Home" for "~", else the place's last path component.
        std::string title() const;
        std::string kindWords() const;
        std::string line() const;

        static Row read(const platform::json::Obj& o);
        bool operator==(const Row&) const = default;
    };

    struct RegistryEntry {
        enum class State { fresh, already, missing, unusable };  // wire "new", "already", "missing", "unusable"
        std::string path;
        std::string shown;
        State state = State::unusable;
        std::string note;

        const std::string& id() const { return path; }
        static RegistryEntry read(const platform::json::Obj& o);
        bool operator==(const RegistryEntry&) const = default;
    };

    struct Registry {
        std::string file;
        std::vector<RegistryEntry> entries;
        // How many entries are new.
        std::int64_t fresh() const;
        static Registry read(const platform::json::Obj& o);
        bool operator==(const Registry&) const = default;
    };

    State state = State::unknown;
    std::string detail;
    std::optional<std::string> computer;
    std::vector<Row> locations;
    std::vector<std::string> projects;
    std::optional<Registry> registry;

    bool isProblem() const { return state == State::failed || state == State::unknown; }

    static ProjectLocations read(const platform::json::Obj& o);
    bool operator==(const ProjectLocations&) const = default;
};

struct LocationsOrder {
    std::optional<std::string> computer;
    platform::json::Ordered toJson() const;
};
struct LocationAddOrder {
    std::optional<std::string> computer;
    std::string path;
    std::string kind;
    std::string clientId;
    platform::json::Ordered toJson() const;
};
struct LocationRemoveOrder {
    std::optional<std::string> computer;
    std::string path;
    std::string clientId;
    platform::json::Ordered toJson() const;
};
struct RegistryImportOrder {
    std::optional<std::string> computer;
    std::optional<std::string> file;
    bool dryRun = false;
    std::string clientId;
    platform::json::Ordered toJson() const;
};

// "project.locations.list".
PlanCall<ProjectLocations> projectLocations(HubAPI& api, std::optional<std::string> computer);
// "project.locations.add"; "kind" is "folder" for a projects folder, else "project".
PlanCall<ProjectLocations> addProjectLocation(HubAPI& api, std::string path, bool projectsFolder,
                                              std::optional<std::string> computer, std::string clientId);
// "project.locations.remove".
PlanCall<ProjectLocations> removeProjectLocation(HubAPI& api, std::string path, std::optional<std::string> computer,
                                                 std::string clientId);
// "project.locations.import"; a dry run only asks what the import would bring.
PlanCall<ProjectLocations> importRegistry(HubAPI& api, std::optional<std::string> file, bool dryRun,
                                          std::optional<std::string> computer, std::string clientId);

}  // namespace velto::kit
