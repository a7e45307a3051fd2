#pragma once
// The editable form of a routine: what is wrong with it, its form for saving and its wire form, the
// input of "routine.save".

#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutineTrigger.h"

namespace velto::kit {

// Why a draft can't be saved, in the user's words.
struct RoutineDraftProblem {
    std::string words;
    bool operator==(const RoutineDraftProblem&) const = default;
};

struct RoutineDraft {
    std::optional<std::string> routineID;  // none for a new routine
    std::string name;
    BotID bot = BotID::unknown("");
    std::optional<std::string> machine;
    std::optional<std::string> project;
    std::string instruction;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    RoutineTrigger trigger{RoutineTrigger::Unknown{}};
    std::string timeZone;
    bool enabled = true;
    std::optional<std::string> check;
    bool scriptOnly = false;
    std::optional<std::string> note;
    bool catchUp = false;

    RoutineDraft() = default;
    // The draft for editing a routine; an empty machine is none.
    explicit RoutineDraft(const Routine& routine);

    // Whether the check script is named: `check`, trimmed of blanks, isn't empty.
    bool checkNamed() const;
    // False exactly when the named script alone does the job.
    bool wakesBot() const { return !(scriptOnly && checkNamed()); }
    // Another bot drops the computer, model and effort picked for this one.
    void pick(const BotID& other);
    // The first problem, in the order the user should mend them.
    std::optional<std::string> problem() const;
    // The draft to save: catch-up kept only for clock triggers.
    platform::Result<RoutineDraft, RoutineDraftProblem> normalized() const;

    // The keys of "routine.save", texts trimmed; absent values left out or null as each key wants.
    platform::json::Ordered toJson() const;
    // Nothing is required; a draft read without "enabled" is on.
    static RoutineDraft read(const platform::json::Obj& o);
    bool operator==(const RoutineDraft&) const = default;
};

}  // namespace velto::kit
