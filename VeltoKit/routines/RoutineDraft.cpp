/*
 * Carries a routine through editing: it is copied from a stored routine or read from JSON,
 * changed, checked and written back as JSON. normalized runs problem first and returns either the
 * first complaint or an adjusted copy, leaving the draft itself untouched. toJson does no
 * checking, so a caller that needs a valid draft has to go through normalized before it. Trimming
 * happens in toJson, not in normalized.
 */
#include "VeltoKit/routines/RoutineDraft.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

namespace json = platform::json;

namespace {

bool blank(std::string_view text) { return platform::trimWhitespace(text).empty(); }

// Trimmed of blanks, or null when nothing is left.
json::Ordered blankTrimmedOrNull(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    const auto kept = platform::trimBlanks(*text);
    if (kept.empty()) return nullptr;
    return std::string(kept);
}

json::Ordered textOrNull(const std::optional<std::string>& text, bool emptyIsNull) {
    if (!text || (emptyIsNull && text->empty())) return nullptr;
    return *text;
}

}  // namespace

RoutineDraft::RoutineDraft(const Routine& r)
    : routineID(r.id),
      name(r.name),
      bot(r.bot),
      machine(r.machine.empty() ? std::nullopt : std::optional<std::string>(r.machine)),
      project(r.project),
      instruction(r.instruction),
      model(r.model),
      effort(r.effort),
      trigger(r.trigger),
      timeZone(r.timeZone),
      enabled(r.enabled),
      check(r.check),
      scriptOnly(r.scriptOnly),
      note(r.note),
      catchUp(r.catchUp) {}

bool RoutineDraft::checkNamed() const { return check && !platform::trimBlanks(*check).empty(); }

void RoutineDraft::pick(const BotID& other) {
    // Picking the same bot again must change nothing, or the machine, model and effort already
    // chosen for it would be lost.
    if (other == bot) return;
    bot = other;
    machine.reset();
    model.reset();
    effort.reset();
}

// An unknown trigger is tested first because no other correction could make such a draft savable.
// A draft that has just been default-constructed stops here too, since its trigger starts as
// Unknown.
std::optional<std::string> RoutineDraft::problem() const {
    if (std::holds_alternative<RoutineTrigger::Unknown>(trigger.value))
        return "This version of Velto can't change that kind of routine.";
    if (blank(name)) return "Give it a name.";
    // A script-only routine needs a named script in place of an instruction, so its instruction
    // may stay blank.
    if (scriptOnly) {
        if (!checkNamed()) return "Name the script that does the job.";
    } else if (blank(instruction)) {
        return "Say what it should do.";
    }
    if (const auto* c = std::get_if<RoutineTrigger::Cron>(&trigger.value); c && RoutineTrigger::cronPieces(c->expression, 5).size() != 5)
        return "Custom times have five parts: minute, hour, day, month and weekday, like \u201c35 8 * * *\u201d.";
    if (const auto* d = std::get_if<RoutineTrigger::Days>(&trigger.value); d && d->days.empty())
        return "Pick at least one day.";
    // This applies to a script-only routine's script as well as to a check before the bot runs. A
    // relative name like "check.sh" is refused.
    if (checkNamed() && !check->starts_with('/') && !check->starts_with("~/"))
        return "Name the script by its full path, like ~/Scripts/check-mail.sh.";
    return std::nullopt;
}

platform::Result<RoutineDraft, RoutineDraftProblem> RoutineDraft::normalized() const {
    if (auto p = problem()) return RoutineDraftProblem{*p};
    // A check that is present but blank differs from no check: it means the check was switched on
    // and left unnamed. problem lets that pass for a routine that isn't script-only, so it is
    // caught here.
    if (check && !checkNamed())
        return RoutineDraftProblem{
            "Name the check script by its full path, like ~/Scripts/check-mail.sh, or switch Check first off."};
    RoutineDraft out = *this;
    // Catching up is dropped for triggers that aren't clock ones, so a flag left over from an
    // earlier trigger isn't saved.
    if (!trigger.isClock()) out.catchUp = false;
    return out;
}

json::Ordered RoutineDraft::toJson() const {
    json::Ordered o = json::Ordered::object();
    // An absent routine ID or machine leaves its key out, whereas the optional texts below are
    // written as null.
    if (routineID) o["routineId"] = *routineID;
    o["name"] = std::string(platform::trimWhitespace(name));
    o["bot"] = bot.rawValue();
    if (machine) o["machine"] = *machine;
    // An empty project is written as "", distinct from null, while an empty model or effort
    // becomes null, the same as none picked.
    o["project"] = textOrNull(project, false);
    o["instruction"] = std::string(platform::trimWhitespace(instruction));
    o["model"] = textOrNull(model, true);
    o["effort"] = textOrNull(effort, true);
    o["trigger"] = trigger.toJson();
    o["timeZone"] = timeZone;
    o["enabled"] = enabled;
    o["check"] = blankTrimmedOrNull(check);
    // Written true only with a named script, so the saved form agrees with wakesBot: a draft with
    // the flag set and a blank check is written as false.
    o["scriptOnly"] = scriptOnly && checkNamed();
    o["note"] = blankTrimmedOrNull(note);
    o["catchUp"] = catchUp;
    return o;
}

RoutineDraft RoutineDraft::read(const json::Obj& o) {
    RoutineDraft d;
    d.routineID = o.lenient<std::string>("routineId");
    d.name = o.lenient<std::string>("name", "");
    d.bot = o.lenient<BotID>("bot", BotID::unknown(""));
    d.machine = o.lenient<std::string>("machine");
    d.project = o.lenient<std::string>("project");
    d.instruction = o.lenient<std::string>("instruction", "");
    d.model = o.lenient<std::string>("model");
    d.effort = o.lenient<std::string>("effort");
    // A draft read without a trigger gets Unknown, which problem refuses, so it can't be
    // normalized by accident into some default schedule.
    d.trigger = o.lenient<RoutineTrigger>("trigger", RoutineTrigger{RoutineTrigger::Unknown{}});
    auto zone = o.lenient<std::string>("timeZone");
    // The device's zone stands in when none was given, so clock times have a zone to be read in.
    d.timeZone = zone ? *zone : deviceTimeZone();
    d.enabled = o.lenient<bool>("enabled", true);
    d.check = o.lenient<std::string>("check");
    d.scriptOnly = o.lenient<bool>("scriptOnly", false);
    d.note = o.lenient<std::string>("note");
    d.catchUp = o.lenient<bool>("catchUp", false);
    return d;
}

}  // namespace velto::kit
