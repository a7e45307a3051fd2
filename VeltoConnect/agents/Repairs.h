#pragma once
// The agents' repair asks ("heal.json") and every check-and-repair pass: one pass at a time, each
// distinct ask acted on once while it is fresh, and the outcome turned into the panel's note, the
// notice about another copy and, for an ask, the answer "heal-result.json". Main loop only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoConnect/agents/ConnectAgent.h"
#include "VeltoConnect/agents/HealPlan.h"

namespace velto::connect {

struct RepairOutcome;

class Repairs : public platform::Model {
public:
    struct Hooks {
        // One repair of the agents' jobs: the agents asked for and those of another copy to take over.
        std::function<asio::awaitable<RepairOutcome>(AgentSet asked, AgentSet others)> repair;
        // Registers the agents; runs after every pass.
        std::function<asio::awaitable<void>()> registerAgents;
        // The jobs have worked since the welcome; noted as a pass starts.
        std::function<bool()> jobsWorked;
        // The agents' job labels as the bundle gives them.
        std::function<AgentLabels()> labels;
    };

    // An ask is acted on only while its stamp is less than this far from now, either way.
    static constexpr platform::Duration freshFor{300};

    Repairs(platform::MainLoop& loop, const platform::Clock& clock, std::filesystem::path folder, Hooks hooks);
    ~Repairs();
    Repairs(const Repairs&) = delete;
    Repairs& operator=(const Repairs&) = delete;

    bool healing() const { return healing_; }
    const std::optional<std::string>& lastHealAsk() const { return lastHealAsk_; }
    const std::optional<HealNote>& healNote() const { return healNote_; }
    const std::optional<CopyNotice>& copyNotice() const { return copyNotice_; }
    void setHealNote(std::optional<HealNote> note) { assign(healNote_, std::move(note)); }
    void setCopyNotice(std::optional<CopyNotice> notice) { assign(copyNotice_, std::move(notice)); }

    // Given the bytes of "heal.json" from the read being applied: starts a pass for a fresh ask not acted
    // on before. Only a file that it and the folder show to be this user's, writable by no one else, counts.
    void checkHealAsk(const std::optional<std::string>& bytes);
    // One pass; returns at once while another runs.
    asio::awaitable<void> heal(AgentSet asked, AgentSet others, std::optional<std::string> ask);

private:
    void finish(const RepairOutcome& outcome, bool jobsWorked, const std::optional<std::string>& ask);

    platform::MainLoop& loop_;
    const platform::Clock& clock_;
    std::filesystem::path folder_;
    Hooks hooks_;
    bool healing_ = false;
    std::optional<std::string> lastHealAsk_;
    std::optional<HealNote> healNote_;
    std::optional<CopyNotice> copyNotice_;
    platform::WeakPtrFactory<Repairs> weak_{this};
};

// The file is a regular one (no link) owned by this user, in a folder of this user, and neither is
// writable by group or others.
bool ownedAndClosed(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace velto::connect
