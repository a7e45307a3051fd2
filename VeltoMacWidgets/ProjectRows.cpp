#include "VeltoMacWidgets/ProjectRows.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/projects/ProjectOrder.h"
#include "VeltoKit/projects/plans/PlanActions.h"

namespace velto::widgets {

std::optional<ProjectBusy> projectBusyFromRaw(std::string_view raw) {
    if (raw == "working") return ProjectBusy::working;
    if (raw == "asking") return ProjectBusy::asking;
    if (raw == "resting") return ProjectBusy::resting;
    return std::nullopt;
}

std::string rawValue(ProjectBusy busy) {
    switch (busy) {
    case ProjectBusy::working: return "working";
    case ProjectBusy::asking: return "asking";
    case ProjectBusy::resting: return "resting";
    }
    return "resting";
}

ProjectRow ProjectRow::read(const platform::json::Obj& o) {
    std::optional<ProjectBusy> busy;
    if (auto word = o.optional<std::string>("busy")) {
        busy = projectBusyFromRaw(*word);
        if (!busy) o.fail(platform::json::DecodeError::Kind::corrupted, "Not a busy state: " + *word);
    }
    return ProjectRow{o.required<std::string>("id"), o.required<std::string>("name"),
                      o.required<std::int64_t>("done"), o.required<std::int64_t>("total"), busy};
}

nlohmann::json ProjectRow::toJson() const {
    nlohmann::json out = {{"id", id}, {"name", name}, {"done", done}, {"total", total}};
    if (busy) out["busy"] = rawValue(*busy);
    return out;
}

asio::awaitable<BusyState> busyState(const std::optional<std::vector<kit::Chat>>& chats, kit::HubClient& client) {
    BusyState state;
    if (!chats) co_return state;
    state.available = true;
    std::vector<const kit::Chat*> busyChats;
    for (const auto& c : *chats)
        if (c.busy && c.project) busyChats.push_back(&c);

    std::set<std::string> asking;
    auto feed = co_await kit::feed(client);
    if (feed) {
        for (const auto& a : feed->asking)
            if (a.project) asking.insert(*a.project);
    } else {
        for (std::size_t i = 0; i < busyChats.size(); ++i) {
            const kit::Chat& chat = *busyChats[i];
            if (i >= threadReadsAtMost) {
                state.unsettled.insert(*chat.project);
                continue;
            }
            auto thread = co_await client.thread(chat.id);
            if (!thread) {
                state.unsettled.insert(*chat.project);
                continue;
            }
            for (const auto& m : thread->messages)
                if (m.status.isOpen() && kit::waitingQuestion(m)) asking.insert(*chat.project);
        }
    }
    for (const auto* c : busyChats) state.busy[*c->project] = asking.count(*c->project) ? ProjectBusy::asking : ProjectBusy::working;
    for (const auto& p : asking) {
        state.busy[p] = ProjectBusy::asking;
        state.unsettled.erase(p);
    }
    co_return state;
}

namespace {

ProjectRow rowOf(const kit::ProjectProgress& p) {
    return ProjectRow{p.project, kit::projectName(p.project), p.count.done, p.count.total, std::nullopt};
}

}  // namespace

asio::awaitable<platform::Result<std::vector<ProjectRow>, kit::HubFailure>> projectRows(kit::HubClient& client) {
    auto progress = co_await kit::planOverview(client);
    if (!progress) co_return progress.error();
    auto read = co_await client.chats();
    std::optional<std::vector<kit::Chat>> chats;
    if (read) chats = std::move(read).value();
    BusyState busy = co_await busyState(chats, client);
    std::vector<ProjectRow> rows;
    for (const auto& p : kit::byActivity(*progress, chats.value_or(std::vector<kit::Chat>{}))) {
        ProjectRow row = rowOf(p);
        if (busy.available && !busy.unsettled.count(p.project)) {
            auto found = busy.busy.find(p.project);
            row.busy = found == busy.busy.end() ? ProjectBusy::resting : found->second;
        }
        rows.push_back(std::move(row));
    }
    co_return rows;
}

asio::awaitable<platform::Result<std::vector<ProjectRow>, kit::HubFailure>> projectChoices(kit::HubClient& client) {
    auto progress = co_await kit::planOverview(client);
    if (!progress) co_return progress.error();
    std::vector<ProjectRow> rows;
    for (const auto& p : *progress)
        if (p.count.total > 0) rows.push_back(rowOf(p));
    co_return rows;
}

asio::awaitable<Read<std::vector<ProjectRow>>> readProjects(WidgetReadContext context, std::string cacheWord) {
    co_return co_await savedRead<ProjectRow>(context, std::move(cacheWord), projectRows);
}

}  // namespace velto::widgets
