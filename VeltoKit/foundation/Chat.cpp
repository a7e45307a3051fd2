#include "VeltoKit/foundation/Chat.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;

ChatCheck ChatCheck::read(const Obj& o) {
    return ChatCheck{o.required<std::string>("chat"), o.required<BotID>("bot"), o.required<Date>("since")};
}

Ordered ChatCheck::toJson() const {
    Ordered out = Ordered::object();
    out["chat"] = chat;
    out["bot"] = bot.rawValue();
    out["since"] = hubTimeText(since);
    return out;
}

LastRun::Step LastRun::Step::read(const Obj& o) {
    return Step{o.required<std::string>("id"), o.required<std::string>("title")};
}

Ordered LastRun::Step::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["title"] = title;
    return out;
}

LastRun LastRun::make(std::string runId, MessageStatus status, std::optional<Date> endedAt,
                      std::vector<std::string> files, std::optional<int64_t> fileCount, int64_t commands,
                      std::vector<Step> stepsDone, std::optional<std::string> problem) {
    LastRun r;
    r.runId = std::move(runId);
    r.status = std::move(status);
    r.endedAt = endedAt;
    r.fileCount = fileCount ? *fileCount : static_cast<int64_t>(files.size());
    r.files = std::move(files);
    r.commands = commands;
    r.stepsDone = std::move(stepsDone);
    r.problem = std::move(problem);
    return r;
}

LastRun LastRun::read(const Obj& o) {
    auto runId = o.required<std::string>("runId");
    auto status = o.required<MessageStatus>("status");
    auto files = o.lenient<std::vector<std::string>>("files", {});
    return make(std::move(runId), std::move(status), o.lenientTime("endedAt"), std::move(files),
                o.lenient<int64_t>("fileCount"), o.lenient<int64_t>("commands", 0), o.lenientList<Step>("stepsDone"),
                o.lenient<std::string>("problem"));
}

Ordered LastRun::toJson() const {
    Ordered out = Ordered::object();
    out["runId"] = runId;
    out["status"] = status.rawValue();
    if (endedAt) out["endedAt"] = hubTimeText(*endedAt);
    out["files"] = files;
    out["fileCount"] = fileCount;
    out["commands"] = commands;
    Ordered steps = Ordered::array();
    for (const auto& s : stepsDone) steps.push_back(s.toJson());
    out["stepsDone"] = std::move(steps);
    platform::json::putOptional(out, "problem", problem);
    return out;
}

Chat Chat::read(const Obj& o) {
    Chat c;
    c.id = o.required<std::string>("id");
    c.bot = o.required<BotID>("bot");
    c.title = o.required<std::string>("title");
    c.project = o.optional<std::string>("project");
    c.part = o.lenient<std::string>("part");
    c.preview = o.required<std::string>("preview");
    c.busy = o.required<bool>("busy");
    c.unread = o.optional<bool>("unread", false);
    c.lastRun = o.lenient<LastRun>("lastRun");
    c.machine = o.lenient<std::string>("machine");
    c.checking = o.lenient<std::vector<ChatCheck>>("checking", {});
    c.members = o.lenient<std::vector<std::string>>("members");
    c.main = o.lenient<bool>("main");
    c.createdAt = o.required<Date>("createdAt");
    c.updatedAt = o.required<Date>("updatedAt");
    return c;
}

Ordered Chat::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["bot"] = bot.rawValue();
    out["title"] = title;
    platform::json::putOptional(out, "project", project);
    platform::json::putOptional(out, "part", part);
    out["preview"] = preview;
    out["busy"] = busy;
    out["unread"] = unread;
    if (lastRun) out["lastRun"] = lastRun->toJson();
    platform::json::putOptional(out, "machine", machine);
    Ordered checks = Ordered::array();
    for (const auto& c : checking) checks.push_back(c.toJson());
    out["checking"] = std::move(checks);
    platform::json::putOptional(out, "members", members);
    platform::json::putOptional(out, "main", main);
    out["createdAt"] = hubTimeText(createdAt);
    out["updatedAt"] = hubTimeText(updatedAt);
    return out;
}

}  // namespace velto::kit
