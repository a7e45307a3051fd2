#pragma once
// The models and thinking efforts a bot offers for routines and Hermes jobs, read from its controls,
// with the words of a stored choice and the sentence for one no longer offered.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

struct Routine;
struct RoutineDraft;

struct RoutineChoices {
    static constexpr std::string_view modelCategory = "model";
    static constexpr std::string_view effortCategory = "thought_level";
    // The efforts Hermes jobs are drawn from, in order.
    static const std::vector<std::string>& effortLadder();

    std::string botName;
    std::vector<ControlChoice> models;
    std::vector<ControlChoice> efforts;
    std::optional<ControlChoice> usualModel;
    std::optional<ControlChoice> usualEffort;
    // Whether the bot's controls were known; until then everything counts as offered.
    bool known = false;

    RoutineChoices() = default;
    RoutineChoices(std::string botName, std::vector<ControlChoice> models, std::vector<ControlChoice> efforts,
                   std::optional<ControlChoice> usualModel, std::optional<ControlChoice> usualEffort, bool known);
    RoutineChoices(std::string botName, const std::vector<BotControl>& controls);
    // "The bot" with no controls when there is no bot.
    explicit RoutineChoices(const Bot* bot);
    // A Hermes job's: model values without their provider, efforts from the ladder.
    static RoutineChoices hermesCron(std::string botName, const std::vector<BotControl>& controls);

    bool offersModels() const { return !models.empty(); }
    bool offersEfforts() const { return !efforts.empty(); }
    bool offersModel(const std::optional<std::string>& model) const;
    bool offersEffort(const std::optional<std::string>& effort) const;
    // The picker's list: a kept value no longer offered comes last, marked so.
    std::vector<ControlChoice> modelPicks(const std::optional<std::string>& keeping) const;
    std::vector<ControlChoice> effortPicks(const std::optional<std::string>& keeping) const;
    std::string usualModelWords() const;
    std::string usualEffortWords() const;
    std::optional<std::string> modelName(const std::optional<std::string>& model) const;
    std::optional<std::string> effortName(const std::optional<std::string>& effort) const;
    std::string words(const std::optional<std::string>& model, const std::optional<std::string>& effort) const;
    // The sentences about stored values the bot no longer offers, model first.
    std::optional<std::string> problem(const std::optional<std::string>& model,
                                       const std::optional<std::string>& effort) const;

    // The words of a thinking-effort value: "No extra thinking", "High effort", "Extra high effort"; any
    // other value shows its choice's name (when not empty) or itself, with " effort" after it unless it
    // already says effort in any case.
    static std::string effortWords(std::string_view value, const std::optional<std::string>& name = std::nullopt,
                                   const char* locale = nullptr);
    // The non-empty ones, model first, joined by " · "; "Uses the bot's usual settings" with neither.
    static std::string choiceWords(const std::optional<std::string>& model, const std::optional<std::string>& effort);

    bool operator==(const RoutineChoices&) const = default;
};

// The choices of the draft's bot among `bots`.
RoutineChoices choicesOf(const RoutineDraft& draft, const std::vector<Bot>& bots);
// A routine's model and effort in one line, with its bot's choices when known.
std::string choiceWordsOf(const Routine& routine, const std::optional<RoutineChoices>& choices);

}  // namespace velto::kit
