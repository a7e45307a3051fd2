/*
 * Has a chat engine reconnect when its bot list differs from the hub's in two reads taken a pause
 * apart. The shared table's keep makes one check per engine identity, spawns its watch loop and
 * also starts a check at once; the loop later runs that same check after a period's wait when the
 * bots are visible. Both routes meet in checking_, so a check that comes while another runs does
 * nothing. drop cancels the loop, but a check already under way holds its own object.
 */
#include "VeltoKit/bots/BotsCheck.h"

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include "VeltoKit/hub/ReadingPace.h"

namespace velto::kit {

namespace {

// Awaited directly, this shares the caller's cancellation state, so the answer is about the
// caller.
platform::Awaitable<bool> taskCancelled() {
    auto state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

// Returned by reference so that setShared and the table's destructor can assign the one pointer.
BotsChecks*& sharedChecks() {
    static BotsChecks* checks = nullptr;
    return checks;
}

}  // namespace

BotsCheck::BotsCheck(std::shared_ptr<BotsEngine> engine, platform::Duration settle, Read read,
                     platform::MainLoop& loop, platform::Clock& clock, ReadingPace& pace)
    : engine_(std::move(engine)), read_(std::move(read)), settle_(settle), loop_(loop), clock_(clock), pace_(pace) {}

platform::Awaitable<bool> BotsCheck::check() {
    if (checking_) co_return false;
    if (engine_->connection() != HubConnection::live) co_return false;
    // Keeps the object alive across the waits below. It is declared before done, so it is released
    // after done has cleared checking_.
    auto self = shared_from_this();
    checking_ = true;
    struct Done {
        BotsCheck& check;
        ~Done() { check.checking_ = false; }
    } done{*this};

    auto first = co_await read_();
    // With the engine at A, B and the hub at A, B, C the check goes on. If the engine picks up C
    // during the pause, the second read matches and no reconnect is asked for.
    if (!first || first.value() == engine_->bots()) co_return false;

    const bool slept = co_await clock_.sleep(settle_);
    // A cancelled pause ends early and the check still goes on to its second read.
    const bool throwing = co_await asio::this_coro::throw_if_cancelled();
    // After a cancel the next co_await would throw, and the second read would never start. The
    // setting outlives this function, so the caller's value, read just before, is put back at the
    // end.
    if (!slept) co_await asio::this_coro::throw_if_cancelled(false);

    bool asked = false;
    // The connection may have dropped during the pause, so it is tested again.
    if (engine_->connection() == HubConnection::live) {
        auto second = co_await read_();
        if (second && !(second.value() == engine_->bots())) {
            engine_->retryNow();
            asked = true;
        }
    }
    if (!slept) co_await asio::this_coro::throw_if_cancelled(throwing);
    co_return asked;
}

platform::Awaitable<void> BotsCheck::watchLoop(std::weak_ptr<BotsCheck> weak, platform::Duration every,
                                               Visible visible, platform::Clock& clock, ReadingPace& pace) {
    // Every wait below tells of a cancel itself, so the loop can look for it where it chooses.
    co_await asio::this_coro::throw_if_cancelled(false);
    for (;;) {
        if (co_await taskCancelled()) co_return;
        // The wait for the come-back is before the sleep, so a full period still passes before the
        // next check.
        if (pace.away()) co_await pace.nextComeBack();
        co_await clock.sleep(every);
        // Locked only after the waits, so the loop itself doesn't keep the object alive while it
        // sleeps.
        auto self = weak.lock();
        // A cancel also ends the sleep, and without this second test a cancelled loop would make
        // one more check.
        if (!self || co_await taskCancelled()) co_return;
        if (visible()) co_await self->check();
    }
}

platform::Awaitable<void> BotsCheck::watch(platform::Duration every, Visible visible) {
    if (watching_.valid()) co_return;
    auto self = shared_from_this();
    auto task = platform::SharedTask<void>::start(loop_, watchLoop(weak_from_this(), every, std::move(visible), clock_, pace_));
    watching_ = task;
    struct Done {
        BotsCheck& check;
        platform::SharedTask<void> task;
        ~Done() {
            // The caller was cancelled: so is the loop.
            if (!task.done()) task.cancel();
            // Cleared only when it is still this call's task, so that a later loop's entry stays.
            if (check.watching_ == task) check.watching_ = {};
        }
    } done{*this, task};
    co_await task.wait();
}

void BotsCheck::keep(std::shared_ptr<BotsEngine> engine, Visible visible, Read read) {
    if (auto* checks = BotsChecks::shared()) checks->keep(std::move(engine), std::move(visible), std::move(read));
}

void BotsCheck::drop(const BotsEngine& engine) {
    if (auto* checks = BotsChecks::shared()) checks->drop(engine);
}

BotsChecks::BotsChecks(platform::MainLoop& loop, platform::Clock& clock, ReadingPace& pace)
    : loop_(loop), clock_(clock), pace_(pace) {}

BotsChecks::~BotsChecks() {
    // Another table may have been set since, and that one must stay.
    if (sharedChecks() == this) sharedChecks() = nullptr;
}

void BotsChecks::keep(std::shared_ptr<BotsEngine> engine, BotsCheck::Visible visible, BotsCheck::Read read) {
    // Read before the engine is moved into the new check.
    const void* key = engine->identity();
    auto found = checks_.find(key);
    if (found == checks_.end()) {
        auto made = std::make_shared<BotsCheck>(std::move(engine), settle, std::move(read), loop_, clock_, pace_);
        found = checks_.emplace(key, made).first;
        // The check and the test are parameters, not captures: a coroutine copies its parameters
        // into its frame, while captures would be gone with the lambda.
        auto watch = [](std::shared_ptr<BotsCheck> c, BotsCheck::Visible v) -> platform::Awaitable<void> {
            co_await c->watch(period, std::move(v));
        };
        watchers_[key] = platform::spawn(loop_, watch(made, std::move(visible)));
    }
    auto once = [](std::shared_ptr<BotsCheck> c) -> platform::Awaitable<void> { co_await c->check(); };
    platform::spawn(loop_, once(found->second)).detach();
}

void BotsChecks::drop(const BotsEngine& engine) {
    const void* key = engine.identity();
    if (auto w = watchers_.find(key); w != watchers_.end()) {
        w->second.cancel();
        watchers_.erase(w);
    }
    checks_.erase(key);
}

std::shared_ptr<BotsCheck> BotsChecks::check(const BotsEngine& engine) const {
    auto found = checks_.find(engine.identity());
    return found == checks_.end() ? nullptr : found->second;
}

BotsChecks* BotsChecks::shared() { return sharedChecks(); }

void BotsChecks::setShared(BotsChecks* checks) { sharedChecks() = checks; }

}  // namespace velto::kit
