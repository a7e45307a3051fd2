#pragma once
// The first run's screens, and one provider's line as the first run and the panel show it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/connect/Tone.h"
#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

enum class FirstRunStep { scan, pair, away, launch };

// The steps in order; away only when the hub runs on this Mac.
std::vector<FirstRunStep> firstRunSteps(bool hubHere);
std::string_view name(FirstRunStep step);
std::optional<FirstRunStep> firstRunStep(std::string_view name);

enum class BotStatus { checking, ready, needsSignIn, notInstalled, notSure, unreadable };

std::string_view name(BotStatus status);

// A provider's status from the agents' record and the recheck facts (a recheck ask awaits an answer, and
// has for over 10 s).
BotStatus botStatus(const ConnectState::Bot& bot, bool asking = false, bool askingLong = false);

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
