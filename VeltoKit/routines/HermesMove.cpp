/*
 * Turns the state of a pending move into two answers for the screen: whether it may be confirmed,
 * and one sentence about its effect. Both read the hub's preview, in which a problem outranks a
 * routine. Until a preview arrives nothing can be confirmed, and the sentence says so by asking
 * the user to wait.
 */
#include "VeltoKit/routines/HermesMove.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit {

namespace {

std::string lowerFirstCharacter(std::string_view text) {
    // Takes a whole grapheme, not a byte, so a letter and its combining mark stay together.
    const std::string_view first = platform::graphemePrefix(text, 1);
    return platform::lowercased(first) + std::string(text.substr(first.size()));
}

std::string runnerName(const BotID& bot) {
    if (bot == BotID::hermes() || bot.rawValue() == "default") return "Hermes";
    return upperFirst(bot.rawValue());
}

}  // namespace

HermesMove::HermesMove(HermesCronJob job_, BotID bot_, std::optional<HermesMovePreview> preview_,
                       std::optional<std::string> problem_)
    : job(std::move(job_)), bot(std::move(bot_)), preview(std::move(preview_)), problem(std::move(problem_)) {}

bool HermesMove::canMove() const { return preview && preview->routine && !preview->problem && !working; }

std::string HermesMove::summary() const {
    if (preview && preview->problem) return *preview->problem;
    if (preview && preview->routine) {
        const RoutineDraft& routine = *preview->routine;
        // A check made only of whitespace doesn't count as a script, so the sentence then names
        // the bot.
        const bool scriptRuns = routine.scriptOnly && !platform::trimWhitespace(routine.check.value_or("")).empty();
        const std::string runner = scriptRuns ? "its script runs" : runnerName(bot) + " runs it";
        return "Velto takes over \u201C" + job.name + "\u201D: " + runner + " " +
               lowerFirstCharacter(routine.trigger.words(nullptr)) +
               ", and the job is paused in Hermes so it can't run twice.";
    }
    return "Looking at what would change\u2026";
}

}  // namespace velto::kit
