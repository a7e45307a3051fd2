/*
 * Builds the JSON input of each to-do action and awaits the hub's reply as a typed value. The
 * calls are coroutines that end in HubAPI::actionAs, and a failure comes back as the result's
 * error. Actions that change something also carry a client id, which the caller supplies. `api` is
 * held by reference, so it must outlive the awaited call.
 */
#include "VeltoKit/inbox/TaskChange.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Ordered;

namespace {

// The outer optional says whether the key is written, the inner one what it holds. An unset note
// writes nothing, a note set to none writes "note": null, and a note set to "x" writes "x".
void putClearable(Ordered& out, const char* key, const TaskChange::Clearable& value) {
    if (!value) return;
    if (*value) out[key] = **value;
    else out[key] = nullptr;
}

// The reply of "task.list": a list whose unreadable to-dos are dropped.
struct TaskRows {
    std::vector<TaskItem> rows;
    static TaskRows read(const platform::json::Val& v) { return {platform::json::readableRows<TaskItem>(v)}; }
};

}  // namespace

// A part is written even when the edit has no project, unlike in addTask, so a part can be changed
// alone.
void TaskChange::writeInto(Ordered& out) const {
    if (title) out["title"] = *title;
    putClearable(out, "note", note);
    if (owner) out["owner"] = *owner;
    putClearable(out, "project", project);
    putClearable(out, "part", part);
    putClearable(out, "planItem", planItem);
    if (state) out["state"] = std::string(state->rawValue());
    putClearable(out, "due", due);
}

TaskCall<std::vector<TaskItem>> tasks(HubAPI& api) {
    auto reply = co_await api.actionAs<TaskRows>("task.list", Ordered::object());
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().rows;
}

TaskCall<TaskItem> task(HubAPI& api, std::string taskId) {
    Ordered input = Ordered::object();
    input["taskId"] = std::move(taskId);
    co_return co_await api.actionAs<TaskItem>("task.read", std::move(input));
}

TaskCall<TaskItem> addTask(HubAPI& api, NewTask t, std::string clientId) {
    using platform::json::putOptional;
    Ordered input = Ordered::object();
    input["title"] = std::move(t.title);
    putOptional(input, "note", t.note);
    input["owner"] = std::move(t.owner);
    putOptional(input, "project", t.project);
    if (t.project) putOptional(input, "part", t.part);
    putOptional(input, "planItem", t.planItem);
    putOptional(input, "chatId", t.chatID);
    putOptional(input, "text", t.text);
    putOptional(input, "due", t.due);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<TaskItem>("task.add", std::move(input));
}

// `change` is only referred to, and an asio coroutine doesn't run before it is awaited, so the
// edit must live until then. A temporary is fine when the call is awaited in the same expression.
TaskCall<TaskItem> updateTask(HubAPI& api, std::string taskId, const TaskChange& change, std::string clientId) {
    Ordered input = Ordered::object();
    input["taskId"] = std::move(taskId);
    change.writeInto(input);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<TaskItem>("task.update", std::move(input));
}

TaskCall<TaskItem> startTask(HubAPI& api, std::string taskId, std::optional<std::string> saying, std::string clientId) {
    Ordered input = Ordered::object();
    input["taskId"] = std::move(taskId);
    platform::json::putOptional(input, "text", saying);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<TaskItem>("task.start", std::move(input));
}

}  // namespace velto::kit
