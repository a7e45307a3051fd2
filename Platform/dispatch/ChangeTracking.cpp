/*
 * Tells a builder once when something it read changes. Tracking::run publishes its state in a
 * thread-local while build runs, Observed::read lists that state as a reader, and
 * Observed::changed empties the list and calls back. NoticeHold separately queues notices per
 * thread until the outermost hold ends.
 */
#include "Platform/dispatch/ChangeTracking.h"

#include <exception>
#include <utility>

namespace velto::platform {

struct Tracking::State {
    std::function<void()> onChange;
    bool fired = false;
};

struct Observed::Readers {
    std::vector<std::weak_ptr<Tracking::State>> list;
};

namespace {
thread_local std::shared_ptr<Tracking::State>* building = nullptr;
}  // namespace

namespace {
thread_local int holds = 0;
thread_local std::vector<std::function<void()>> held;
}  // namespace

NoticeHold::NoticeHold() { ++holds; }

namespace {

// Runs the held notices, the outermost hold still counted so a notice given by an observer joins the
// queue in order; every one runs, and the first exception is given back.
std::exception_ptr tellHeld() {
    std::exception_ptr first;
    // Indexed, and each notice moved out first, because a running notice may append to the vector
    // and reallocate it.
    for (std::size_t i = 0; i < held.size(); ++i) {
        auto notice = std::move(held[i]);
        try {
            notice();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    held.clear();
    return first;
}

}  // namespace

void NoticeHold::end() {
    if (ended_) return;
    ended_ = true;
    std::exception_ptr first;
    if (holds == 1) first = tellHeld();
    // Lowered before rethrowing, so an exception can't leave the count too high.
    --holds;
    if (first) std::rethrow_exception(first);
}

NoticeHold::~NoticeHold() {
    if (ended_) return;
    // A destructor must not throw, so the exception is dropped here; end() passes it on.
    if (holds == 1) (void)tellHeld();
    --holds;
}

void NoticeHold::give(std::function<void()> notice) {
    if (holds == 0) {
        notice();
        return;
    }
    held.push_back(std::move(notice));
}

Observed::Observed() : readers_(std::make_shared<Readers>()) {}

void Observed::read() const {
    if (!building || !*building) return;
    auto& list = readers_->list;
    // Compares ownership without locking: a state already listed isn't added twice.
    for (const auto& w : list)
        if (!w.owner_before(*building) && !building->owner_before(w)) return;
    list.push_back(*building);
}

void Observed::changed() {
    // Taken out first, so reads made by a callback register in a fresh list.
    auto list = std::exchange(readers_->list, {});
    for (auto& w : list) {
        auto state = w.lock();
        if (!state || state->fired) continue;
        // The same state may be listed by other Observed objects; this stops them from calling it
        // again.
        state->fired = true;
        auto call = std::move(state->onChange);
        state->onChange = nullptr;
        if (call) call();
    }
}

Tracking Tracking::run(const std::function<void()>& build, std::function<void()> onChange) {
    auto state = std::make_shared<State>();
    state->onChange = std::move(onChange);
    // A nested run collects its own reads; the outer one resumes afterwards, even if build throws.
    auto* outer = std::exchange(building, &state);
    struct Restore {
        std::shared_ptr<State>* outer;
        ~Restore() { building = outer; }
    } restore{outer};
    build();
    return Tracking(std::move(state));
}

void Tracking::cancel() {
    if (!state_) return;
    state_->fired = true;
    state_->onChange = nullptr;
    state_.reset();
}

bool Tracking::armed() const { return state_ && !state_->fired; }

}  // namespace velto::platform
