/*
 * Keeps the settings screen's state and sends the user's changes to the hub. A pick or reset shows
 * at once through `picking_`, then takes a ticket and a place in its setting's queue, so changes
 * of one setting go out one after another while different settings don't wait for each other. When
 * a change ends, its answer goes into the list, and only the newest ticket may clear the shown
 * pick or set a problem. Undo goes around the queue. Both paths keep a client id per change until
 * its outcome is clear.
 */
#include "VeltoKit/discovery/HubSettingsModel.h"

#include <asio.hpp>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/discovery/HubSettingsActions.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

// The end of one queued change, which the next change of the same setting waits for.
struct HubSettingsModel::Link {
    // The timer is set to a time that never comes, so it serves as a signal: only a cancel ends
    // the wait.
    explicit Link(asio::any_io_executor executor) : timer(executor, asio::steady_timer::time_point::max()) {}
    asio::steady_timer timer;
    bool ended = false;

    void end() {
        // The flag is for a waiter that comes later, as the cancel wakes only waits that have
        // already begun.
        ended = true;
        timer.cancel();
    }
    asio::awaitable<void> wait() {
        if (ended) co_return;
        asio::error_code ignored;
        // The cancel arrives as an error, which would be thrown into the waiting change if it
        // weren't redirected.
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
};

namespace {

template <class T>
std::shared_ptr<HubReader<T>> madeReader(HubReaderContext context, platform::Duration every,
                                         std::shared_ptr<HubAPI> client,
                                         HubSettingsCall<T> (*read)(HubAPI&)) {
    typename HubReader<T>::Read reading = [client, read]() -> asio::awaitable<platform::Result<T, HubFailure>> {
        // Without a client the reader still works, and its reads fail as "not joined".
        if (!client) co_return HubFailure(HubError::notJoined());
        co_return co_await read(*client);
    };
    return HubReader<T>::make(context, every, std::nullopt, std::move(reading));
}

}  // namespace

std::shared_ptr<HubSettingsModel> HubSettingsModel::make(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                         std::shared_ptr<HubReader<HubSettings>> list,
                                                         std::shared_ptr<HubReader<HubSettingHistory>> history) {
    if (!list) list = madeReader<HubSettings>(context, listEvery, client, hubSettings);
    if (!history) history = madeReader<HubSettingHistory>(context, historyEvery, client, hubSettingHistory);
    return std::shared_ptr<HubSettingsModel>(
        new HubSettingsModel(context, std::move(client), std::move(list), std::move(history)));
}

HubSettingsModel::HubSettingsModel(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                   std::shared_ptr<HubReader<HubSettings>> list,
                                   std::shared_ptr<HubReader<HubSettingHistory>> history)
    : list(std::move(list)), history(std::move(history)), loop_(context.loop), client_(std::move(client)) {}

// No value removes the entry. The field is reported as changed either way, even if there was
// nothing to remove.
void HubSettingsModel::putEntry(std::map<std::string, std::string>& map, const std::string& id,
                                std::optional<std::string> value, Field field) {
    if (value)
        map.insert_or_assign(id, std::move(*value));
    else
        map.erase(id);
    fields_.changed(field);
}

void HubSettingsModel::setProblem(const std::string& settingID, std::optional<std::string> text) {
    putEntry(problems_, settingID, std::move(text), Field::problems);
}

void HubSettingsModel::setProblems(std::map<std::string, std::string> problems) {
    fields_.set(problems_, std::move(problems), Field::problems);
}

void HubSettingsModel::putPicking(const std::string& id, std::optional<std::string> value) {
    putEntry(picking_, id, std::move(value), Field::picking);
}

// A pick still under way hides the hub's value until its change ends.
std::string HubSettingsModel::value(const HubSetting& setting) const {
    auto it = picking_.find(setting.id());
    return it == picking_.end() ? setting.value : it->second;
}

// The caller's copy may be older than the list, so the list's entry wins. The copy is used when
// the list has no value yet or lacks the setting.
HubSetting HubSettingsModel::current(const HubSetting& setting) const {
    if (const auto& held = list->value())
        if (const HubSetting* fresh = held->setting(setting.key, setting.scope)) return *fresh;
    return setting;
}

void HubSettingsModel::pick(std::string v, const HubSetting& setting) {
    // Compared with the value shown, not with the hub's. If the hub has "a" and "b" is being sent,
    // picking "b" again does nothing, but picking "a" queues a change back.
    if (!setting.canChange() || v == value(setting)) return;
    putPicking(setting.id(), v);
    setProblem(setting.id(), std::nullopt);
    queueChange(setting, std::move(v));
}

void HubSettingsModel::reset(const HubSetting& setting) {
    putPicking(setting.id(), setting.defaultValue);
    setProblem(setting.id(), std::nullopt);
    queueChange(setting, std::nullopt);
}

void HubSettingsModel::queueChange(const HubSetting& setting, std::optional<std::string> value) {
    const std::string id = setting.id();
    // Counts up per setting, from 1. A change is the newest as long as its ticket equals the
    // count.
    const std::int64_t ticket = ++tickets_[id];
    // Null for a setting's first change, which then has nothing to wait for. It must be read
    // before the new link takes its place.
    std::shared_ptr<Link> before = queue_[id];
    auto link = std::make_shared<Link>(loop_.executor());
    queue_[id] = link;
    // Only a weak pointer goes along, so waiting changes don't keep the model alive; those not yet
    // begun when it goes are dropped.
    platform::spawn(loop_, runQueued(weak_.weak(), std::move(before), link, setting, std::move(value), ticket))
        .detach();
}

asio::awaitable<void> HubSettingsModel::runQueued(platform::WeakPtr<HubSettingsModel> weak, std::shared_ptr<Link> before,
                                                  std::shared_ptr<Link> link, HubSetting setting,
                                                  std::optional<std::string> value, std::int64_t ticket) {
    // Ends the link on every way out, whether by return, exception or a model that is gone.
    // Otherwise the next change of this setting would wait forever.
    struct End {
        Link& link;
        ~End() { link.end(); }
    } end{*link};
    if (before) co_await before->wait();
    // Lets go of the earlier link now rather than after the sending.
    before.reset();
    if (HubSettingsModel* self = weak.get()) co_await self->sendChange(std::move(setting), std::move(value), ticket);
}

// The id stays until the outcome is clear, so repeating a change that may have arrived sends the
// same id again.
std::string HubSettingsModel::clientIdFor(const std::string& changeKey) {
    auto it = changeIDs_.find(changeKey);
    if (it != changeIDs_.end()) return it->second;
    return changeIDs_[changeKey] = platform::Uuid::random().text();
}

asio::awaitable<void> HubSettingsModel::sendChange(HubSetting s, std::optional<std::string> v, std::int64_t ticket) {
    const std::string id = s.id();
    // The value is part of the key: setting "dark" and then "light" gives two ids, while "dark"
    // tried twice shares one.
    const std::string changeKey = id + " " + (v ? "set " + *v : std::string("reset"));
    const std::string clientId = clientIdFor(changeKey);
    // Read only now, after the wait in the queue, so it includes the answer of the change before.
    // If that raised the held seq from 7 to 8, this change is based on 8.
    const std::int64_t basedOn = current(s).seq;
    auto self = weak_.weak();

    std::optional<platform::Result<HubSettings, HubFailure>> outcome;
    if (!client_)
        outcome.emplace(HubFailure(HubError::notJoined()));
    else if (v)
        outcome.emplace(co_await setHubSetting(*client_, s.scope, s.key, *v, basedOn, clientId));
    else
        outcome.emplace(co_await resetHubSetting(*client_, s.scope, s.key, basedOn, clientId));
    // The model may have gone during the call, so no member is touched before this check.
    if (!self) co_return;

    // With two quick picks, the first ends while the count is already 2, so it leaves the second
    // pick showing.
    auto latest = [&] { return tickets_[id] == ticket; };
    if (*outcome) {
        changeIDs_.erase(changeKey);
        // The answer goes into the list before the pick is cleared, so the old value doesn't show
        // in between.
        list->adjust([&](HubSettings& held) { held = outcome->value(); });
        if (latest()) putPicking(id, std::nullopt);
    } else {
        const HubFailure& failure = outcome->error();
        const bool neverGotIt = hubNeverGotIt(failure);
        // The hub never saw this id, so the next try starts with a new one. After an unclear
        // failure the id is kept.
        if (neverGotIt) changeIDs_.erase(changeKey);
        if (latest()) {
            std::string words = failureDescription(failure);
            setProblem(id, neverGotIt ? words : "Couldn't tell whether it changed. " + words);
            putPicking(id, std::nullopt);
        }
    }
    // Copied first, as the model may be gone once the list's refresh has been waited for.
    auto historyReader = history;
    // With a newer change queued the list isn't read again yet; that is left to the last one. The
    // history is read after each change.
    if (latest()) co_await list->refresh();
    co_await historyReader->refresh();
}

void HubSettingsModel::undo(const HubSettingChange& change) {
    fields_.set(undoProblem_, std::nullopt, Field::undoProblem);
    // Held to its end: an undo the user asked for is sent even when the screen lets the model go at once.
    platform::spawn(loop_, [](std::shared_ptr<HubSettingsModel> self, HubSettingChange c) -> asio::awaitable<void> {
        // The model and the change are parameters and so live in the coroutine's frame. Captures
        // would go away with the temporary lambda.
        co_await self->runUndo(std::move(c));
    }(shared_from_this(), change)).detach();
}

// Follows sendChange's rules for ids and failures, but needs no check that the model still exists,
// since the caller holds it.
asio::awaitable<void> HubSettingsModel::runUndo(HubSettingChange change) {
    const std::string changeKey = "undo " + change.id;
    const std::string clientId = clientIdFor(changeKey);
    std::optional<platform::Result<HubSettings, HubFailure>> outcome;
    if (!client_)
        outcome.emplace(HubFailure(HubError::notJoined()));
    else
        outcome.emplace(co_await undoHubSetting(*client_, change.id, clientId));
    if (*outcome) {
        changeIDs_.erase(changeKey);
        list->adjust([&](HubSettings& held) { held = outcome->value(); });
    } else {
        const HubFailure& failure = outcome->error();
        const bool neverGotIt = hubNeverGotIt(failure);
        if (neverGotIt) changeIDs_.erase(changeKey);
        std::string words = failureDescription(failure);
        std::optional<std::string> problem = neverGotIt ? words : "Couldn't tell whether it was undone. " + words;
        fields_.set(undoProblem_, std::move(problem), Field::undoProblem);
    }
    // Read again after a failure too, so that an undo with an unclear outcome shows what the hub
    // really holds.
    co_await list->refresh();
    co_await history->refresh();
}

}  // namespace velto::kit
