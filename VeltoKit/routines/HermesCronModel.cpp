#include "VeltoKit/routines/HermesCronModel.h"

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

asio::awaitable<platform::Result<HermesCronList, HubFailure>> hermesCronJobs(HubAPI& api) {
    co_return co_await api.actionAs<HermesCronList>("hermes.cron.list", nlohmann::ordered_json::object());
}

namespace {

using JobListReader = HubReader<HermesCronList>;

std::shared_ptr<JobListReader> madeReader(HubReaderContext context, std::shared_ptr<HubAPI> client) {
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

HermesCronModel::HermesCronModel(HubReaderContext context, std::shared_ptr<HubAPI> client_,
                                 std::shared_ptr<HubReader<HermesCronList>> list_, ChangeKeys::ClientIds clientIds)
    : list(list_ ? std::move(list_) : madeReader(context, client_)),
      client(std::move(client_)),
      context_(context),
      changeIDs_(std::move(clientIds)) {}

const std::optional<HermesCronDraft>& HermesCronModel::editing() const {
    editingSeen_.read();
    return editing_;
}

void HermesCronModel::setEditing(std::optional<HermesCronDraft> draft) {
    if (draft == editing_) return;
    editing_ = std::move(draft);
    editingSeen_.changed();
}

const std::optional<HermesCronJob>& HermesCronModel::removing() const {
    removingSeen_.read();
    return removing_;
}

void HermesCronModel::setRemoving(std::optional<HermesCronJob> job) {
    if (job == removing_) return;
    removing_ = std::move(job);
    removingSeen_.changed();
}

const std::set<std::string>& HermesCronModel::running() const {
    runningSeen_.read();
    return running_;
}

const std::map<std::string, bool>& HermesCronModel::switching() const {
    switchingSeen_.read();
    return switching_;
}

const std::map<std::string, std::string>& HermesCronModel::said() const {
    saidSeen_.read();
    return said_;
}

const std::optional<std::string>& HermesCronModel::problem() const {
    problemSeen_.read();
    return problem_;
}

void HermesCronModel::setProblem(std::optional<std::string> problem) {
    if (problem == problem_) return;
    problem_ = std::move(problem);
    problemSeen_.changed();
}

const std::optional<HermesMove>& HermesCronModel::moving() const {
    movingSeen_.read();
    return moving_;
}

void HermesCronModel::setMoving(std::optional<HermesMove> move) {
    if (move == moving_) return;
    moving_ = std::move(move);
    movingSeen_.changed();
}

void HermesCronModel::putSaid(const std::string& id, std::optional<std::string> words) {
    auto it = said_.find(id);
    if (!words) {
        if (it == said_.end()) return;
        said_.erase(it);
    } else {
        if (it != said_.end() && it->second == *words) return;
        said_[id] = std::move(*words);
    }
    saidSeen_.changed();
}

void HermesCronModel::putSwitching(const std::string& id, std::optional<bool> on) {
    auto it = switching_.find(id);
    if (!on) {
        if (it == switching_.end()) return;
        switching_.erase(it);
    } else {
        if (it != switching_.end() && it->second == *on) return;
        switching_[id] = *on;
    }
    switchingSeen_.changed();
}

void HermesCronModel::putRunning(const std::string& id, bool in) {
    const bool changed = in ? running_.insert(id).second : running_.erase(id) > 0;
    if (changed) runningSeen_.changed();
}

void HermesCronModel::newJob(std::string profile, std::optional<std::string> machine) {
    setEditing(HermesCronDraft(std::move(profile), std::move(machine)));
}

void HermesCronModel::edit(const HermesCronJob& job) { setEditing(HermesCronDraft(job)); }

std::vector<std::string> HermesCronModel::bots(const std::optional<std::string>& machine) const {
    const auto& held = list->value();
    if (!held) return {"default"};
    if (machine) return held->profiles(*machine);
    return held->profiles(held->machines.empty() ? std::string() : held->machines.front().machine);
}

bool HermesCronModel::isOn(const HermesCronJob& job) const {
    const auto& asked = switching();
    if (auto it = asked.find(job.id()); it != asked.end()) return it->second;
    return job.enabled;
}

template <class T, class Send>
asio::awaitable<platform::Result<T, HubFailure>> HermesCronModel::sendUnder(Weak weak, std::string key, Send send) {
    std::shared_ptr<HubAPI> hub;
    std::string clientId;
    {
        auto self = weak.lock();
        if (!self) co_return HubFailure(HubError::notJoined());
        hub = self->client;
        clientId = self->changeIDs_.clientId(key);
    }
    std::optional<platform::Result<T, HubFailure>> outcome;
    if (!hub)
        outcome.emplace(HubFailure(HubError::notJoined()));
    else
        outcome.emplace(co_await send(*hub, clientId));
    if (auto self = weak.lock()) {
        if (*outcome)
            self->changeIDs_.answered(key);
        else
            self->changeIDs_.failed(key, outcome->error());
    }
    co_return std::move(*outcome);
}

template <class Send>
asio::awaitable<bool> HermesCronModel::jobStep(Weak weak, std::string key, HermesCronJob job, Send send) {
    auto outcome = co_await sendUnder<HermesCronResult>(weak, std::move(key), std::move(send));
    std::shared_ptr<JobListReader> reader;
    bool done = false;
    if (auto self = weak.lock()) {
        if (outcome) {
            const HermesCronResult& answer = outcome.value();
            self->putSaid(job.id(), answer.detail);
            if (!answer.outcome.done()) self->setProblem(answer.detail);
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

asio::awaitable<std::optional<std::string>> HermesCronModel::save(HermesCronDraft draft) {
    if (auto problem = draft.problem()) co_return problem;
    const std::string key = "save " + (draft.original ? draft.original->id() : std::string("new"));
    Weak weak = weak_from_this();
    auto send = [draft](HubAPI& api, std::string clientId) { return saveHermesCron(api, draft, std::move(clientId)); };
    auto outcome = co_await sendUnder<HermesCronResult>(weak, key, send);
    if (!outcome) co_return failureDescription(outcome.error());
    const HermesCronResult answer = std::move(outcome).value();
    if (!answer.outcome.done()) co_return answer.detail.empty() ? std::string("Hermes didn't change it.") : answer.detail;
    std::shared_ptr<JobListReader> reader;
    {
        auto self = weak.lock();
        if (!self) co_return std::nullopt;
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

void HermesCronModel::setOn(const HermesCronJob& job, bool on) {
    putSwitching(job.id(), on);
    if (list->value()) {
        HermesCronJob shown = job;
        shown.enabled = on;
        if (!on) shown.nextRunAt.reset();
        putJob(*list, shown);
    }
    platform::spawn(context_.loop, switchTask(weak_from_this(), job, on)).detach();
}

asio::awaitable<void> HermesCronModel::switchTask(Weak weak, HermesCronJob job, bool on) {
    std::string key = "toggle " + job.id() + (on ? " true" : " false");
    auto send = [job, on](HubAPI& api, std::string clientId) { return switchHermesCron(api, job, on, std::move(clientId)); };
    co_await jobStep(weak, std::move(key), job, send);
    if (auto self = weak.lock()) {
        auto it = self->switching_.find(job.id());
        // A later switch that asked for the other state keeps its entry.
        if (it != self->switching_.end() && it->second == on) self->putSwitching(job.id(), std::nullopt);
    }
}

void HermesCronModel::runNow(const HermesCronJob& job) {
    if (running_.contains(job.id())) return;
    putRunning(job.id(), true);
    platform::spawn(context_.loop, runTask(weak_from_this(), job)).detach();
}

asio::awaitable<void> HermesCronModel::runTask(Weak weak, HermesCronJob job) {
    auto send = [job](HubAPI& api, std::string clientId) { return runHermesCron(api, job, std::move(clientId)); };
    co_await jobStep(weak, "run " + job.id(), job, send);
    if (auto self = weak.lock()) self->putRunning(job.id(), false);
}

void HermesCronModel::remove(const HermesCronJob& job) {
    platform::spawn(context_.loop, removeTask(weak_from_this(), job)).detach();
}

asio::awaitable<void> HermesCronModel::removeTask(Weak weak, HermesCronJob job) {
    auto send = [job](HubAPI& api, std::string clientId) { return removeHermesCron(api, job, std::move(clientId)); };
    const bool done = co_await jobStep(weak, "remove " + job.id(), job, send);
    if (auto self = weak.lock()) {
        if (done) {
            dropJob(*self->list, job.id());
            self->putSaid(job.id(), std::nullopt);
        }
        self->setRemoving(std::nullopt);
    }
}

void HermesCronModel::startMove(const HermesCronJob& job) {
    setMoving(HermesMove(job, job.bot));
    platform::spawn(context_.loop, readMoveTask(weak_from_this())).detach();
}

asio::awaitable<void> HermesCronModel::readMove() { co_await readMoveTask(weak_from_this()); }

asio::awaitable<void> HermesCronModel::readMoveTask(Weak weak) {
    std::optional<HermesMove> asked;
    std::shared_ptr<HubAPI> hub;
    {
        auto self = weak.lock();
        if (!self || !self->moving_) co_return;
        asked = self->moving_;
        hub = self->client;
        if (!hub) {
            HermesMove shown = *self->moving_;
            shown.problem = failureDescription(HubFailure(HubError::notJoined()));
            self->setMoving(std::move(shown));
            co_return;
        }
    }
    auto outcome = co_await previewHermesMove(*hub, asked->job, asked->bot);
    auto self = weak.lock();
    if (!self || !self->moving_) co_return;
    HermesMove shown = *self->moving_;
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

void HermesCronModel::moveBot(const BotID& bot) {
    if (moving_) {
        if (moving_->bot == bot) return;
        HermesMove shown = *moving_;
        shown.bot = bot;
        shown.preview.reset();
        setMoving(std::move(shown));
    }
    platform::spawn(context_.loop, readMoveTask(weak_from_this())).detach();
}

asio::awaitable<std::optional<HermesMoveResult>> HermesCronModel::confirmMove() {
    co_return co_await confirmTask(weak_from_this());
}

asio::awaitable<std::optional<HermesMoveResult>> HermesCronModel::confirmTask(Weak weak) {
    std::optional<HermesMove> asked;
    {
        auto self = weak.lock();
        if (!self || !self->moving_ || !self->moving_->canMove()) co_return std::nullopt;
        asked = self->moving_;
        HermesMove shown = *self->moving_;
        shown.working = true;
        self->setMoving(std::move(shown));
    }
    const std::string id = asked->id();
    auto send = [job = asked->job, bot = asked->bot](HubAPI& api, std::string clientId) {
        return moveHermesJob(api, job, bot, std::move(clientId));
    };
    auto outcome = co_await sendUnder<HermesMoveResult>(weak, "move " + id, send);
    if (!outcome) {
        if (auto self = weak.lock(); self && self->moving_) {
            HermesMove shown = *self->moving_;
            shown.problem = failureDescription(outcome.error());
            shown.working = false;
            self->setMoving(std::move(shown));
        }
        co_return std::nullopt;
    }
    HermesMoveResult answer = std::move(outcome).value();
    std::function<void(const Routine&)> moved;
    std::shared_ptr<JobListReader> reader;
    {
        auto self = weak.lock();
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
    if (weak.lock()) co_await reader->refresh();
    co_return answer;
}

}  // namespace velto::kit
