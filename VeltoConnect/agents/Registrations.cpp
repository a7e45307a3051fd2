/*
 * Runs registrations strictly one after another and turns their answers into words for the user.
 * registerAgents() takes a ticket, waits for its turn, calls the hook, then stores and reports the
 * answer. registerSoon() and the keepRegistering() loop both go through it and so share one queue.
 * The coroutines hold weak pointers and test them after each wait, because the owner may be
 * destroyed meanwhile.
 */
#include "VeltoConnect/agents/Registrations.h"

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>

namespace velto::connect {

namespace {

// Passes the turn on when a run ends, however it ends.
struct Turn {
    platform::WeakPtr<Registrations> self;
    std::function<void()> pass;
    // pass holds a bare pointer to the owner, so it may run only while the weak pointer still
    // finds the owner alive.
    ~Turn() {
        if (self) pass();
    }
};

}  // namespace

bool jobsNowWork(bool welcomed, bool jobsWorked, const AgentStates& answer) {
    // An empty answer has to be ruled out, because all_of is true for an empty range.
    return welcomed && !jobsWorked && !answer.empty() &&
           std::all_of(answer.begin(), answer.end(), [](const auto& a) { return a.second == AgentState::on; });
}

std::optional<std::string> jobsTrouble(const AgentStates& agents) {
    for (ConnectAgent agent : allAgents) {
        auto it = agents.find(agent);
        if (it == agents.end()) continue;
        if (it->second == AgentState::needsApproval)
            return "Velto Connect's background jobs are off: systemd has them masked. Unmask them with systemctl --user unmask.";
        if (it->second == AgentState::failed)
            return "Couldn't start Velto Connect's background jobs. Check them with systemctl --user status.";
        // systemctl would fail the same way, so it isn't offered.
        if (it->second == AgentState::noServiceManager) return std::string(noUserSystemd);
    }
    return std::nullopt;
}

std::optional<std::string> noJobStarted(const AgentStates& agents) {
    if (agents.empty()) return std::nullopt;
    for (const auto& [agent, state] : agents)
        if (state != AgentState::off && state != AgentState::notInstalled) return std::nullopt;
    return "Velto Connect's background jobs aren't running here, so nothing looks for providers.";
}

Registrations::Registrations(platform::MainLoop& loop, platform::Clock& clock, Hooks hooks)
    : loop_(loop), clock_(clock), hooks_(std::move(hooks)) {}

Registrations::~Registrations() = default;

asio::awaitable<void> Registrations::registerAgents() {
    auto self = weak_.weak();
    // With both counters at 0, the first run gets ticket 0 and goes straight on. A second one
    // asked for meanwhile gets 1 and parks; when the first ends, serving_ becomes 1 and
    // waiting_[1] wakes it.
    const std::uint64_t ticket = tickets_++;
    if (serving_ != ticket) {
        // Not a timing wait: the timer only parks this run until the one before wakes it.
        asio::steady_timer parked(loop_.context(), asio::steady_timer::time_point::max());
        waiting_[ticket] = [&parked] { parked.cancel(); };
        std::error_code woken;
        co_await parked.async_wait(asio::redirect_error(asio::use_awaitable, woken));
        if (!self) co_return;
        waiting_.erase(ticket);
    }
    // Made before the hook is checked, so that a run without a hook still passes the turn on
    // instead of stalling the queue.
    Turn turn{self, [this] {
                  ++serving_;
                  if (auto next = waiting_.find(serving_); next != waiting_.end()) next->second();
              }};
    if (!hooks_.registerAgents) co_return;
    AgentStates answer = co_await hooks_.registerAgents();
    if (!self) co_return;
    assign(agents_, answer);
    if (hooks_.answered) hooks_.answered(answer);
}

void Registrations::registerSoon() {
    // self is a parameter, not a capture, so it lives in the coroutine's frame after the lambda
    // itself is gone.
    auto run = [](platform::WeakPtr<Registrations> self) -> asio::awaitable<void> {
        if (self) co_await self->registerAgents();
    };
    platform::spawn(loop_, run(weak_.weak())).detach();
}

void Registrations::keepRegistering() { loopTask_ = platform::spawn(loop_, loopRuns(weak_.weak())); }

asio::awaitable<void> Registrations::loopRuns(platform::WeakPtr<Registrations> self) {
    for (;;) {
        if (!self) co_return;
        co_await self->registerAgents();
        if (!self) co_return;
        // Kept out of the condition: gcc 12 mishandles a co_await there.
        const bool slept = co_await self->clock_.sleep(every);
        // The pause starts when a run ends, so a run of 20 s puts the next start 320 s after its
        // own. A sleep that answers false ends the loop for good.
        if (!slept) co_return;
    }
}

}  // namespace velto::connect
