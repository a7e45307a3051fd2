/*
 * Sends the changes made on the routines screens to the hub and keeps the held list in step with
 * the replies. A change runs as a coroutine: it sends under a text key, uses the reply, then reads
 * the list again. The coroutines hold the model weakly and look it up anew after a wait, so a
 * dropped model isn't kept alive by a running change. Most failures go to the engine as problem
 * words, while save returns them to its caller.
 */
#include "VeltoKit/routines/RoutineModel.h"

#include "Platform/dispatch/Task.h"
#include "VeltoKit/problems/PlainWords.h"
#include "VeltoKit/routines/ChangeSend.h"
#include "VeltoKit/routines/RoutineActions.h"

namespace velto::kit {
namespace {

using ListReader = HubReader<RoutineList>;

// Makes a reader of the whole list or, given an id, of one routine. A missing client shows up as a
// notJoined failure when a read runs, not here. The lambda is a coroutine whose captures live in
// the lambda object, so that object has to outlive each read it starts.
std::shared_ptr<ListReader> listReader(HubReaderContext context, platform::Duration wait, std::shared_ptr<HubAPI> client,
                                       std::optional<std::string> routineID) {
    ListReader::Read read = [client = std::move(client),
                             routineID = std::move(routineID)]() -> asio::awaitable<platform::Result<RoutineList, HubFailure>> {
        if (!client) co_return HubFailure(HubError::notJoined());
        if (routineID) co_return co_await routine(*client, *routineID);
        co_return co_await routines(*client, std::nullopt);
    };
    return ListReader::make(context, wait, std::nullopt, std::move(read));
}

void putInto(ListReader& reader, const Routine& routine) {
    reader.adjust([&](RoutineList& held) { held.put(routine); });
}

}  // namespace

std::shared_ptr<RoutineModel> RoutineModel::create(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                   std::shared_ptr<RoutineEngine> engine,
                                                   std::shared_ptr<HubReader<RoutineList>> list,
                                                   ChangeKeys::ClientIds clientIds) {
    return std::shared_ptr<RoutineModel>(
        new RoutineModel(context, std::move(client), std::move(engine), std::move(list), std::move(clientIds)));
}

RoutineModel::RoutineModel(HubReaderContext context, std::shared_ptr<HubAPI> client_,
                           std::shared_ptr<RoutineEngine> engine_, std::shared_ptr<HubReader<RoutineList>> list_,
                           ChangeKeys::ClientIds clientIds)
    : list(list_ ? std::move(list_) : listReader(context, every, client_, std::nullopt)),
      client(std::move(client_)),
      engine(std::move(engine_)),
      context_(context),
      changeIDs_(std::move(clientIds)) {}

void RoutineModel::putRunning(const std::string& id, bool in) {
    // The lambda returns whether the set really changed: adding an id already held, or erasing an
    // absent one, gives false.
    running_.update([&](std::set<std::string>& held) { return in ? held.insert(id).second : held.erase(id) > 0; });
}

// One reader per routine, made on first request and then reused, which lets afterChange find it
// and bring it up to date.
std::shared_ptr<HubReader<RoutineList>> RoutineModel::history(const std::string& routineID) {
    auto& held = histories_[routineID];
    if (!held) held = listReader(context_, historyEvery, client, routineID);
    return held;
}

// Opens the editor on a draft for every day at 09:00 in the device's time zone, switched on. It
// sets no routine id, and save takes a draft without one as new.
void RoutineModel::newRoutine(const BotID& bot, std::optional<std::string> project) {
    RoutineDraft d;
    d.bot = bot;
    d.project = std::move(project);
    d.trigger = RoutineTrigger{RoutineTrigger::Days{RoutineTrigger::everyDay, "09:00"}};
    d.timeZone = deviceTimeZone();
    d.enabled = true;
    setEditing(std::move(d));
}

void RoutineModel::edit(const Routine& routine) { setEditing(RoutineDraft(routine)); }

RoutineChoices RoutineModel::choices(const RoutineDraft& draft) const {
    return choicesOf(draft, engine ? engine->bots() : std::vector<Bot>{});
}

// Without an engine, or when it has no bot of this id, the choices are built from a null bot.
RoutineChoices RoutineModel::choices(const Routine& routine) const {
    if (engine)
        for (const auto& b : engine->bots())
            if (b.id == routine.bot) return RoutineChoices(&b);
    return RoutineChoices(nullptr);
}

// Without an engine there is nowhere to put the words, and the failure is dropped.
void RoutineModel::tell(const HubFailure& failure) {
    if (engine) engine->setProblem(failureDescription(failure));
}

template <class T, class Send>
asio::awaitable<platform::Result<T, HubFailure>> RoutineModel::sendUnder(platform::WeakPtr<RoutineModel> weak, std::string key,
                                                                         Send send) {
    // Passes `changeIDs_` as a member pointer beside the weak model, so no reference into the
    // model has to last through the send.
    return sendChange<T>(std::move(weak), &RoutineModel::changeIDs_, std::move(key), std::move(send));
}

asio::awaitable<void> RoutineModel::afterChange(platform::WeakPtr<RoutineModel> weak, std::string routineID) {
    std::shared_ptr<ListReader> reader, history;
    {
        auto* self = weak.get();
        if (!self) co_return;
        reader = self->list;
        // Uses find instead of history(), so a history nobody asked for isn't made and read.
        if (auto it = self->histories_.find(routineID); it != self->histories_.end()) history = it->second;
    }
    // The readers, not the model, are held across the reads: a model dropped meanwhile isn't kept.
    co_await reader->refresh();
    if (history) co_await history->changed(0);
}

// The shared path for changes that the hub answers with the routine. The lists are read again
// after a failure too, which replaces what setOn showed early with the hub's own state.
template <class Send>
asio::awaitable<void> RoutineModel::routineStep(platform::WeakPtr<RoutineModel> weak, std::string key, std::string routineID,
                                                Send send) {
    auto outcome = co_await sendUnder<Routine>(weak, std::move(key), std::move(send));
    if (auto* self = weak.get()) {
        if (outcome)
            putInto(*self->list, outcome.value());
        else
            self->tell(outcome.error());
    }
    co_await afterChange(weak, std::move(routineID));
}

// Returns the words of the problem, or nullopt once saved. A draft that can't be normalized
// returns before anything is sent.
asio::awaitable<std::optional<std::string>> RoutineModel::save(RoutineDraft draft) {
    auto normal = draft.normalized();
    if (!normal) co_return normal.error().words;
    RoutineDraft toSave = std::move(normal).value();
    const std::string key = "save " + toSave.routineID.value_or("new");
    platform::WeakPtr<RoutineModel> weak = weak_.weak();
    auto outcome = co_await sendUnder<Routine>(weak, key, [toSave](HubAPI& api, std::string clientId) {
        return saveRoutine(api, toSave, std::move(clientId));
    });
    // Leaves the draft in the editor, so it can be corrected and saved again.
    if (!outcome) co_return failureDescription(outcome.error());
    // The hub's reply is used from here on, because a new draft has no id of its own for the reads
    // below.
    const Routine saved = std::move(outcome).value();
    {
        auto* self = weak.get();
        // The hub has already saved the routine, so a model dropped meanwhile is no problem to
        // report.
        if (!self) co_return std::nullopt;
        putInto(*self->list, saved);
        self->setEditing(std::nullopt);
    }
    co_await afterChange(weak, saved.id);
    co_return std::nullopt;
}

// Shows the switch in the held list at once, before the hub answers. Switching off also clears the
// next run; switching on leaves it as it was until the reply brings the hub's value.
void RoutineModel::setOn(const Routine& routine, bool on) {
    Routine shown = routine;
    shown.enabled = on;
    if (!on) shown.nextRunAt.reset();
    shown.updatedAt = context_.clock.now();
    putInto(*list, shown);
    platform::spawn(context_.loop, switchTask(weak_.weak(), routine, on)).detach();
}

asio::awaitable<void> RoutineModel::switchTask(platform::WeakPtr<RoutineModel> weak, Routine routine, bool on) {
    // The wanted state is part of the key, so switching on and switching off count as different
    // changes.
    const std::string key = "toggle " + routine.id + (on ? " true" : " false");
    co_await routineStep(weak, key, routine.id, [id = routine.id, on](HubAPI& api, std::string clientId) {
        return switchRoutine(api, id, on, std::move(clientId));
    });
}

void RoutineModel::runNow(const Routine& routine) {
    // The id is marked before the task is spawned, so a second call is turned away even if the
    // task hasn't started yet.
    if (running_.held().contains(routine.id)) return;
    putRunning(routine.id, true);
    platform::spawn(context_.loop, runTask(weak_.weak(), routine)).detach();
}

// The reply is a run, not a routine, so nothing is put into the list directly; the new run shows
// up through the reads in afterChange.
asio::awaitable<void> RoutineModel::runTask(platform::WeakPtr<RoutineModel> weak, Routine routine) {
    auto outcome = co_await sendUnder<RoutineRun>(weak, "run " + routine.id, [id = routine.id](HubAPI& api, std::string clientId) {
        return runRoutine(api, id, std::move(clientId));
    });
    if (!outcome)
        if (auto* self = weak.get()) self->tell(outcome.error());
    co_await afterChange(weak, routine.id);
    // Comes after the reads, so the routine counts as running until the lists are up to date. It
    // is reached after a failed send too; otherwise runNow would keep turning this routine away.
    if (auto* self = weak.get()) self->putRunning(routine.id, false);
}

void RoutineModel::newKey(const Routine& routine) {
    platform::spawn(context_.loop, keyTask(weak_.weak(), routine)).detach();
}

// The reply is the routine itself, so routineStep can put it straight into the held list.
asio::awaitable<void> RoutineModel::keyTask(platform::WeakPtr<RoutineModel> weak, Routine routine) {
    co_await routineStep(weak, "key " + routine.id, routine.id, [id = routine.id](HubAPI& api, std::string clientId) {
        return newRoutineKey(api, id, std::move(clientId));
    });
}

void RoutineModel::remove(const Routine& routine) {
    platform::spawn(context_.loop, removeTask(weak_.weak(), routine)).detach();
}

// The row isn't taken out of the held list by hand; it goes when the list is read again. That read
// follows a failure as well.
asio::awaitable<void> RoutineModel::removeTask(platform::WeakPtr<RoutineModel> weak, Routine routine) {
    auto outcome = co_await sendUnder<platform::Done>(weak, "remove " + routine.id, [id = routine.id](HubAPI& api, std::string clientId) {
        return removeRoutine(api, id, std::move(clientId));
    });
    std::shared_ptr<ListReader> reader;
    if (auto* self = weak.get()) {
        if (outcome) {
            // Another routine may have been opened during the wait, and that one must stay open.
            if (self->open_.held() == routine.id) self->setOpen(std::nullopt);
        } else {
            self->tell(outcome.error());
        }
        // The reader is taken out of the model here, so the refresh doesn't need the model to
        // last.
        reader = self->list;
    }
    if (reader) co_await reader->refresh();
}

}  // namespace velto::kit
