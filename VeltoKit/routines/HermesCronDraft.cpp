/*
 * Holds a Hermes cron job while it is edited, checks it, and sends it and the other job actions to
 * the hub. A draft starts empty or from an existing job, whose copy in `original` later decides
 * what counts as changed. problem() gives the first thing to correct, Save turns the draft into
 * the request's fields, and toJson writes them. Save checks nothing itself, so problem() has to be
 * asked before saving.
 */
#include "VeltoKit/routines/HermesCronDraft.h"

#include <algorithm>
#include <array>

#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

namespace json = platform::json;

namespace {

// U+000A to U+000D, U+0085, U+2028, U+2029.
bool holdsLineBreak(std::string_view text) {
    // The last three are whole UTF-8 sequences, because a single byte such as 0x85 can also be
    // part of another character.
    static constexpr std::array<std::string_view, 7> breaks{"\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8",
                                                             "\xE2\x80\xA9"};
    return std::any_of(breaks.begin(), breaks.end(),
                       [&](std::string_view b) { return text.find(b) != std::string_view::npos; });
}


std::optional<std::string> unlessEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

HermesCronDraft::HermesCronDraft(std::string profile_, std::optional<std::string> machine_)
    : machine(std::move(machine_)), profile(std::move(profile_)) {}

// Optional texts become empty strings for editing; Save turns empty ones back into none.
HermesCronDraft::HermesCronDraft(const HermesCronJob& job)
    : original(job),
      machine(job.machine),
      profile(job.profile),
      name(job.name),
      schedule(job.schedule.text),
      prompt(job.prompt),
      delivery(HermesDelivery::fromRaw(job.deliver)),
      script(job.script.value_or("")),
      checkOnly(job.noAgent),
      model(job.model.value_or("")),
      effort(job.effort.value_or("")),
      catchUp(job.catchUp) {}

const std::vector<std::string>& HermesCronDraft::efforts() { return RoutineChoices::effortLadder(); }

// Each text is trimmed the same way as in Save, so what is checked here is what gets sent. The
// tests run in order, and only the first failing one is reported.
std::optional<std::string> HermesCronDraft::problem() const {
    const std::string_view name_ = platform::trimWhitespace(name);
    if (name_.empty()) return "Give it a name.";
    // Graphemes are counted, not bytes, so an accented letter or a joined emoji counts once.
    if (holdsLineBreak(name_) || platform::graphemeCount(name_) > 80)
        return "Keep the name to one line under 80 characters.";
    const std::string_view schedule_ = platform::trimWhitespace(schedule);
    if (schedule_.empty()) return "Say when it runs.";
    if (holdsLineBreak(schedule_) || schedule_.starts_with("-") || platform::graphemeCount(schedule_) > 120)
        return "That schedule can't be right. Try \u201Cevery 2h\u201D or \u201Cevery day at 7:45am\u201D.";
    const std::string_view script_ = platform::trimBlanks(script);
    if (checkOnly && script_.empty()) return "A check with no bot needs a script.";
    // Two dots are refused anywhere in the text, even inside a file name such as "a..b.py"; a
    // relative path like "checks/disk.py" passes.
    if (script_.find("..") != std::string_view::npos || script_.starts_with("/"))
        return "Name a script in Hermes's scripts folder, like disk_check.py.";
    // Only a new job needs a prompt or a script; an existing one may be saved with neither.
    if (isNew() && platform::trimWhitespace(prompt).empty() && script_.empty()) return "Say what it should do.";
    const std::string effort_(platform::trimBlanks(effort));
    const auto& all = efforts();
    // An empty effort means no choice and passes; Save makes it none.
    if (!effort_.empty() && std::find(all.begin(), all.end(), effort_) == all.end()) {
        std::string words = "Hermes takes one of these efforts: ";
        for (std::size_t i = 0; i < all.size(); ++i) words += (i ? ", " : "") + all[i];
        return words + ".";
    }
    return std::nullopt;
}

RoutineChoices HermesCronDraft::choices(const std::vector<Bot>& bots) const {
    const BotID wanted = original ? original->bot : BotID::hermes();
    const Bot* bot = nullptr;
    for (const auto& b : bots)
        if (b.id == wanted) {
            bot = &b;
            break;
        }
    // If the job's own bot isn't listed, Hermes's controls serve instead. If that one is missing
    // too, the choices are built from an empty list of controls.
    if (!bot)
        for (const auto& b : bots)
            if (b.id == BotID::hermes()) {
                bot = &b;
                break;
            }
    return RoutineChoices::hermesCron(HermesCronJob::botName(profile), bot ? bot->controls : std::vector<BotControl>{});
}

std::string HermesCronDraft::choiceWords() const {
    std::optional<std::string> effortWords;
    if (!effort.empty()) effortWords = RoutineChoices::effortWords(effort);
    return RoutineChoices::choiceWords(unlessEmpty(model), effortWords);
}

namespace HermesCronInput {

// For an existing job `profile` stays the one it has now, and the new one goes into `moveTo`: a
// move from "a" to "b" sends profile "a" and moveTo "b". `paused` is set only for a new job that
// starts off; it is otherwise left out, not sent as false.
Save::Save(const HermesCronDraft& draft, std::string clientId_)
    : machine(draft.machine && !draft.machine->empty() ? draft.machine : std::nullopt),
      profile(draft.original ? draft.original->profile : draft.profile),
      jobId(draft.original ? std::optional<std::string>(draft.original->jobID) : std::nullopt),
      moveTo(draft.moves() ? std::optional<std::string>(draft.profile) : std::nullopt),
      name(std::string(platform::trimWhitespace(draft.name))),
      schedule(std::string(platform::trimWhitespace(draft.schedule))),
      deliver(draft.delivery.raw()),
      script(unlessEmpty(std::string(platform::trimBlanks(draft.script)))),
      noAgent(draft.checkOnly),
      model(unlessEmpty(std::string(platform::trimBlanks(draft.model)))),
      effort(unlessEmpty(std::string(platform::trimBlanks(draft.effort)))),
      catchUp(draft.catchUp),
      paused(draft.isNew() && draft.startOff ? std::optional<bool>(true) : std::nullopt),
      clientId(std::move(clientId_)) {
    std::string prompt_(platform::trimWhitespace(draft.prompt));
    // A new job sends its prompt even when empty, as a job with just a script may have. An edit
    // sends it only if the trimmed text differs, so added spaces at the ends don't count, while a
    // cleared prompt goes out as an empty text.
    if (!draft.original || prompt_ != platform::trimWhitespace(draft.original->prompt)) prompt = std::move(prompt_);
}

// Absent values are written in two ways. Script, model, effort and catchUp go out as null, so a
// cleared one is still stated; the other optional fields lose their key, and a missing "prompt"
// thus means unchanged.
json::Ordered Save::toJson() const {
    auto orNull = [](const auto& v) { return v ? json::Ordered(*v) : json::Ordered(nullptr); };
    json::Ordered o = json::Ordered::object();
    if (machine) o["machine"] = *machine;
    o["profile"] = profile;
    if (jobId) o["jobId"] = *jobId;
    if (moveTo) o["moveTo"] = *moveTo;
    o["name"] = name;
    o["schedule"] = schedule;
    if (prompt) o["prompt"] = *prompt;
    o["deliver"] = deliver;
    o["script"] = orNull(script);
    o["noAgent"] = noAgent;
    o["model"] = orNull(model);
    o["effort"] = orNull(effort);
    o["catchUp"] = orNull(catchUp);
    if (paused) o["paused"] = *paused;
    o["clientId"] = clientId;
    return o;
}

}  // namespace HermesCronInput

namespace {

// The keys that say which job is meant, shared by switching, running and removing. An empty
// machine is left out, as in Save.
json::Ordered jobInput(const HermesCronJob& job) {
    json::Ordered o = json::Ordered::object();
    if (!job.machine.empty()) o["machine"] = job.machine;
    o["profile"] = job.profile;
    o["jobId"] = job.jobID;
    return o;
}

}  // namespace

// The coroutine doesn't copy `api` and `draft`, so both must live until it finishes; `clientId` is
// its own. A retry of the same save should bring the same clientId.
HermesCronCall<HermesCronResult> saveHermesCron(HubAPI& api, const HermesCronDraft& draft, std::string clientId) {
    auto input = HermesCronInput::Save(draft, std::move(clientId)).toJson();
    co_return co_await api.actionAs<HermesCronResult>("hermes.cron.save", std::move(input));
}

HermesCronCall<HermesCronResult> switchHermesCron(HubAPI& api, const HermesCronJob& job, bool on, std::string clientId) {
    json::Ordered input = jobInput(job);
    // The wanted state is sent, not a flip, so sending the request again asks for the same result.
    input["on"] = on;
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<HermesCronResult>("hermes.cron.toggle", std::move(input));
}

HermesCronCall<HermesCronResult> runHermesCron(HubAPI& api, const HermesCronJob& job, std::string clientId) {
    json::Ordered input = jobInput(job);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<HermesCronResult>("hermes.cron.run", std::move(input));
}

HermesCronCall<HermesCronResult> removeHermesCron(HubAPI& api, const HermesCronJob& job, std::string clientId) {
    json::Ordered input = jobInput(job);
    // Set without asking anyone here, so a question to the user belongs before this call.
    input["confirm"] = true;
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<HermesCronResult>("hermes.cron.remove", std::move(input));
}

}  // namespace velto::kit
