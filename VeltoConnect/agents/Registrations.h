#pragma once
// Keeping the agents registered: at once when the model starts, then every 300 s, and whenever a set-up
// run or a repair ends or the panel shows. Runs go one at a time, in the order they were asked for, and
// the latest answer is kept for the panel. Main loop only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoConnect/agents/ConnectAgent.h"

namespace velto::connect {

class Registrations : public platform::Model {
public:
    struct Hooks {
        // One registration and each agent's state after it; none when this run never registers (the test
        // desktop, or no agents to register).
        std::function<asio::awaitable<AgentStates>()> registerAgents;
        // Told each answer, before the next run starts.
        std::function<void(const AgentStates&)> answered;
    };

    static constexpr platform::Duration every{300};

    Registrations(platform::MainLoop& loop, platform::Clock& clock, Hooks hooks);
    ~Registrations();
    Registrations(const Registrations&) = delete;
    Registrations& operator=(const Registrations&) = delete;

    const AgentStates& agents() const { return agents_; }
    // One run, after those asked for before it have ended.
    asio::awaitable<void> registerAgents();
    // Starts one run and doesn't wait for it.
    void registerSoon();
    // The loop: a run at once, then every 300 s while the owner lives.
    void keepRegistering();

private:
    static asio::awaitable<void> loopRuns(platform::WeakPtr<Registrations> self);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    Hooks hooks_;
    AgentStates agents_;
    std::uint64_t tickets_ = 0;
    std::uint64_t serving_ = 0;
    // The runs waiting for their turn, by ticket: each entry wakes its run.
    std::map<std::uint64_t, std::function<void()>> waiting_;
    platform::Task loopTask_;
    platform::WeakPtrFactory<Registrations> weak_{this};
};

// The answer shows, for the first time since the welcome, every agent on: the jobs now work.
bool jobsNowWork(bool welcomed, bool jobsWorked, const AgentStates& answer);
// Said when the desktop runs no user service manager to keep the jobs.
inline constexpr std::string_view noUserSystemd =
    "This desktop has no user systemd, so Velto can't run in the background.";
// The words for the first agent in trouble (the helper before the runner): waiting for approval, failed,
// or nowhere to run.
std::optional<std::string> jobsTrouble(const AgentStates& agents);
// The words for an answer in which no agent was started or is running (each off or not installed, as for
// a copy that registers none); none for any other answer, and before the first.
std::optional<std::string> noJobStarted(const AgentStates& agents);

}  // namespace velto::connect
