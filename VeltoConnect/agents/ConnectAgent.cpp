/*
 * Turns agents and their states into the fixed words used in names, labels and log lines.
 */
#include "VeltoConnect/agents/ConnectAgent.h"

namespace velto::connect {

std::string_view agentName(ConnectAgent agent) { return agent == ConnectAgent::helper ? "helper" : "runner"; }

std::string_view stateName(AgentState state) {
    switch (state) {
        case AgentState::on: return "on";
        case AgentState::needsApproval: return "needsApproval";
        case AgentState::notInstalled: return "notInstalled";
        case AgentState::off: return "off";
        case AgentState::failed: return "failed";
        case AgentState::noServiceManager: return "noServiceManager";
    }
    // Reached only by a value outside the enumeration, which then reads as a failure.
    return "failed";
}

}  // namespace velto::connect
