#pragma once
// The project widget's rows: each project with plan steps, how far it is, and whether a bot works on it,
// waits for the user or rests.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoMacWidgets/WidgetReads.h"

namespace velto::widgets {

enum class ProjectBusy { working, asking, resting };

std::optional<ProjectBusy> projectBusyFromRaw(std::string_view raw);
std::string rawValue(ProjectBusy busy);

struct ProjectRow {
    std::string id;
    std::string name;
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::optional<ProjectBusy> busy;  // none when it can't be told

    // A busy word other than the three fails the row.
    static ProjectRow read(const platform::json::Obj& o);
    nlohmann::json toJson() const;
    bool operator==(const ProjectRow&) const = default;
};

struct BusyState {
    bool available = false;  // false when the chats couldn't be read
    std::map<std::string, ProjectBusy> busy;
    std::set<std::string> unsettled;  // projects whose state can't be told
};

// At most this many threads are read when the feed can't be.
inline constexpr std::size_t threadReadsAtMost = 12;

asio::awaitable<BusyState> busyState(const std::optional<std::vector<kit::Chat>>& chats, kit::HubAPI& api);
asio::awaitable<platform::Result<std::vector<ProjectRow>, kit::HubFailure>> projectRows(kit::HubAPI& api);
// The picker's list: the projects with steps in the hub's order, without busy state.
asio::awaitable<platform::Result<std::vector<ProjectRow>, kit::HubFailure>> projectChoices(kit::HubAPI& api);

asio::awaitable<Read<std::vector<ProjectRow>>> readProjects(WidgetReadContext context, std::string cacheWord);

}  // namespace velto::widgets
