/*
 * Supplies the project picker's entries, either named from identifiers alone or listed by the hub.
 */
#include "VeltoMacWidgets/ProjectPicker.h"

#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoMacWidgets/ProjectRows.h"

namespace velto::widgets {

// Asks no hub: each identifier yields one entity, in order, duplicates included.
std::vector<ProjectEntity> ProjectQuery::entities(const std::vector<std::string>& identifiers) {
    std::vector<ProjectEntity> out;
    for (const auto& id : identifiers) out.push_back(ProjectEntity{id, kit::projectName(id)});
    return out;
}

asio::awaitable<platform::Result<std::vector<ProjectEntity>, kit::HubFailure>> ProjectQuery::suggestedEntities() {
    auto client = hub_.client();
    if (!client) co_return std::vector<ProjectEntity>{};
    auto rows = co_await projectChoices(*client);
    // One run, as a read is: what it started ends with it.
    co_await client->addressAsksEnded();
    // Tested only after the address asks have ended, so a failed read also leaves none running.
    if (!rows) co_return rows.error();
    std::vector<ProjectEntity> out;
    for (const auto& row : rows.value()) out.push_back(ProjectEntity{row.id, row.name});
    co_return out;
}

}  // namespace velto::widgets
