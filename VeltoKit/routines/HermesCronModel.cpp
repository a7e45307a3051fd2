/*
 * Holds the state behind the Hermes job screens and sends the user's changes to the hub. A change
 * goes through sendUnder, which picks its clientId from changeIDs_; switch, run and remove share
 * jobStep, while save and the move handle their own answers. Answers are written into the shared
 * list at once, and a refresh then brings the hub's own view. The tasks are static and hold the
 * model weakly, so it may be dropped while a request runs: each must get it again after a co_await
 * and cope with its absence.
 */
#include "VeltoKit/routines/HermesCronModel.h"

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/MapEntry.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/problems/PlainWords.h"
#include "VeltoKit/routines/ChangeSend.h"

namespace velto::kit {

asio::awaitable<platform::Result<HermesCronList, HubFailure>> hermesCronJobs(HubAPI& api) {
    co_return co_await api.actionAs<HermesCronList>("hermes.cron.list", nlohmann::ordered_json::object());
}

namespace {

using JobListReader = HubReader<HermesCronList>;

std::shared_ptr<JobListReader> madeReader(HubReaderContext context, std::shared_ptr<HubAPI> client) {
    // The client sits in the closure, not in the coroutine's frame, so the closure must live until
    // the read ends. Without a client a read fails as not joined instead of touching a null
    // pointer.
    JobListReader::Read read = [client = std::move(client)]() -> asio::awaitable<platform::Result<HermesCronList, HubFailure>> {
        if (!client) co_return HubFailure(HubError::notJoined());
        co_return co_await hermesCronJobs(*client);
    };
    return JobListReader::make(context, HermesCronModel::every, std::nullopt, std::move(read));
}

void putJob(JobListReader& reader, const HermesCronJob& job) {
    reader.adjust([&](HermesCronList& held) { held.put(job); });
}

void dropJob(JobListReader& reader, const std::string& id) {
    reader.adjust([&](HermesCronList& held) { held.drop(id); });
}

}  // namespace

std::shared_ptr<HermesCronModel> HermesCronModel::create(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                         std::shared_ptr<HubReader<HermesCronList>> list,
                                                         ChangeKeys::ClientIds clientIds) {
    return std::shared_ptr<HermesCronModel>(
        new HermesCronModel(context, std::move(client), std::move(list), std::move(clientIds)));
}

// A list passed in is shared, so changes made here show for its other holders too; without one the
// model makes its own reader. Members are initialised in the order the class declares them, and
// list must come before client: once client_ has been moved from, madeReader would get a null
// client.
HermesCronModel::HermesCronModel(HubReaderContext context, std::shared_ptr<HubAPI> client_,
                                 std::shared_ptr<HubReader<HermesCronList>> list_, ChangeKeys::ClientIds clientIds)
    : list(list_ ? std::move(list_) : madeReader(context, client_)),
      client(std::move(client_)),
      context_(context),
      changeIDs_(std::move(clientIds)) {}

void HermesCronModel::putSaid(const std::string& id, std::optional<std::string> words) {
    said_.update([&](std::map<std::string, std::string>& held) { return platform::putOrDrop(held, id, std::move(words)); });
}

void HermesCronModel::putSwitching(const std::string& id, std::optional<bool> on) {
    switching_.update([&](std::map<std::string, bool>& held) { return platform::putOrDrop(held, id, on); });
}

// The lambda returns whether the set really changed: adding an id already there or erasing a
// missing one gives false.
void HermesCronModel::putRunning(const std::string& id, bool in) {
    running_.update([&](std::set<std::string>& held) { return in ? held.insert(id).second : held.erase(id) > 0; });
}

void HermesCronModel::newJob(std::string profile, std::optional<std::string> machine) {
    setEditing(HermesCronDraft(std::move(profile), std::move(machine)));
}

void HermesCronModel::edit(const HermesCronJob& job) { setEditing(HermesCronDraft(job)); }

// Gives the profiles a job can be put under. Before the first read that is "default" alone. With
// no machine named the first listed one counts, and with none listed the empty name matches
// nothing, so profiles falls back on "default".
std::vector<std::string> HermesCronModel::bots(const std::optional<std::string>& machine) const {
    const auto& held = list->value();
    if (!held) return {"default"};
    if (machine) return held->profiles(*machine);
    return held->profiles(held->machines.empty() ? std::string() : held->machines.front().machine);
}

// A switch still under way wins over the job's own field, so a list read that arrives before the
// hub has acted doesn't flip the control back.
bool HermesCronModel::isOn(const HermesCronJob& job) const {
    const auto& asked = switching();
    if (auto it = asked.find(job.id()); it != asked.end()) return it->second;
    return job.enabled;
}

// The key names the action and its job, and the change value says what is asked. Together they
// tell a repeat, which has to go out under the same clientId, from a new change, so whatever makes
// a request different must be in one of the two.
template <class T, class Send, class Change>
asio::awaitable<platform::Result<T, HubFailure>> HermesCronModel::sendUnder(Weak weak, std::string key, Send send,
                                                                           Change change) {
    return sendChange<T>(std::move(weak), &HermesCronModel::changeIDs_, std::move(key), std::move(send),
                         std::move(change));
}

// Sends one change, records the answer and reads the list again. It returns true only when the hub
// answered done and the model was still there. The arguments are taken by value because the frame
// needs them after the caller has gone.
template <class Send, class Change>
asio::awaitable<bool> HermesCronModel::jobStep(Weak weak, std::string key, HermesCronJob job, Send send,
                                               Change change) {
    auto outcome = co_await sendUnder<HermesCronResult>(weak, std::move(key), std::move(send), std::move(change));
    std::shared_ptr<JobListReader> reader;
    bool done = false;
    if (auto* self = weak.get()) {
        if (outcome) {
            const HermesCronResult& answer = outcome.value();
            self->putSaid(job.id(), answer.detail);
            if (!answer.outcome.done()) self->setProblem(answer.detail);
            // An answer may carry the job even when the change failed, and it is shown either way.
            if (answer.job) putJob(*self->list, *answer.job);
            done = answer.outcome.done();
        } else {
            self->setProblem(failureDescription(outcome.error()));
        }
        reader = self->list;
    }
    // The reader, not the model, is held across the read: a model dropped meanwhile isn't kept.
    if (reader) co_await reader->refresh();
    co_return done;
}

// Returns none on success, else the words to show. On every failure the draft stays open for
// another try, and a draft with a problem is never sent.
asio::awaitable<std::optional<std::string>> HermesCronModel::save(HermesCronDraft draft) {
    if (auto problem = draft.problem()) co_return problem;
    const std::string key = "save " + (draft.original ? draft.original->id() : std::string("new"));
    Weak weak = weak_.weak();
    // saveHermesCron takes the draft by reference, so the closure carries its own copy for the
    // request to read.
    auto send = [draft](HubAPI& api, std::string clientId) { return saveHermesCron(api, draft, std::move(clientId)); };
    // All new jobs share the key "save new", so the Save value is what tells two drafts apart. Its
    // clientId is left empty so that the same draft gives an equal value each time.
    auto outcome = co_await sendUnder<HermesCronResult>(weak, key, send, HermesCronInput::Save(draft, {}));
    if (!outcome) co_return failureDescription(outcome.error());
    const HermesCronResult answer = std::move(outcome).value();
    if (!answer.outcome.done()) co_return answer.detail.empty() ? std::string("Hermes didn't change it.") : answer.detail;
    std::shared_ptr<JobListReader> reader;
    {
        auto* self = weak.get();
        // The hub has saved the job by now, so a dropped model is still a success; there is just
        // nothing left to update.
        if (!self) co_return std::nullopt;
        // The profile is part of the id, so a job moved from "mac/default/7" comes back under
        // "mac/work/" and put would add a second row beside the old one.
        if (draft.moves()) dropJob(*self->list, draft.original->id());
        if (answer.job) {
            putJob(*self->list, *answer.job);
            self->putSaid(answer.job->id(), answer.detail);
        }
        self->setEditing(std::nullopt);
        reader = self->list;
    }
    co_await reader->refresh();
    co_return std::nullopt;
}

// Shows the new state before the hub answers: isOn follows the switching entry and the list row is
// changed too. The task sends the job as it was given, not the altered copy.
void HermesCronModel::setOn(const HermesCronJob& asked, bool on) {
    // The caller's job may be a row of the list that the change below replaces.
    const HermesCronJob job = asked;
    putSwitching(job.id(), on);
    if (list->value()) {
        HermesCronJob shown = job;
        shown.enabled = on;
        // A job that is off has no next run. One switched on keeps the time it had until the hub's
        // answer or the next read brings another.
        if (!on) shown.nextRunAt.reset();
        putJob(*list, shown);
    }
    platform::spawn(context_.loop, switchTask(weak_.weak(), job, on)).detach();
}

asio::awaitable<void> HermesCronModel::switchTask(Weak weak, HermesCronJob job, bool on) {
    // The state is part of the key, as in "toggle mac/default/7 true", so on and off are separate
    // changes and no further value is needed to tell them apart.
    std::string key = "toggle " + job.id() + (on ? " true" : " false");
    auto send = [job, on](HubAPI& api, std::string clientId) { return switchHermesCron(api, job, on, std::move(clientId)); };
    co_await jobStep(weak, std::move(key), job, send, std::monostate{});
    // The entry goes only after jobStep has read the list again; dropped earlier, isOn would fall
    // back on a row that may still be old. If on is followed by off while the first is under way,
    // the first finds false here and leaves it.
    if (auto* self = weak.get()) {
        const auto& asked = self->switching_.held();
        auto it = asked.find(job.id());
        // A later switch that asked for the other state keeps its entry.
        if (it != asked.end() && it->second == on) self->putSwitching(job.id(), std::nullopt);
    }
}

// Ignores a second call while the job's run is under way. The id is put in before the task is
// spawned, so a call made straight after this one already finds it.
void HermesCronModel::runNow(const HermesCronJob& job) {
    if (running_.held().contains(job.id())) return;
    putRunning(job.id(), true);
    platform::spawn(context_.loop, runTask(weak_.weak(), job)).detach();
}

asio::awaitable<void> HermesCronModel::runTask(Weak weak, HermesCronJob job) {
    auto send = [job](HubAPI& api, std::string clientId) { return runHermesCron(api, job, std::move(clientId)); };
    // A run of a job that has run since is another run; a list read that changed anything else is no
    // reason for the hub to run it twice.
    const auto ranAt = job.lastRunAt;
    co_await jobStep(weak, "run " + job.id(), job, send, ranAt);
    // Reached after success and failure alike; an id left in the set would block runNow for that
    // job.
    if (auto* self = weak.get()) self->putRunning(job.id(), false);
}

void HermesCronModel::remove(const HermesCronJob& job) {
    platform::spawn(context_.loop, removeTask(weak_.weak(), job)).detach();
}

// The row is dropped after jobStep, not before, because jobStep may put the answer's job back and
// its read may still list it. The words go as well, since jobStep has just stored the hub's detail
// under an id that no longer has a row. When the hub didn't do it, row and words stay, but
// removing is closed either way.
asio::awaitable<void> HermesCronModel::removeTask(Weak weak, HermesCronJob job) {
    auto send = [job](HubAPI& api, std::string clientId) { return removeHermesCron(api, job, std::move(clientId)); };
    const bool done = co_await jobStep(weak, "remove " + job.id(), job, send, std::monostate{});
    if (auto* self = weak.get()) {
        if (done) {
            dropJob(*self->list, job.id());
            self->putSaid(job.id(), std::nullopt);
        }
        self->setRemoving(std::nullopt);
    }
}

void HermesCronModel::startMove(const HermesCronJob& job) {
    setMoving(HermesMove(job, job.bot));
    platform::spawn(context_.loop, readMoveTask(weak_.weak())).detach();
}

// The weak pointer is taken when the caller first awaits this, so the model must exist then;
// afterwards it may go.
asio::awaitable<void> HermesCronModel::readMove() { co_await readMoveTask(weak_.weak()); }

// Reads the preview for the move now open and writes it into that move. It works on copies of the
// move and the client, since the user may pick another bot or close the move during the request.
asio::awaitable<void> HermesCronModel::readMoveTask(Weak weak) {
    std::optional<HermesMove> asked;
    std::shared_ptr<HubAPI> hub;
    {
        auto* self = weak.get();
        if (!self || !self->moving_.held()) co_return;
        asked = self->moving_.held();
        hub = self->client;
        if (!hub) {
            HermesMove shown = *self->moving_.held();
            shown.problem = failureDescription(HubFailure(HubError::notJoined()));
            self->setMoving(std::move(shown));
            co_return;
        }
    }
    auto outcome = co_await previewHermesMove(*hub, asked->job, asked->bot);
    auto* self = weak.get();
    if (!self || !self->moving_.held()) co_return;
    // Starts from the move as it stands now, not from the copy taken before the request, so
    // changes made meanwhile aren't overwritten.
    HermesMove shown = *self->moving_.held();
    if (!outcome) {
        shown.problem = failureDescription(outcome.error());
    } else {
        // A slow answer about another job or an earlier bot is dropped.
        if (shown.id() != asked->id() || shown.bot != asked->bot) co_return;
        shown.preview = std::move(outcome).value();
        shown.problem.reset();
    }
    self->setMoving(std::move(shown));
}

// Picking the bot already chosen does nothing. Another bot clears the preview, which described a
// move to the earlier one, and reads a new one. With no move open the task finds nothing and ends.
void HermesCronModel::moveBot(const BotID& bot) {
    if (const auto& held = moving_.held()) {
        if (held->bot == bot) return;
        HermesMove shown = *held;
        shown.bot = bot;
        shown.preview.reset();
        setMoving(std::move(shown));
    }
    platform::spawn(context_.loop, readMoveTask(weak_.weak())).detach();
}

asio::awaitable<std::optional<HermesMoveResult>> HermesCronModel::confirmMove() {
    co_return co_await confirmTask(weak_.weak());
}

// Gives the hub's answer whatever its state, so the caller must look at state before taking the
// move as done. None means that the move couldn't be sent or that no answer came.
asio::awaitable<std::optional<HermesMoveResult>> HermesCronModel::confirmTask(Weak weak) {
    std::optional<HermesMove> asked;
    {
        auto* self = weak.get();
        if (!self || !self->moving_.held() || !self->moving_.held()->canMove()) co_return std::nullopt;
        asked = self->moving_.held();
        HermesMove shown = *self->moving_.held();
        shown.working = true;
        self->setMoving(std::move(shown));
    }
    const std::string id = asked->id();
    auto send = [job = asked->job, bot = asked->bot](HubAPI& api, std::string clientId) {
        return moveHermesJob(api, job, bot, std::move(clientId));
    };
    // A move to another bot is another change; the job's own fields may change with any list read.
    auto outcome = co_await sendUnder<HermesMoveResult>(weak, "move " + id, send, asked->bot);
    // Without an answer the move stays open with the problem shown. Confirming again for the same
    // bot passes the same key and change, so it counts as a repeat.
    if (!outcome) {
        if (auto* self = weak.get(); self && self->moving_.held()) {
            HermesMove shown = *self->moving_.held();
            shown.problem = failureDescription(outcome.error());
            shown.working = false;
            self->setMoving(std::move(shown));
        }
        co_return std::nullopt;
    }
    HermesMoveResult answer = std::move(outcome).value();
    // A copy of the model's callback: calling the member itself would destroy the function while
    // it runs if the callback drops the model.
    std::function<void(const Routine&)> moved;
    std::shared_ptr<JobListReader> reader;
    {
        auto* self = weak.get();
        if (!self) co_return answer;
        self->putSaid(id, answer.detail);
        if (answer.state != "done") self->setProblem(answer.detail);
        // Closed whatever the answer: an open move would invite a second confirm under a new clientId.
        self->setMoving(std::nullopt);
        // A failed or unsure move made no routine the owner should take.
        if (answer.state == "done") moved = self->moved;
        reader = self->list;
    }
    if (moved) moved(answer.routine);
    // `moved` may have dropped the model.
    if (weak.get()) co_await reader->refresh();
    co_return answer;
}

}  // namespace velto::kit
