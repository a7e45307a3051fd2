#pragma once
// The project widget's setting: the project the user picked for it, and the list to pick from.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoMacWidgets/BuiltInHub.h"

namespace velto::widgets {

// One project as the picker shows it; only `id` is compared.
struct ProjectEntity {
    static constexpr const char* typeDisplayName = "Project";
    std::string id;
    std::string name;
    bool operator==(const ProjectEntity& o) const { return id == o.id; }
};

// The widget's configuration: no project until one is picked.
struct PickProject {
    static constexpr const char* title = "Project";
    std::optional<ProjectEntity> project;
};

class ProjectQuery {
public:
    explicit ProjectQuery(BuiltInHub& hub) : hub_(hub) {}

    // One entity per identifier, in order, named from the identifier alone; reads nothing.
    static std::vector<ProjectEntity> entities(const std::vector<std::string>& identifiers);
    // Main loop. The hub's projects with plans in its order; none without a hub; a failed read fails.
    asio::awaitable<platform::Result<std::vector<ProjectEntity>, kit::HubFailure>> suggestedEntities();

private:
    BuiltInHub& hub_;
};

}  // namespace velto::widgets
