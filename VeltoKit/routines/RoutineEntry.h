#pragma once
// The one row type of the routines screens: a hub routine or a Hermes job, with its words worked out
// when the entry is made.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutineChoices.h"
#include "VeltoKit/routines/RoutineList.h"

namespace velto::kit {

struct RoutineEntry {
    enum class Source { velto, hermes };
    enum class Action { edit, toggle, runNow, remove, openChat, moveIn };
    using Item = std::variant<Routine, HermesCronJob>;

    struct LastRun {
        StatusWord status = StatusWord::unknown;
        std::string words;
        std::optional<std::string> note;
        // "Failed" for a failed run, else the words up to the first " · ".
        std::string outcomeWord() const;
        bool operator==(const LastRun&) const = default;
    };

    Item item;
    std::string id;
    Source source = Source::velto;
    BotID bot = BotID::unknown("");
    std::string botName;
    std::string computer;
    std::string name;
    std::string scheduleWords;
    std::string rawSchedule;
    bool isOn = false;
    bool isCurrent = true;
    std::optional<platform::Date> nextRunAt;
    std::optional<platform::Date> lastRunAt;
    std::optional<LastRun> lastRun;
    std::string deliveryWords;
    std::set<Action> actions;
    std::optional<std::string> chatID;
    std::optional<std::string> project;
    std::optional<std::string> modelWords;
    std::optional<std::string> effortWords;
    std::optional<std::string> choiceProblem;
    std::optional<std::string> movedInto;

    RoutineEntry(const Routine& routine, std::string botName, const std::optional<RoutineChoices>& choices);
    // A once schedule is worded against `now` in `calendar`.
    RoutineEntry(const HermesCronJob& job, const std::optional<RoutineChoices>& choices,
                 std::optional<std::string> movedInto, platform::Date now, const icu::Calendar& calendar);

    // Routines first, then jobs; sorted on before off, then by name in the localized standard order,
    // then by id.
    static std::vector<RoutineEntry> all(const std::optional<RoutineList>& routines,
                                         const std::optional<HermesCronList>& hermes, const std::vector<Bot>& bots,
                                         const std::function<std::string(const BotID&)>& botName, platform::Date now,
                                         const icu::Calendar& calendar);

    std::string choiceWords() const { return RoutineChoices::choiceWords(modelWords, effortWords); }
    std::string whoWords() const { return botName + " on " + computer; }
    // "Not checked", "Off", "Not scheduled" or the moment of the next run.
    std::string nextWords(platform::Date now, const icu::Calendar& calendar) const;
    // The same with "Next " before a known moment.
    std::string nextRunLabel(platform::Date now, const icu::Calendar& calendar) const;

    bool operator==(const RoutineEntry&) const = default;
};

// A Hermes schedule in words; a once schedule's moment is worded against `now`.
std::string scheduleWords(const HermesCronSchedule& schedule, platform::Date now, const icu::Calendar& calendar);
std::optional<RoutineEntry::LastRun> lastRunWords(const HermesCronJob& job);
std::string deliveryWords(const HermesCronJob& job);

}  // namespace velto::kit
