/*
 * Decodes the hub's JSON for routines, runs, webhooks and origins, and derives a few things from
 * them: the web address, a shell command and the match with a Hermes job. A record takes the keys
 * it can't do without through `required` and the rest through lenient reads with a fallback, so
 * one odd field doesn't cost the whole routine. Routine::read draws in the nested records by the
 * same rule and asks deviceTimeZone when no zone is named.
 */
#include "VeltoKit/routines/Routine.h"

#include <memory>

#include <unicode/timezone.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/routines/HermesCronList.h"

namespace velto::kit {
namespace {

// Must keep the order of RoutineOutcome::Case, since both directions convert by index: 4 is
// "running" and Case::running. `unknown` has no name here, so it has to stay after these eight.
constexpr std::string_view outcomeNames[] = {"skipped", "checking", "asking", "waiting",
                                             "running", "done",     "failed", "stopped"};

}  // namespace

RoutineOutcome RoutineOutcome::fromRaw(std::string_view raw) {
    RoutineOutcome out;
    for (int i = 0; i < 8; ++i)
        if (outcomeNames[i] == raw) {
            out.case_ = static_cast<Case>(i);
            return out;
        }
    // Kept so that rawValue gives back exactly what came in, and so that two different unfamiliar
    // outcomes don't compare equal.
    out.unknown_ = std::string(raw);
    return out;
}

RoutineOutcome RoutineOutcome::read(const platform::json::Val& v) { return fromRaw(v.stringView()); }

std::string RoutineOutcome::rawValue() const {
    return case_ == Case::unknown ? unknown_ : std::string(outcomeNames[static_cast<int>(case_)]);
}

RoutineWebhook RoutineWebhook::read(const platform::json::Obj& o) {
    return RoutineWebhook{o.required<std::string>("path"), o.required<std::string>("key")};
}

platform::Url RoutineWebhook::url(const platform::Url& base) const {
    std::string_view rest = path;
    // Only one slash goes: "/hook/a" is appended as "hook/a".
    if (rest.starts_with('/')) rest.remove_prefix(1);
    return base.appendingPath(rest);
}

namespace {

// Inside single quotes nothing is special but the quote itself, which closes, escapes and reopens.
std::string singleQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // For example, it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace

std::string RoutineWebhook::curl(const platform::Url& base) const {
    return "curl -X POST " + singleQuoted(url(base).text()) + " -H " + singleQuoted("Authorization: Bearer " + key) +
           " -d 'what happened'";
}

bool RoutineOrigin::isJob(const HermesCronJob& job) const {
    // The name isn't compared, so a job renamed after its move still matches.
    return kind == "hermes" && machine == job.machine && profile == job.profile && jobID == job.jobID;
}

RoutineOrigin RoutineOrigin::read(const platform::json::Obj& o) {
    return RoutineOrigin{o.lenient<std::string>("kind", ""), o.lenient<std::string>("machine", ""),
                         o.lenient<std::string>("profile", ""), o.lenient<std::string>("jobId", ""),
                         o.lenient<std::string>("name", "")};
}

RoutineRun RoutineRun::read(const platform::json::Obj& o) {
    RoutineRun r;
    r.id = o.required<std::string>("id");
    r.routineID = o.lenient<std::string>("routineId", "");
    r.source = o.lenient<std::string>("source", "");
    r.dueAt = o.lenientTime("dueAt");
    r.at = o.lenientTime("at");
    r.startedAt = o.lenientTime("startedAt");
    // A missing outcome becomes `unknown` with empty text, equal to the member's own default.
    r.outcome = o.lenient<RoutineOutcome>("outcome", RoutineOutcome::fromRaw(""));
    r.reason = o.lenient<std::string>("reason");
    r.detail = o.lenient<std::string>("detail", "");
    r.chatID = o.lenient<std::string>("chatId");
    r.messageID = o.lenient<std::string>("messageId");
    r.endedAt = o.lenientTime("endedAt");
    r.note = o.lenient<std::string>("note");
    r.cause = o.lenient<std::string>("cause");
    r.output = o.lenient<std::string>("output");
    return r;
}

Routine Routine::read(const platform::json::Obj& o) {
    Routine r;
    r.id = o.required<std::string>("id");
    r.name = o.required<std::string>("name");
    r.bot = o.lenient<BotID>("bot", BotID::unknown(""));
    r.machine = o.lenient<std::string>("machine", "");
    r.project = o.lenient<std::string>("project");
    r.instruction = o.lenient<std::string>("instruction", "");
    r.model = o.lenient<std::string>("model");
    r.effort = o.lenient<std::string>("effort");
    r.trigger = o.lenient<RoutineTrigger>("trigger", RoutineTrigger{RoutineTrigger::Unknown{}});
    auto zone = o.lenient<std::string>("timeZone");
    // Settled while reading, so the same JSON can give different routines on devices in different
    // zones.
    r.timeZone = zone ? *zone : deviceTimeZone();
    r.enabled = o.lenient<bool>("enabled", false);
    r.chatID = o.lenient<std::string>("chatId");
    r.check = o.lenient<std::string>("check");
    r.scriptOnly = o.lenient<bool>("scriptOnly", false);
    r.note = o.lenient<std::string>("note");
    r.catchUp = o.lenient<bool>("catchUp", false);
    r.service = o.lenient<bool>("service", false);
    r.webhook = o.lenient<RoutineWebhook>("webhook");
    r.from = o.lenient<RoutineOrigin>("from");
    r.nextRunAt = o.lenientTime("nextRunAt");
    r.lastRun = o.lenient<RoutineRun>("lastRun");
    r.createdBy = o.lenient<std::string>("createdBy", "");
    r.createdAt = o.lenientTime("createdAt");
    r.updatedAt = o.lenientTime("updatedAt");
    return r;
}

std::string deviceTimeZone() {
    // createDefault hands ownership to the caller, hence the unique_ptr.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

}  // namespace velto::kit
