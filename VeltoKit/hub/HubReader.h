#pragma once
// A value read from the hub on a fixed interval while at least one screen watches it: the last good
// value stays through failures, with the read state saying what went wrong and since when.

#include <asio/awaitable.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>
#include <asio/system_error.hpp>
#include <asio/this_coro.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/hub/ReadingPace.h"
#include "VeltoKit/problems/ReadState.h"

namespace velto::kit {

// Where a reader runs and what it consults.
struct HubReaderContext {
    platform::MainLoop& loop;
    platform::Clock& clock;
    ReadingPace& pace = ReadingPace::shared();
    HubSignals& signals = HubSignals::shared();
};

// The observed properties of a reader.
enum class HubReaderField { value, updatedAt, state };

// Main loop only. Made shared: its loop, its first-read series and the reads it awaits hold it weakly.
template <class T>
class HubReader {
public:
    using Read = std::function<asio::awaitable<platform::Result<T, HubFailure>>()>;
    // Equal reads of a value type with an equality test are not stored again, so nobody is told.
    static constexpr bool comparable = std::equality_comparable<T>;

    // Reads nothing and starts nothing. A first value makes the state ready; `updatedAt` stays none.
    static std::shared_ptr<HubReader> make(HubReaderContext context, platform::Duration every,
                                           std::optional<T> value, Read read) {
        return std::shared_ptr<HubReader>(new HubReader(context, every, std::move(value), std::move(read)));
    }

    // Reads of these register with change tracking, so a build that reads them follows their changes.
    const std::optional<T>& value() const { return fields_.get(value_, HubReaderField::value); }
    const std::optional<platform::Date>& updatedAt() const { return fields_.get(updatedAt_, HubReaderField::updatedAt); }
    const ReadState& state() const { return fields_.get(state_, HubReaderField::state); }
    platform::Duration wait() const { return wait_; }
    std::int64_t watchers() const { return watchers_; }
    bool reading() const { return reading_.valid(); }
    bool ensuring() const { return ensuring_.valid(); }

    // When set, the pace's away flag is ignored.
    bool readsWhileAway = false;
    // Called after every good read that is applied, equal or not.
    std::function<void(const T&)> onRead;

    // Told which property changed; `value` on every store, the others only when they differ.
    void observe(std::function<void(HubReaderField)> observer) { fields_.observe(std::move(observer)); }

    // Keeps the reading loop going for as long as the calling task runs; returns once it is cancelled.
    asio::awaitable<void> watch() {
        auto self = weak_.weak();
        ++watchers_;
        auto caller = co_await asio::this_coro::cancellation_state;
        // A loop spawned from the loop starts at once, so one for a caller already cancelled would read.
        if (caller.cancelled() == asio::cancellation_type::none && !reading_.valid()) {
            stopped_ = std::make_shared<bool>(false);
            reading_ = platform::spawn(context_.loop, readingLoop(weak_.weak(), stopped_, context_));
        }
        struct Leave {
            platform::WeakPtr<HubReader> reader;
            ~Leave() {
                if (HubReader* r = reader.get()) r->leave();
            }
        } leave{self};
        platform::Clock& clock = context_.clock;
        for (;;) {
            auto state = co_await asio::this_coro::cancellation_state;
            if (state.cancelled() != asio::cancellation_type::none) break;
            if (!co_await clock.sleep(platform::Duration(3600))) break;
        }
    }

    // One read now; only the newest look's outcome is applied.
    asio::awaitable<void> refresh() {
        auto self = weak_.weak();
        const std::int64_t look = ++newestLook_;
        Read read = read_;
        std::optional<platform::Result<T, HubFailure>> outcome;
        try {
            outcome.emplace(co_await read());
        } catch (const asio::system_error& e) {
            if (e.code() == asio::error::operation_aborted) co_return;
            throw;
        }
        if (!self || newestLook_ != look) co_return;
        if (outcome->ok()) {
            T v = std::move(*outcome).value();
            bool same = false;
            if constexpr (comparable) same = value_ && *value_ == v;
            if (!same) {
                value_ = v;
                fields_.changed(HubReaderField::value);
            }
            fields_.set(updatedAt_, context_.clock.now(), HubReaderField::updatedAt);
            fields_.set(state_, ReadState::ready(), HubReaderField::state);
            if (onRead) {
                auto told = onRead;
                told(v);
            }
            co_return;
        }
        auto state = co_await asio::this_coro::cancellation_state;
        if (state.cancelled() != asio::cancellation_type::none) co_return;
        const platform::Date now = context_.clock.now();
        const platform::Date since = state_.problem() ? state_.problem()->since : now;
        auto problem = ReadProblem::make(outcome->error(), since, context_.signals, now);
        fields_.set(state_, ReadState::make(value_.has_value(), std::move(problem)), HubReaderField::state);
    }

