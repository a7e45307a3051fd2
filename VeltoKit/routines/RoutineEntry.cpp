/*
 * Builds one list of rows from two sources, Velto's own routines and Hermes jobs, so that a screen
 * can treat them alike. RoutineEntry::all finds each item's bot, derives its choices and hands
 * both to the constructor for that source, which works out the words and permitted actions up
 * front. The list is then sorted across both sources. Words for the next run are made on request
 * instead, because they depend on the current time.
 */
#include "VeltoKit/routines/RoutineEntry.h"

#include <algorithm>

#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/MomentWords.h"
#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit {
namespace {

bool filled(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::string RoutineEntry::LastRun::outcomeWord() const {
    // A failure is cut to one word whatever its text, so "Ran, but couldn't send what it said"
    // gives "Failed". Other outcomes keep the part before the first separator: "Done · 3 new"
    // gives "Done".
    if (status == StatusWord::failed) return "Failed";
    const auto dot = words.find(" \u00b7 ");
    return dot == std::string::npos ? words : words.substr(0, dot);
}

// The "velto/" prefix keeps IDs apart from Hermes ones, so "7" from both sources gives two
// distinct rows. rawSchedule copies the scheduleWords member, and members are initialised in
// declaration order, so scheduleWords has to stay declared before it.
RoutineEntry::RoutineEntry(const Routine& r, std::string botName_, const std::optional<RoutineChoices>& choices)
    : item(r),
      id("velto/" + r.id),
      source(Source::velto),
      bot(r.bot),
      botName(std::move(botName_)),
      computer(r.machine),
      name(r.name),
      scheduleWords(r.trigger.words(nullptr)),
      rawSchedule(scheduleWords),
      isOn(r.enabled),
      isCurrent(true),
      nextRunAt(r.enabled ? r.nextRunAt : std::nullopt),
      lastRunAt(r.lastRun ? r.lastRun->at : std::nullopt),
      deliveryWords(r.deliveryWords()),
      chatID(r.chatID),
      project(r.project) {
    if (r.lastRun) lastRun = LastRun{r.lastRun->status(), r.lastRun->words(), r.lastRun->noteWords()};
    actions = {Action::toggle, Action::runNow, Action::remove};
    // Editing is withheld for an unknown trigger, matching RoutineDraft::problem, which refuses to
    // save one.
    if (!std::holds_alternative<RoutineTrigger::Unknown>(r.trigger.value)) actions.insert(Action::edit);
    if (r.chatID) actions.insert(Action::openChat);
    // Without choices the raw model value is shown, and choiceProblem stays unset because nothing
    // is known to compare with.
    if (filled(r.model)) modelWords = choices ? choices->modelName(r.model) : r.model;
    if (filled(r.effort))
        effortWords = choices ? choices->effortName(r.effort) : std::optional(RoutineChoices::effortWords(*r.effort));
    if (choices) choiceProblem = choices->problem(r.model, r.effort);
}

// The kit:: qualifiers are needed because the members scheduleWords and deliveryWords hide the
// free functions of the same names. A disabled job's next run is dropped even if the job still
// carries one.
RoutineEntry::RoutineEntry(const HermesCronJob& j, const std::optional<RoutineChoices>& choices,
                           std::optional<std::string> movedInto_, platform::Date now, const icu::Calendar& calendar)
    : item(j),
      id("hermes/" + j.id()),
      source(Source::hermes),
      bot(j.bot),
      botName(j.botName()),
      computer(j.machine),
      name(j.name),
      scheduleWords(kit::scheduleWords(j.schedule, now, calendar)),
      rawSchedule(j.schedule.text),
      isOn(j.enabled),
      isCurrent(!j.stale),
      nextRunAt(j.enabled ? j.nextRunAt : std::nullopt),
      lastRunAt(j.lastRunAt),
      lastRun(lastRunWords(j)),
      deliveryWords(kit::deliveryWords(j)),
      movedInto(std::move(movedInto_)) {
    actions = {Action::edit, Action::toggle, Action::runNow, Action::remove};
    // Moving in is offered just for a job that is current and hasn't been moved into a routine
    // already, which avoids a second copy.
    if (!j.stale && !movedInto) actions.insert(Action::moveIn);
    if (filled(j.model)) modelWords = choices ? choices->modelName(j.model) : j.model;
    // The choices aren't consulted here: each step of the effort ladder has fixed words that a
    // choice's name wouldn't change.
    if (filled(j.effort)) effortWords = RoutineChoices::effortWords(*j.effort);
}

std::vector<RoutineEntry> RoutineEntry::all(const std::optional<RoutineList>& routines,
                                            const std::optional<HermesCronList>& hermes, const std::vector<Bot>& bots,
                                            const std::function<std::string(const BotID&)>& botName,
                                            platform::Date now, const icu::Calendar& calendar) {
    auto botOf = [&](const BotID& id) -> const Bot* {
        for (const auto& b : bots)
            if (b.id == id) return &b;
        return nullptr;
    };
    std::vector<RoutineEntry> out;
    if (routines)
        for (const auto& r : routines->routines) {
            std::optional<RoutineChoices> choices;
            // An empty bot list leaves the choices unset. A list that lacks this bot gives choices
            // with known false, so neither case reports a stored model as withdrawn.
            if (!bots.empty()) choices = RoutineChoices(botOf(r.bot));
            out.emplace_back(r, botName ? botName(r.bot) : r.bot.rawValue(), choices);
        }
    if (hermes)
        for (const auto& j : hermes->jobs) {
            std::optional<RoutineChoices> choices;
            if (!bots.empty()) {
                const Bot* b = botOf(j.bot);
                choices = RoutineChoices::hermesCron(j.botName(), b ? b->controls : std::vector<BotControl>{});
            }
            std::optional<std::string> moved;
            // This needs the routines list; without it a job counts as not moved.
            if (routines)
                if (auto into = routines->movedInto(j)) moved = into->name;
            out.emplace_back(j, choices, std::move(moved), now, calendar);
        }
    const platform::LocalizedOrder order;
    std::stable_sort(out.begin(), out.end(), [&](const RoutineEntry& a, const RoutineEntry& b) {
        // Rows that are on come first, then names in the user's language order. The ID settles
        // equal names, so the order doesn't depend on how the two sources were appended.
        if (a.isOn != b.isOn) return a.isOn;
        if (int c = order.compare(a.name, b.name); c != 0) return c < 0;
        return a.id < b.id;
    });
    return out;
}

std::string RoutineEntry::nextWords(platform::Date now, const icu::Calendar& calendar) const {
    // The order of tests matters: a stale entry says "Not checked" even when it is off, since its
    // on/off state may be out of date.
    if (!isCurrent) return "Not checked";
    if (!isOn) return "Off";
    if (!nextRunAt) return "Not scheduled";
    return momentWords(*nextRunAt, now, calendar);
}

std::string RoutineEntry::nextRunLabel(platform::Date now, const icu::Calendar& calendar) const {
    // The condition mirrors the early returns of nextWords, so "Next" goes before a moment and not
    // before "Off" or "Not scheduled". A new early return there needs a matching test here.
    const bool known = isCurrent && isOn && nextRunAt;
    return known ? "Next " + nextWords(now, calendar) : nextWords(now, calendar);
}

std::string scheduleWords(const HermesCronSchedule& s, platform::Date now, const icu::Calendar& calendar) {
    using Kind = HermesCronSchedule::Kind;
    switch (s.kind) {
    case Kind::cron:
        // An expression that cronWords can't put into words is shown as written, and the
        // schedule's own text stands in when there is no expression.
        if (s.expr)
            if (auto w = RoutineTrigger::cronWords(*s.expr)) return *w;
        return "On the schedule " + (s.expr ? *s.expr : s.text);
    case Kind::interval:
        // Zero, negative or absent minutes can't be worded as an interval, so the schedule's text
        // is used.
        if (s.minutes && *s.minutes > 0) return RoutineTrigger::intervalWords(*s.minutes);
        return s.text;
    case Kind::once: return s.runAt ? "Once, " + momentWords(*s.runAt, now, calendar) : "Once";
    case Kind::unknown: break;
    }
    return s.text.empty() ? "On a schedule this app doesn't know yet" : s.text;
}

std::optional<RoutineEntry::LastRun> lastRunWords(const HermesCronJob& j) {
    // No status means no recorded outcome, so the entry gets no last run at all rather than an
    // unknown one.
    if (!j.lastStatus) return std::nullopt;
    const std::string& status = *j.lastStatus;
    const std::string error(platform::trimWhitespace(j.lastError.value_or("")));
    if (status == "ok") return RoutineEntry::LastRun{StatusWord::online, "Done", {}};
    if (status == "error")
        return RoutineEntry::LastRun{StatusWord::failed, error.empty() ? "Failed" : "Failed \u00b7 " + error, {}};
    if (status == "delivery_failed") return RoutineEntry::LastRun{StatusWord::failed, "Ran, but couldn't send what it said", {}};
    if (status == "cancelled") return RoutineEntry::LastRun{StatusWord::resting, "Stopped", {}};
    if (status == "missed" || status == "skipped") return RoutineEntry::LastRun{StatusWord::gone, "Skipped", {}};
    // A status not listed above is still shown, made readable: "timed_out" becomes "Timed out",
    // with an unknown state.
    std::string words = status;
    std::replace(words.begin(), words.end(), '_', ' ');
    return RoutineEntry::LastRun{StatusWord::unknown, upperFirst(words), {}};
}

std::string deliveryWords(const HermesCronJob& j) {
    // A job without a delivery setting is treated as "local". When no targets come back, the
    // sentences below say nothing is sent.
    const auto targets = HermesDelivery::targetsWords(j.deliver.value_or("local"), j.botName());
    // Tested first because a job that runs a script without an agent speaks only when the script
    // finds something, and the later sentences would hide that.
    if (j.noAgent && j.script)
        return targets ? "Silent unless the check finds something, then sends to " + *targets
                       : "Silent unless the check finds something";
    if (!targets) return "Keeps what it says in Hermes";
    if (targets->ends_with("Bot Chat") || *targets == "a group chat") return "Posts in " + *targets;
    if (*targets == "where it was made") return "Replies where it was made";
    return "Sends to " + *targets;
}

}  // namespace velto::kit
