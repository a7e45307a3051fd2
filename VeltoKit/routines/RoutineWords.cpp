// The words of a routine and its runs, for rows and details.

#include <string_view>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/MomentWords.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/routines/Routine.h"

namespace velto::kit {
namespace {

// Empty text counts as not given, so callers may dereference the optional once this is true. Text
// of spaces alone still passes, unlike in trimmedOrNone.
bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto kept = platform::trimWhitespace(*text);
    if (kept.empty()) return std::nullopt;
    return std::string(kept);
}

// The part after the last slash, a trailing slash ignored.
std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    // The size check keeps "/" as it is, since cutting after its slash would leave an empty name.
    // "bin/check.sh/" has lost its last slash by now and gives "check.sh".
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

}  // namespace

std::string RoutineOutcome::word() const {
    switch (case_) {
    case Case::skipped: return "Skipped";
    case Case::checking: return "Checking";
    // Both read alike here, but status() tells them apart: asking needs the user, while waiting
    // counts as working.
    case Case::asking:
    case Case::waiting: return "Asking";
    case Case::running: return "Working";
    case Case::done: return "Done";
    case Case::failed: return "Failed";
    case Case::stopped: return "Stopped";
    case Case::unknown: break;
    }
    return "Not checked";
}

StatusWord RoutineRun::status() const {
    using C = RoutineOutcome::Case;
    switch (outcome.kind()) {
    // The reason decides for a skipped run: "busy" and "quiet" read as resting, and any other
    // reason as gone.
    case C::skipped: return reason == "busy" || reason == "quiet" ? StatusWord::resting : StatusWord::gone;
    case C::checking:
    case C::waiting:
    case C::running: return StatusWord::working;
    case C::asking: return StatusWord::needsYou;
    case C::done: return StatusWord::online;
    case C::failed: return StatusWord::failed;
    case C::stopped: return StatusWord::resting;
    case C::unknown: break;
    }
    return StatusWord::unknown;
}

std::string RoutineRun::words() const {
    const std::string word = outcome.word();
    const auto k = outcome.kind();
    // Detail is added for skipped and failed runs alone, and a blank one leaves the bare word with
    // no separator after it. A failed run with the detail " no network " reads "Failed · no
    // network".
    if (k != RoutineOutcome::Case::skipped && k != RoutineOutcome::Case::failed) return word;
    const auto shown = platform::trimWhitespace(detail);
    return shown.empty() ? word : word + " \u00b7 " + std::string(shown);
}

std::optional<std::string> RoutineRun::noteWords() const {
    // A skipped run gives no note even when it has one; words() already carries its detail.
    if (outcome.kind() == RoutineOutcome::Case::skipped) return std::nullopt;
    return trimmedOrNone(note);
}

std::optional<std::string> RoutineRun::sourceWords() const {
    if (source == "manual") return "Run now";
    if (source == "webhook") return "Triggered by a web call";
    if (source == "event") return "Event";
    if (source == "catch-up") return "Catch-up";
    return std::nullopt;
}

std::optional<std::string> RoutineRun::causeWords() const { return trimmedOrNone(cause); }
std::optional<std::string> RoutineRun::outputWords() const { return trimmedOrNone(output); }

std::string Routine::deliveryWords() const {
    // Tested once, before either branch dereferences note; a missing or empty note drops the part
    // that would name it.
    const bool noted = given(note);
    if (isScript())
        return noted ? "Posts what its script prints as a note in " + *note : "Keeps what its script prints in its history";
    return noted ? "Posts in its own chat, and as a note in " + *note : "Posts in its own chat";
}

std::string Routine::nextWords(platform::Date now, const icu::Calendar& calendar) const {
    // Being off outranks the rest, so a nextRunAt still set on a disabled routine isn't shown.
    if (!enabled) return "Off";
    if (std::holds_alternative<RoutineTrigger::Event>(trigger.value) ||
        std::holds_alternative<RoutineTrigger::Unknown>(trigger.value))
        return "When it happens";
    if (std::holds_alternative<RoutineTrigger::Webhook>(trigger.value)) return "When called";
    // What gets this far is a clock trigger: days, hours or cron.
    if (!nextRunAt) return "Not scheduled";
    return momentWords(*nextRunAt, now, calendar);
}

bool Routine::picksChoices() const { return given(model) || given(effort); }

std::string Routine::whoWords(const std::string& botName) const {
    return isScript() ? "A script on " + machine : botName + " on " + machine;
}

// The parts come in a fixed order: script, note, catch-up, origin. The list is empty when none
// applies.
std::vector<std::string> Routine::extrasWords() const {
    std::vector<std::string> out;
    if (given(check)) {
        const std::string name = lastPathComponent(*check);
        out.push_back(scriptOnly ? "Runs " + name + ", no bot" : "Checks first with " + name);
    }
    if (given(note)) out.push_back("Notes in " + *note);
    if (catchUp) out.push_back("Catches up");
    // The profile "default" is shown as Hermes; any other name goes through upperFirst.
    if (from) out.push_back("Moved from " + (from->profile == "default" ? std::string("Hermes") : upperFirst(from->profile)));
    return out;
}

}  // namespace velto::kit
