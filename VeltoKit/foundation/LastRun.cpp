/*
 * Builds a run's summary from its parts or from JSON, and writes it back. read gathers the fields
 * and passes them to make, which settles the file count, so both ways in follow one rule. toJson
 * writes that count beside the list, so a count that differs from the list's length isn't lost.
 */
#include "VeltoKit/foundation/LastRun.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;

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
    // Must come before the next line moves files away, or its size would no longer be the real
    // one. Three files without a count give 3, while a given count of 12, or of 0, is kept as it
    // is.
    r.fileCount = fileCount ? *fileCount : static_cast<int64_t>(files.size());
    r.files = std::move(files);
    r.commands = commands;
    r.stepsDone = std::move(stepsDone);
    r.problem = std::move(problem);
    return r;
}

LastRun LastRun::read(const Obj& o) {
    // Only the id and the status are required.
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

}  // namespace velto::kit
