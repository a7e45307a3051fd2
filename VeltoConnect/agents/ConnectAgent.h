#pragma once
// The hub's two background agents and the state each is in after registration.

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace velto::connect {

// In this order wherever both are visited.
enum class ConnectAgent { helper, runner };

inline constexpr std::array<ConnectAgent, 2> allAgents{ConnectAgent::helper, ConnectAgent::runner};

// "helper" or "runner": the agent's name in property-list names, labels and log lines.
std::string_view agentName(ConnectAgent agent);

// `noServiceManager`: it couldn't be registered because no user service manager answers on this desktop.
enum class AgentState { on, needsApproval, notInstalled, off, failed, noServiceManager };

std::string_view stateName(AgentState state);

using AgentStates = std::map<ConnectAgent, AgentState>;
// Each agent's job label.
using AgentLabels = std::map<ConnectAgent, std::string>;
using AgentSet = std::set<ConnectAgent>;

}  // namespace velto::connect
