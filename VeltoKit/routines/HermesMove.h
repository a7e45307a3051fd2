#pragma once
// A Hermes job on its way into a hub routine: the bot chosen to run it, the hub's preview of the routine
// it would make, whether the move may be confirmed, and the sentence that tells the user what happens.

#include <optional>
#include <string>

#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/RoutineActions.h"

namespace velto::kit {

struct HermesMove {
    HermesCronJob job;
    // Starts as the job's own bot.
    BotID bot = BotID::hermes();
    std::optional<HermesMovePreview> preview;
    // A confirmation is in flight.
    bool working = false;
    std::optional<std::string> problem;

    HermesMove(HermesCronJob job, BotID bot, std::optional<HermesMovePreview> preview = std::nullopt,
               std::optional<std::string> problem = std::nullopt);

    std::string id() const { return job.id(); }
    // A preview with a routine and no problem, and no confirmation in flight.
    bool canMove() const;
    std::string summary() const;

    bool operator==(const HermesMove&) const = default;
};

}  // namespace velto::kit
