#pragma once
// The hub's actions on routines, and moving a Hermes job into a routine. Each sends its action with
// the client's own time limit; the caller gives the clientId and sends the same one again when it
// repeats a change.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/routines/RoutineDraft.h"
#include "VeltoKit/routines/RoutineList.h"

namespace velto::kit {

struct HermesCronJob;

// What the hub would make of a Hermes job; without a readable routine the move isn't offered.
struct HermesMovePreview {
    std::optional<RoutineDraft> routine;
    std::vector<std::string> changes;
    std::optional<std::string> problem;
    std::optional<std::string> movedTo;

    static HermesMovePreview read(const platform::json::Obj& o);
    bool operator==(const HermesMovePreview&) const = default;
};

// All three are required.
struct HermesMoveResult {
    std::string state;
    std::string detail;
    Routine routine;

    static HermesMoveResult read(const platform::json::Obj& o);
    bool operator==(const HermesMoveResult&) const = default;
};

template <class T>
using RoutineCall = asio::awaitable<platform::Result<T, HubFailure>>;

// "routine.list", of one project or all of them.
RoutineCall<RoutineList> routines(HubAPI& api, std::optional<std::string> project);
// "routine.list" of one routine.
RoutineCall<RoutineList> routine(HubAPI& api, std::string routineID);
RoutineCall<Routine> saveRoutine(HubAPI& api, const RoutineDraft& draft, std::string clientId);
RoutineCall<Routine> switchRoutine(HubAPI& api, std::string routineID, bool on, std::string clientId);
RoutineCall<RoutineRun> runRoutine(HubAPI& api, std::string routineID, std::string clientId);
// The routine with a new web key.
RoutineCall<Routine> newRoutineKey(HubAPI& api, std::string routineID, std::string clientId);
RoutineCall<platform::Done> removeRoutine(HubAPI& api, std::string routineID, std::string clientId);

// The input of both move actions; the time zone is the device's at the moment of the call.
platform::json::Ordered hermesMoveInput(const HermesCronJob& job, const std::optional<BotID>& bot,
                                        const std::optional<std::string>& clientId);
RoutineCall<HermesMovePreview> previewHermesMove(HubAPI& api, const HermesCronJob& job, std::optional<BotID> bot);
RoutineCall<HermesMoveResult> moveHermesJob(HubAPI& api, const HermesCronJob& job, std::optional<BotID> bot,
                                            std::string clientId);

}  // namespace velto::kit
