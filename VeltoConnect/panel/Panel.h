#pragma once
// The panel's words about this computer, built in one pass from the latest read of "state.json" and a
// few facts of the central model. Pure: nothing is read, written or waited for.

#include <set>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/panel/CodeToApprove.h"
#include "VeltoConnect/panel/SwitchRow.h"
#include "VeltoConnect/panel/Trouble.h"
#include "VeltoConnect/providers/BotLine.h"
#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

enum class Health { online, connecting, waiting, removed, notRunning, notSetUp, notChecked };

std::string_view name(Health health);

// Stamped more than 30 s from now (either way), or unstamped: notRunning; else by the connection word.
Health healthOf(const ConnectState& state, platform::Date now);

// What the panel takes from the central model.
struct PanelFacts {
    std::set<std::string> off;
    platform::Date now;
    StepFacts steps;
};

// The header's word and its colour for a health, with the model's attention flag.
struct StatusWord {
    std::string word;
    Tone tone = Tone::faint;
    bool operator==(const StatusWord&) const = default;
};
StatusWord healthStatus(Health health, bool attention);

struct Panel {
    // "This computer" unless "state.json" names the machine.
    std::string name = "This computer";
    Health health = Health::notSetUp;
    // One sentence under the name.
    std::string line = "Velto isn't set up on this computer";
    std::optional<Trouble> trouble;
    // Present only while this computer waits to be approved.
    std::optional<CodeToApprove> code;
    // The names of the bots running a reply now.
    std::vector<std::string> running;
    // One line per provider bot, in the file's order; none while this computer's agents have stopped.
    std::vector<BotLine> bots;
    std::vector<SwitchRow> shares;
    // The hub's address, only when it is an http or https address.
    std::optional<std::string> hub;

    static Panel make(const Reading& reading, const PanelFacts& facts);
    // Some bot line is being checked.
    bool anyChecking() const;

    bool operator==(const Panel&) const = default;
};

// One bot's line: whether it is used here, its status word and tone, the step it needs and its phase.
BotLine botLine(const ConnectState::Bot& bot, Health health, const PanelFacts& facts);

}  // namespace velto::connect
