#pragma once
// An edit of a to-do, and the to-dos' hub actions. A left-out key keeps the to-do's value; a null clears it.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/inbox/TaskItem.h"

namespace velto::kit {

class HubAPI;

struct TaskChange {
    // Not set; or set to none (cleared) or a text.
    using Clearable = std::optional<std::optional<std::string>>;

    std::optional<std::string> title;
    Clearable note;
    std::optional<std::string> owner;
    Clearable project;
    Clearable part;
    Clearable planItem;
    std::optional<TaskShown> state;
    Clearable due;

    // Its keys, written into `out` beside what it holds.
    void writeInto(platform::json::Ordered& out) const;
    bool operator==(const TaskChange&) const = default;
};

template <class T>
using TaskCall = asio::awaitable<platform::Result<T, HubFailure>>;

// "task.list": the to-dos that read, in the hub's order.
TaskCall<std::vector<TaskItem>> tasks(HubAPI& api);
// "task.read".
TaskCall<TaskItem> task(HubAPI& api, std::string taskId);

struct NewTask {
    std::string title;
    std::optional<std::string> note;
    std::string owner{TaskItem::you};
    std::optional<std::string> project;
    std::optional<std::string> part;  // sent only with a project
    std::optional<std::string> planItem;
    std::optional<std::string> chatID;
    std::optional<std::string> text;
    std::optional<std::string> due;
};
// "task.add".
TaskCall<TaskItem> addTask(HubAPI& api, NewTask task, std::string clientId);
// "task.update": the edit's keys flat beside "taskId" and "clientId".
TaskCall<TaskItem> updateTask(HubAPI& api, std::string taskId, const TaskChange& change, std::string clientId);
// "task.start", the words under "text" when given.
TaskCall<TaskItem> startTask(HubAPI& api, std::string taskId, std::optional<std::string> saying, std::string clientId);

}  // namespace velto::kit
