/*
 * Keeps two flags, whether voice is set up and whether that is known, fresh by repeated reads on
 * the main loop. begin() spawns poll(), which waits while the application is away, calls
 * refresh(), then sleeps for a time chosen by isKnown. Both coroutines hold the model weakly, so a
 * running poll doesn't keep it alive.
 */
#include "VeltoKit/status/VoiceAvailability.h"

#include <asio/cancellation_type.hpp>
#include <asio/this_coro.hpp>

namespace velto::kit {

namespace {

asio::awaitable<bool> cancelled() {
    auto state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

}  // namespace

std::shared_ptr<VoiceAvailability> VoiceAvailability::make(Context context, Read read) {
    return std::shared_ptr<VoiceAvailability>(new VoiceAvailability(context, std::move(read)));
}

std::shared_ptr<VoiceAvailability> VoiceAvailability::make(Context context, bool isSetUp) {
    Read fixed = [isSetUp]() -> asio::awaitable<platform::Result<std::optional<bool>>> {
        co_return std::optional<bool>(isSetUp);
    };
    auto model = make(context, std::move(fixed));
    // Set directly rather than through fields_, as nobody can observe the model yet.
    model->isSetUp_ = isSetUp;
    model->isKnown_ = true;
    return model;
}

asio::awaitable<void> VoiceAvailability::refresh() {
    auto self = weak_.weak();
    // A copy, because the model and its read_ may go while the read is suspended, and a lambda
    // coroutine's captures live in the function object.
    Read read = read_;
    auto answer = co_await read();
    if (!self || !answer || !answer.value()) co_return;
    // Set before isKnown, so an observer told that the answer is known already finds it in
    // isSetUp().
    fields_.set(isSetUp_, *answer.value(), VoiceAvailabilityField::isSetUp);
    fields_.set(isKnown_, true, VoiceAvailabilityField::isKnown);
}

void VoiceAvailability::begin() {
    if (task_.valid()) return;
    task_ = platform::spawn(context_.loop, poll(weak_.weak(), context_));
}

void VoiceAvailability::stop() {
    task_.cancel();
    // begin() and polling() go by the handle's validity, so an empty one takes its place.
    task_ = platform::Task();
}

asio::awaitable<void> VoiceAvailability::poll(platform::WeakPtr<VoiceAvailability> weak, Context context) {
    for (;;) {
        if (co_await cancelled()) co_return;
        if (context.pace.away()) co_await context.pace.untilBack();
        // Asked again because stop() may have come during the wait for the return.
        if (co_await cancelled()) co_return;
        platform::Duration wait{};
        {
            auto* self = weak.get();
            if (!self) co_return;
            co_await self->refresh();
            // The model may have gone during the read, so the pointer is fetched anew, and it goes
            // out of scope before the sleep.
            if (self = weak.get(); !self) co_return;
            wait = self->isKnown_ ? knownEvery : unknownEvery;
        }
        if (!co_await context.clock.sleep(wait)) co_return;
    }
}

}  // namespace velto::kit
