#pragma once
// What a repair of the agents' jobs does, doing it, and the words of its outcome: the heal plan, the
// heal run with its note, the question about another copy of the application, and the agents' own
// repair asks ("heal.json") with the answer the application writes back ("heal-result.json").

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/agents/ConnectAgent.h"
#include "VeltoConnect/agents/ConnectIdentity.h"
#include "VeltoConnect/agents/LaunchJob.h"

namespace velto::connect {

// The five job operations a repair is given; each runs on the main loop.
struct JobTools {
    JobReader read;
    std::function<platform::Awaitable<void>(std::string label)> bootOut;
    // Unregisters the agent; its failure is dropped.
    std::function<platform::Awaitable<void>(ConnectAgent agent)> switchOff;
    // True when the agent is then enabled or waiting for the user's approval.
    std::function<platform::Awaitable<bool>(ConnectAgent agent)> registerAgain;
    std::function<platform::Awaitable<void>(double seconds)> wait;
};

struct HealPlan {
    std::vector<ConnectAgent> agents;
    std::vector<std::string> details;
    std::optional<std::string> cause;
    bool onlyMissing = false;
    bool routine = false;
    std::vector<ConnectAgent> foreign;
    std::optional<std::string> foreignApp;
    std::vector<std::string> foreignDetails;

    HealPlan() = default;
    HealPlan(const AgentProblems& problems, const AgentLabels& labels, const AgentSet& enabled, const AgentSet& asked,
             const AgentSet& thisCopy);

    // The note's sentence for the outcome, or none without a cause.
    std::optional<std::string> outcome(bool ok) const;

    bool operator==(const HealPlan&) const = default;
};

struct HealNote {
    std::string sentence;
    std::string details;
    bool ok = false;
    bool routine = false;

    // The bytes of "heal-result.json" answering the ask stamped `at`: compact, keys sorted, "/" as "\/".
    static std::string resultJSON(std::string_view at, const std::optional<HealNote>& note,
                                  const std::optional<std::string>& refusal);

    bool operator==(const HealNote&) const = default;
};

struct CopyNotice {
    std::string sentence;
    AgentSet agents;
    std::string details;

    // The question for a plan whose jobs belong to another copy; none when no job does.
    static std::optional<CopyNotice> of(const HealPlan& plan, std::string_view home);

    bool operator==(const CopyNotice&) const = default;
};

// Boots the plan's jobs out, switches them off, registers them again and waits (one-second pauses up to
// `within`) until they are healthy. No note for a plan without a cause.
platform::Awaitable<std::optional<HealNote>> heal(HealPlan plan, ConnectIdentity identity, AgentLabels labels, JobTools tools,
                                              double within);

// The path with the home folder written as "~".
std::string homeShortened(std::string_view path, std::string_view home);

// One "heal.json" ask: its stamp as written (the ask's name, given back in the answer), the moment it
// names (none when it doesn't read as one) and the agents it names.
struct HealAsk {
    std::string stamp;
    std::optional<platform::Date> at;
    AgentSet agents;
    bool operator==(const HealAsk&) const = default;
};

// The ask in a "heal.json" text, naming both agents without a "label" and none for a label of neither;
// nothing when the text is no object with an "at" of 1 to 40 characters.
std::optional<HealAsk> parseHealAsk(std::string_view text, const AgentLabels& labels);

}  // namespace velto::connect
