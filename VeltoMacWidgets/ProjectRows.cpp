/*
 * Builds the project widget's rows from the hub. Plan progress and chats are read side by side,
 * busyState turns the chats into a state per project, and projectRows joins the two in the order
 * kit::byActivity gives. Without the plan there are no rows; without the chats the rows come with
 * no busy state. readProjects hands projectRows to savedRead, which stores rows through toJson and
 * gets them back through ProjectRow::read, so those two must keep the same fields and words.
 */
#include "VeltoMacWidgets/ProjectRows.h"

#include <asio/experimental/awaitable_operators.hpp>

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/projects/ProjectOrder.h"
#include "VeltoKit/plans/PlanActions.h"
#include "VeltoMacWidgets/SavedRead.h"

namespace velto::widgets {

// The match is exact, so "Working" gives none. rawValue writes the same words into saved copies,
// and changing one makes rows saved earlier fail to read.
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
    // A missing word leaves `busy` empty, the counterpart of toJson leaving the key out.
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

namespace {

using namespace asio::experimental::awaitable_operators;

// What one busy chat's thread told: nothing (not read), or whether a bot in it waits for an answer.
struct ThreadLook {
    std::string project;
    std::optional<bool> asks;
};

// The threads of the chats, all read at once; the outcomes come back in the chats' order.
asio::awaitable<std::optional<std::vector<ThreadLook>>> lookAt(kit::HubAPI& api, std::vector<const kit::Chat*> chats) {
    // Halving an empty list would recurse without end, so it stops here.
    if (chats.empty()) co_return std::vector<ThreadLook>{};
    if (chats.size() == 1) {
        ThreadLook look{*chats[0]->project, std::nullopt};
        auto thread = co_await api.thread(chats[0]->id);
        if (thread) {
            // A thread that can't be read leaves `asks` empty, which is not the same as false:
            // busyState then marks the project unsettled instead of working.
            look.asks = false;
            for (const auto& m : thread->messages)
                if (m.status.isOpen() && kit::waitingQuestion(m)) look.asks = true;
        }
        co_return std::vector<ThreadLook>{look};
    }
    // Five chats split into two and three, and so on down to single ones; joining first before
    // second keeps the order.
    const auto half = chats.begin() + static_cast<long>(chats.size() / 2);
    auto [first, second] = co_await (lookAt(api, {chats.begin(), half}) && lookAt(api, {half, chats.end()}));
    first->insert(first->end(), second->begin(), second->end());
    co_return first;
}

// Keeps a failed chats call as an ordinary result. If it threw, the pair would cancel the plan
// read, which can do without the chats.
template <class T>
asio::awaitable<std::optional<platform::Result<T, kit::HubFailure>>> held(asio::awaitable<platform::Result<T, kit::HubFailure>> call) {
    co_return co_await std::move(call);
}

// A failed plan overview ends the pair at once: it is thrown, which cancels the chats call beside it
// (the pair still waits for that call to end).
struct OverviewFailed {
    kit::HubFailure failure;
};

// Turns a failed result into an exception, because `&&` cancels its other side on a throw and not
// on a returned failure.
template <class T>
asio::awaitable<T> orThrow(asio::awaitable<platform::Result<T, kit::HubFailure>> call) {
    auto result = co_await std::move(call);
    if (!result) throw OverviewFailed{std::move(result).error()};
    co_return std::move(result).value();
}

}  // namespace

// Holds pointers into `chats` across its awaits, so the caller must keep that list alive and
// unchanged until this ends.
asio::awaitable<BusyState> busyState(const std::optional<std::vector<kit::Chat>>& chats, kit::HubAPI& api) {
    BusyState state;
    if (!chats) co_return state;
    state.available = true;
    std::vector<const kit::Chat*> busyChats;
    for (const auto& c : *chats)
        if (c.busy && c.project) busyChats.push_back(&c);

    std::set<std::string> asking;
    auto feed = co_await kit::feed(api);
    if (feed) {
        for (const auto& a : feed->asking)
            if (a.project) asking.insert(*a.project);
    } else {
        const std::size_t read = std::min(busyChats.size(), threadReadsAtMost);
        auto looks = co_await lookAt(api, {busyChats.begin(), busyChats.begin() + static_cast<long>(read)});
        for (const auto& look : *looks) {
            if (!look.asks)
                state.unsettled.insert(look.project);
            else if (*look.asks)
                asking.insert(look.project);
        }
        // With 15 busy chats, 12 threads are read and the projects of the last 3 start out
        // unsettled.
        for (std::size_t i = read; i < busyChats.size(); ++i) state.unsettled.insert(*busyChats[i]->project);
    }
    for (const auto* c : busyChats)
        state.busy[*c->project] = asking.count(*c->project) ? ProjectBusy::asking : ProjectBusy::working;
    // One asking chat decides for its whole project, even if another chat there went unread.
    // Otherwise an unread chat keeps the project unsettled although `busy` says working, so
    // projectRows has to look at `unsettled` first. The feed may also name projects without a busy
    // chat; they get their state here.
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

asio::awaitable<platform::Result<std::vector<ProjectRow>, kit::HubFailure>> projectRows(kit::HubAPI& api) {
    // The plan and the chats are read at the same time; both have ended before this goes on, and the
    // chats call is cancelled as soon as the plan fails.
    std::optional<std::vector<kit::ProjectProgress>> plan;
    std::optional<std::optional<platform::Result<std::vector<kit::Chat>, kit::HubFailure>>> read;
    try {
        auto [overview, chatsRead] = co_await (orThrow(kit::planOverview(api)) && held(api.chats()));
        plan = std::move(overview);
        read = std::move(chatsRead);
    } catch (const OverviewFailed& failed) {
        co_return failed.failure;
    } catch (const asio::multiple_exceptions& both) {
        // The cancelled chats call threw its own ending too; the plan's failure came first.
        try {
            std::rethrow_exception(both.first_exception());
        } catch (const OverviewFailed& failed) {
            co_return failed.failure;
        }
    }
    platform::Result<std::vector<kit::ProjectProgress>, kit::HubFailure> progress(std::move(*plan));
    std::optional<std::vector<kit::Chat>> chats;
    // A failed chats call is dropped here, so the rows still come.
    if (*read && **read) chats = std::move(**read).value();
    BusyState busy = co_await busyState(chats, api);
    std::vector<ProjectRow> rows;
    for (const auto& p : kit::byActivity(progress.value(), chats.value_or(std::vector<kit::Chat>{}))) {
        ProjectRow row = rowOf(p);
        // Resting is concluded from a project's absence in the map, which holds just when the
        // chats were read and nothing about the project stayed open.
        if (busy.available && !busy.unsettled.count(p.project)) {
            auto found = busy.busy.find(p.project);
            row.busy = found == busy.busy.end() ? ProjectBusy::resting : found->second;
        }
        rows.push_back(std::move(row));
    }
    co_return rows;
}

asio::awaitable<platform::Result<std::vector<ProjectRow>, kit::HubFailure>> projectChoices(kit::HubAPI& api) {
    auto progress = co_await kit::planOverview(api);
    if (!progress) co_return progress.error();
    std::vector<ProjectRow> rows;
    for (const auto& p : *progress)
        if (p.count.total > 0) rows.push_back(rowOf(p));
    co_return rows;
}

// No `shows` test is given, so a saved empty list still counts as a copy to fall back on.
asio::awaitable<Read<std::vector<ProjectRow>>> readProjects(WidgetReadContext context, std::string cacheWord) {
    co_return co_await savedRead<ProjectRow>(context, std::move(cacheWord), projectRows);
}

}  // namespace velto::widgets
