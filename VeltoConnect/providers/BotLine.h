#pragma once
// One provider's line as the first run and the panel show it.

#include <optional>
#include <string>

#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/connect/Tone.h"
#include "VeltoConnect/providers/BotStatus.h"
#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

struct BotLine {
    std::string id;
    std::string name;
    BotStatus status = BotStatus::checking;
    bool isOn = false;
    Tone tone = Tone::faint;
    std::string word;
    std::optional<std::string> detail;
    std::optional<SetupStep> step;
    std::optional<StepPhase> phase;
    bool skipped = false;
    std::optional<ConnectState::Test> test;
    std::optional<ConnectState::Home> home;
    std::optional<ConnectState::Own> own;
    std::optional<std::string> lacks;
    bool existingOnly = false;
    bool unused = false;
    bool switchedOff = false;

    // The one sentence under the line in the first run: the step's state, a skip, its note or the
    // provider's problem in plain words.
    std::optional<std::string> advice() const;

    bool operator==(const BotLine&) const = default;
};

}  // namespace velto::connect
