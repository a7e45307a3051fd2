#include "Platform/dispatch/Unjoined.h"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <memory>

#include "Platform/dispatch/ExitGate.h"

namespace velto::platform {

namespace {
// Never freed, so never joined: its threads may still be working while the process exits.
asio::thread_pool& unjoined() {
    static asio::thread_pool* const shared = new asio::thread_pool(8);
    return *shared;
}
}  // namespace

void postUnjoined(std::function<void()> work) { asio::post(unjoined(), std::move(work)); }

void postUnjoinedUntilExit(std::function<void()> work) {
    // Taken now: exit waits for the work from here on, also while it waits for a thread. The gate made
    // now closes before the statics that the work may use go.
    auto pass = ExitGate::shared().enterForLater();
    if (!pass) return;
    postUnjoined([work = std::move(work), held = std::make_shared<ExitGate::Pass>(std::move(*pass))] { work(); });
}

void postUnjoinedAfter(Duration delay, std::function<void()> work) {
    ExitGate::shared();
    auto timer = std::make_shared<asio::steady_timer>(unjoined());
    // Clamped so that "never" doesn't overflow the timer's ticks.
    timer->expires_after(std::chrono::duration_cast<asio::steady_timer::duration>(std::clamp(delay, Duration(0), Duration(1e9))));
    timer->async_wait([timer, work = std::move(work)](const asio::error_code& ec) {
        if (!ec) unlessExiting(work);
    });
}

}  // namespace velto::platform
