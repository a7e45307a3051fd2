/*
 * Wraps the hub's routine actions as coroutines that build a JSON object, send it under the
 * action's name and return the decoded reply or the hub's failure. Changes carry the caller's
 * clientId; the lists and the move preview carry none. What is taken by reference is used once the
 * coroutine runs, not when it is called, so the caller must keep the API, the draft and the job
 * alive until it ends.
 */
#include "VeltoKit/routines/RoutineActions.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/routines/HermesCronList.h"

namespace velto::kit {

namespace json = platform::json;

HermesMovePreview HermesMovePreview::read(const json::Obj& o) {
    // No key is required: an empty object gives a preview without a routine, which keeps
    // HermesMove::canMove false.
    return HermesMovePreview{o.lenient<RoutineDraft>("routine"), o.lenient<std::vector<std::string>>("changes", {}),
                             o.lenient<std::string>("problem"), o.lenient<std::string>("movedTo")};
}

HermesMoveResult HermesMoveResult::read(const json::Obj& o) {
    return HermesMoveResult{o.required<std::string>("state"), o.required<std::string>("detail"),
                            o.required<Routine>("routine")};
}

RoutineCall<RoutineList> routines(HubAPI& api, std::optional<std::string> project) {
    json::Ordered input = json::Ordered::object();
    // Left out, not sent as null, when no project is given.
    if (project) input["project"] = *project;
    co_return co_await api.actionAs<RoutineList>("routine.list", std::move(input));
}

RoutineCall<RoutineList> routine(HubAPI& api, std::string routineID) {
    json::Ordered input = json::Ordered::object();
    // The same action as the full list, narrowed by this key, which is why the result is a list
    // and not one Routine.
    input["routineId"] = std::move(routineID);
    co_return co_await api.actionAs<RoutineList>("routine.list", std::move(input));
}

RoutineCall<Routine> saveRoutine(HubAPI& api, const RoutineDraft& draft, std::string clientId) {
    json::Ordered input = draft.toJson();
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<Routine>("routine.save", std::move(input));
}

RoutineCall<Routine> switchRoutine(HubAPI& api, std::string routineID, bool on, std::string clientId) {
    json::Ordered input = json::Ordered::object();
    input["routineId"] = std::move(routineID);
    // Sends the state wanted, not a request to flip it, so a repeat asks for the same state again.
    input["enabled"] = on;
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<Routine>("routine.toggle", std::move(input));
}

namespace {

json::Ordered runInput(std::string routineID, std::string clientId) {
    json::Ordered input = json::Ordered::object();
    input["routineId"] = std::move(routineID);
    input["clientId"] = std::move(clientId);
    return input;
}

}  // namespace

RoutineCall<RoutineRun> runRoutine(HubAPI& api, std::string routineID, std::string clientId) {
    co_return co_await api.actionAs<RoutineRun>("routine.run", runInput(std::move(routineID), std::move(clientId)));
}

RoutineCall<Routine> newRoutineKey(HubAPI& api, std::string routineID, std::string clientId) {
    co_return co_await api.actionAs<Routine>("routine.key", runInput(std::move(routineID), std::move(clientId)));
}

RoutineCall<platform::Done> removeRoutine(HubAPI& api, std::string routineID, std::string clientId) {
    json::Ordered input = json::Ordered::object();
    input["routineId"] = std::move(routineID);
    // Sent without asking anyone, so a question to the user has to come before this call.
    input["confirm"] = true;
    input["clientId"] = std::move(clientId);
    auto reply = co_await api.actionAs<ActionDone>("routine.remove", std::move(input));
    // The reply's content is dropped; callers learn only that it worked or why it failed.
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

json::Ordered hermesMoveInput(const HermesCronJob& job, const std::optional<BotID>& bot,
                              const std::optional<std::string>& clientId) {
    json::Ordered input = json::Ordered::object();
    input["machine"] = job.machine;
    input["profile"] = job.profile;
    input["jobId"] = job.jobID;
    if (bot) input["bot"] = bot->rawValue();
    // Read anew for the preview and for the move, so a device that changes zone between them sends
    // the new one with the move.
    input["timeZone"] = deviceTimeZone();
    if (clientId) input["clientId"] = *clientId;
    return input;
}

RoutineCall<HermesMovePreview> previewHermesMove(HubAPI& api, const HermesCronJob& job, std::optional<BotID> bot) {
    // No clientId goes along, as this isn't a change that a retry could repeat.
    auto input = hermesMoveInput(job, bot, std::nullopt);
    co_return co_await api.actionAs<HermesMovePreview>("hermes.cron.move.preview", std::move(input));
}

RoutineCall<HermesMoveResult> moveHermesJob(HubAPI& api, const HermesCronJob& job, std::optional<BotID> bot,
                                            std::string clientId) {
    auto input = hermesMoveInput(job, bot, std::move(clientId));
    co_return co_await api.actionAs<HermesMoveResult>("hermes.cron.move", std::move(input));
}

}  // namespace velto::kit