    // Without a value, a few reads soon: after 0.5, 2, 4 and 8 s more, until one brings a value.
    void ensureRead() {
        if (value_ || ensuring_.valid()) return;
        ensuring_ = platform::spawn(context_.loop, ensureSeries(weak_.weak(), context_));
    }

    // The hub said the value may have changed: read again unless unwatched, paused or read less than
    // `freshWithin` seconds ago.
    asio::awaitable<void> changed(double freshWithin) {
        if (watchers_ == 0) co_return;
        if (!readsWhileAway && context_.pace.away()) co_return;
        if (freshWithin > 0 && updatedAt_ && state_ == ReadState::ready() &&
            (context_.clock.now() - *updatedAt_).count() < freshWithin)
            co_return;
        co_await refresh();
    }

    // A local change of the held value; a read in flight is dropped so that it can't undo it.
    void adjust(const std::function<void(T&)>& change) {
        if (!value_) return;
        T copy = *value_;
        change(copy);
        ++newestLook_;
        value_ = std::move(copy);
        fields_.changed(HubReaderField::value);
    }

private:
    HubReader(HubReaderContext context, platform::Duration every, std::optional<T> value, Read read)
        : context_(context), wait_(every), read_(std::move(read)) {
        if (value) {
            value_ = std::move(value);
            state_ = ReadState::ready();
        }
    }

    void leave() {
        if (--watchers_ > 0) return;
        if (stopped_) *stopped_ = true;
        reading_ = platform::Task();
    }

    static asio::awaitable<void> readingLoop(platform::WeakPtr<HubReader> weak, std::shared_ptr<bool> stopped,
                                             HubReaderContext context) {
        for (;;) {
            // The flag also covers a cancel that hasn't reached this task yet.
            if (*stopped) co_return;
            auto state = co_await asio::this_coro::cancellation_state;
            if (state.cancelled() != asio::cancellation_type::none) co_return;
            bool pauses = false, hasValue = false;
            platform::Duration wait{};
            {
                HubReader* self = weak.get();
                if (!self) co_return;
                pauses = !self->readsWhileAway;
                hasValue = self->value_.has_value();
                wait = self->wait_;
            }
            // Without a value the first one is read even while away.
            if (hasValue && pauses) co_await context.pace.untilBack();
            if (*stopped) co_return;
            if (HubReader* self = weak.get()) co_await self->refresh();
            if (pauses)
                co_await context.pace.nextLook(wait, context.clock);
            else
                co_await context.clock.sleep(wait);
        }
    }

    static asio::awaitable<void> ensureSeries(platform::WeakPtr<HubReader> weak, HubReaderContext context) {
        static constexpr double waits[] = {0.5, 2, 4, 8};
        for (double w : waits) {
            co_await context.clock.sleep(platform::Duration(w));
            HubReader* self = weak.get();
            if (!self || self->value_) break;
            co_await self->refresh();
        }
        // Dropped, not cancelled: this is the task that the handle names.
        if (HubReader* self = weak.get()) self->ensuring_.detach();
    }

    HubReaderContext context_;
    std::optional<T> value_;
    std::optional<platform::Date> updatedAt_;
    ReadState state_ = ReadState::loading();
    platform::Duration wait_;
    Read read_;
    std::int64_t watchers_ = 0;
    platform::Task reading_;
    std::shared_ptr<bool> stopped_;
    std::int64_t newestLook_ = 0;
    platform::Task ensuring_;
    platform::FieldNotices<HubReaderField> fields_;
    platform::WeakPtrFactory<HubReader> weak_{this};
};

}  // namespace velto::kit
