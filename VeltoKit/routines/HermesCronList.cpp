/*
 * Builds jobs, computers and results from the hub's JSON, and puts Hermes's delivery and pause
 * texts into words for the user. HermesCronList::read gathers the rows, each made by its own
 * type's read, and a job reads its schedule the same way. A delivery text enters through fromRaw
 * and leaves again as raw text or as a label, which targetsWords composes from one targetWords
 * call per target. Between two reads, put and drop change the held rows by job id.
 */
#include "VeltoKit/routines/HermesCronList.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit {

namespace json = platform::json;

// Matches exactly, case included. None means a word not known here, which differs from the literal
// "unknown"; HermesCronSchedule::read folds the two together.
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
    // A missing kind keeps the default, unknown, and so does an unrecognised word. The fields
    // below are read whatever the kind is, so a cron kind is no promise that expr is there.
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
    // Needs jobID read before it: a job with the id "7" and no name is called "7".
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
    // A job that doesn't say it is on counts as off, which also lets pausedByHermes give a reason
    // for it.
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

std::string HermesCronJob::botName(std::string_view profile) {
    return profile == "default" ? std::string("Hermes") : upperFirst(profile);
}

// Works by ruling out: a job that is on, has no reason or a blank one, or whose reason starts with
// "paused from" gives none. What is left loses the scheduler's prefix, so "Auto-paused by
// scheduler: too many failures" gives "too many failures", and the prefix with nothing after it
// gives none.
std::optional<std::string> HermesCronJob::pausedByHermes() const {
    if (enabled) return std::nullopt;
    if (!pausedReason) return std::nullopt;
    std::string_view reason = platform::trimWhitespace(*pausedReason);
    if (reason.empty()) return std::nullopt;
    const std::string lower = platform::lowercased(reason);
    if (lower.starts_with("paused from")) return std::nullopt;
    constexpr std::string_view prefix = "auto-paused by scheduler:";
    if (platform::startsWithIgnoringAsciiCase(reason, prefix))
        reason = platform::trimBlanks(reason.substr(prefix.size()));
    if (reason.empty()) return std::nullopt;
    // The view points into pausedReason, so the caller gets a copy that outlives the job.
    return std::string(reason);
}

// Expects one target with the blanks already trimmed, as targetsWords passes it. None means there
// is nothing to name: "local", the empty text or a lone ":".
std::optional<std::string> HermesDelivery::targetWords(std::string_view target, std::string_view botName) {
    if (target == "local") return std::nullopt;
    if (target == "origin") return "where it was made";
    if (target == "bot-chat") return std::string(botName) + "'s Bot Chat";
    // 9 is the length of "bot-chat:". "bot-chat:work" gives "Work's Bot Chat" and
    // "bot-chat:default" gives "Hermes's Bot Chat"; the botName passed in is not used here.
    if (target.starts_with("bot-chat:")) return HermesCronJob::botName(target.substr(9)) + "'s Bot Chat";
    if (target.starts_with("room:")) return "a group chat";
    std::vector<std::string_view> pieces;
    const auto colon = target.find(':');
    // Splits at the first colon only and skips empty halves. "telegram" and "telegram:" leave one
    // piece and give "Telegram"; "telegram:12:34" leaves two and gives "a Telegram chat".
    for (auto piece : {target.substr(0, colon), colon == std::string_view::npos ? std::string_view{} : target.substr(colon + 1)})
        if (!piece.empty()) pieces.push_back(piece);
    if (pieces.empty()) return std::nullopt;
    const std::string platform = upperFirst(pieces[0]);
    return pieces.size() == 2 ? "a " + platform + " chat" : platform;
}

std::optional<std::string> HermesDelivery::targetsWords(std::string_view text, std::string_view botName) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // When no comma is left, end is the text's size and start becomes size + 1, which ends the
    // loop. Start never passes the size inside it, so substr can't throw, even for an empty text.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const auto piece = platform::trimBlanks(text.substr(start, end - start));
        if (!piece.empty())
            if (auto w = targetWords(piece, botName)) words.push_back(std::move(*w));
        start = end + 1;
    }
    if (words.empty()) return std::nullopt;
    std::string out = words[0];
    // Commas go before the middle words only; the last gets " and ". Two words skip this loop and
    // give "A and B", and one word stands alone.
    for (std::size_t i = 1; i + 1 < words.size(); ++i) out += ", " + words[i];
    if (words.size() >= 2) out += " and " + words.back();
    return out;
}

HermesDelivery HermesDelivery::other(std::string text) {
    HermesDelivery d(Case::other);
    d.text_ = std::move(text);
    return d;
}

// A text that isn't one of the form's targets is kept, trimmed, as other, so raw gives it back and
// an edit doesn't lose it. The match is exact: "Telegram" with a capital becomes other.
HermesDelivery HermesDelivery::fromRaw(const std::optional<std::string>& raw) {
    if (!raw) return Case::nothing;
    const std::string_view text = platform::trimBlanks(*raw);
    if (text.empty() || text == "local") return Case::nothing;
    if (text == "bot-chat") return Case::botChat;
    if (text == "telegram") return Case::telegram;
    return other(std::string(text));
}

// Leaves out other, which means nothing without its text.
const std::vector<HermesDelivery>& HermesDelivery::choices() {
    static const std::vector<HermesDelivery> all{Case::botChat, Case::telegram, Case::nothing};
    return all;
}

std::string HermesDelivery::raw() const {
    switch (case_) {
    case Case::botChat: return "bot-chat";
    case Case::telegram: return "telegram";
    case Case::nothing: return "local";
    case Case::other: break;
    }
    return text_;
}

std::string HermesDelivery::label() const {
    switch (case_) {
    case Case::botChat: return "Its bot chat";
    case Case::telegram: return "Telegram";
    case Case::nothing: return "Nowhere, Hermes keeps it";
    case Case::other: break;
    }
    // Falls back on the raw text when no target has words, as for "local,local".
    // "bot-chat,telegram" gives "its bot's Bot Chat and Telegram".
    return targetsWords(text_, "its bot").value_or(text_);
}

// The word "unknown" becomes unsure, while Case::unknown stands for any word not listed here, the
// empty one included. Only that case fills text_, so two outcomes of the same known case compare
// equal.
HermesCronOutcome HermesCronOutcome::fromRaw(std::string_view raw) {
    HermesCronOutcome o;
    if (raw == "done")
        o.case_ = Case::done;
    else if (raw == "failed")
        o.case_ = Case::failed;
    else if (raw == "unknown")
        o.case_ = Case::unsure;
    else
        o.text_ = std::string(raw);
    return o;
}

HermesCronResult HermesCronResult::read(const json::Obj& o) {
    return HermesCronResult{HermesCronOutcome::fromRaw(o.lenient<std::string>("state", "")),
                            o.lenient<std::string>("detail", ""), o.lenient<HermesCronJob>("job")};
}

// Replaces the first row with that id and stops, so the row keeps its place in the list.
void HermesCronList::put(const HermesCronJob& job) {
    const std::string id = job.id();
    for (auto& held : jobs)
        if (held.id() == id) {
            held = job;
            return;
        }
    jobs.push_back(job);
}

void HermesCronList::drop(const std::string& id) {
    std::erase_if(jobs, [&](const HermesCronJob& j) { return j.id() == id; });
}

std::vector<std::string> HermesCronList::profiles(std::string_view machine) const {
    for (const auto& m : machines)
        if (m.machine == machine) {
            if (!m.profiles.empty()) return m.profiles;
            // The first row for the computer decides; if its profiles are empty, no later row is
            // tried and "default" is returned.
            break;
        }
    return {"default"};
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
