#include "VeltoKit/routines/HermesCronList.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

namespace json = platform::json;

std::optional<HermesCronSchedule::Kind> hermesScheduleKind(std::string_view raw) {
    using Kind = HermesCronSchedule::Kind;
    if (raw == "cron") return Kind::cron;
    if (raw == "interval") return Kind::interval;
    if (raw == "once") return Kind::once;
    if (raw == "unknown") return Kind::unknown;
    return std::nullopt;
}

HermesCronSchedule HermesCronSchedule::read(const json::Obj& o) {
    HermesCronSchedule s;
    if (auto kind = o.lenient<std::string>("kind")) s.kind = hermesScheduleKind(*kind).value_or(Kind::unknown);
    s.text = o.lenient<std::string>("text", "");
    s.expr = o.lenient<std::string>("expr");
    s.minutes = o.lenient<std::int64_t>("minutes");
    s.runAt = o.lenientTime("runAt");
    return s;
}

HermesCronJob HermesCronJob::read(const json::Obj& o) {
    HermesCronJob j;
    j.jobID = o.required<std::string>("id");
    j.profile = o.lenient<std::string>("profile", "default");
    j.machine = o.lenient<std::string>("machine", "");
    j.bot = o.lenient<BotID>("bot", BotID::hermes());
    j.name = o.lenient<std::string>("name", j.jobID);
    j.schedule = o.lenient<HermesCronSchedule>("schedule", HermesCronSchedule{});
    j.prompt = o.lenient<std::string>("prompt", "");
    j.deliver = o.lenient<std::string>("deliver");
    j.skills = o.lenient<std::vector<std::string>>("skills", {});
    j.script = o.lenient<std::string>("script");
    j.noAgent = o.lenient<bool>("noAgent", false);
    j.model = o.lenient<std::string>("model");
    j.effort = o.lenient<std::string>("effort");
    j.workdir = o.lenient<std::string>("workdir");
    j.catchUp = o.lenient<bool>("catchUp");
    j.enabled = o.lenient<bool>("enabled", false);
    j.state = o.lenient<std::string>("state", "");
    j.pausedReason = o.lenient<std::string>("pausedReason");
    j.nextRunAt = o.lenientTime("nextRunAt");
    j.lastRunAt = o.lenientTime("lastRunAt");
    j.lastStatus = o.lenient<std::string>("lastStatus");
    j.lastError = o.lenient<std::string>("lastError");
    j.failureStreak = o.lenient<std::int64_t>("failureStreak", 0);
    j.stale = o.lenient<bool>("stale", false);
    return j;
}

HermesCronMachine::Problem HermesCronMachine::Problem::read(const json::Obj& o) {
    return Problem{o.required<std::string>("profile"), o.required<std::string>("detail")};
}

HermesCronMachine HermesCronMachine::read(const json::Obj& o) {
    HermesCronMachine m;
    m.machine = o.required<std::string>("machine");
    m.bot = o.lenient<BotID>("bot");
    m.at = o.lenientTime("at");
    m.stale = o.lenient<bool>("stale", true);
    m.profiles = o.lenient<std::vector<std::string>>("profiles", {});
    m.problems = o.lenientList<Problem>("problems");
    return m;
}

HermesCronList HermesCronList::read(const json::Obj& o) {
    return HermesCronList{o.lenientList<HermesCronMachine>("machines"), o.lenientList<HermesCronJob>("jobs")};
}

}  // namespace velto::kit
