#pragma once
// The hub client's errors, and any other error, as the plain problem a screen shows and as the sentence
// of a hub error, with a few ready sentences of their own.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/connection/HubError.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/problems/PlainProblem.h"

namespace velto::kit {

struct PlainWords {
    static constexpr std::string_view tooOldToShow = "Your Velto is too old to show this, so update it.";
    static constexpr std::string_view tooOldForVoice = "Your Velto is too old for voice mode, so update it.";
    static constexpr std::string_view voiceNotSetUp = "Voice isn't set up on Velto.";
    static constexpr std::string_view hitAProblem = "Velto hit a problem, so try again.";
    // The start of the hub client's sentence for an answer that carried no words of the hub's own.
    static constexpr std::string_view genericAnswerStart = "Your Velto server answered with an error (";
};

// The sentence shown to the person; reads the shared signals for a missing answer.
std::string errorDescription(const HubError& error, const HubSignals& signals = HubSignals::shared(),
                             platform::Date now = platform::Date::now());
// The sentence of any hub call's failure.
std::string failureDescription(const HubFailure& failure);

// The error as a screen shows it. The hub's own words are shown as they came, except that anything in
// them that reads as a secret is hidden; a technical text goes to the detail, its secrets hidden.
PlainProblem plain(const HubError& error);
// The text of a server or failing error, unchanged; none for the other cases.
std::optional<std::string> technicalText(const HubError& error);

// The caller's words, with the error's technical text (trimmed, secrets hidden) as the detail.
PlainProblem plainProblem(const HubError& error, std::string words, std::optional<ProblemAction> action = std::nullopt);
PlainProblem plainProblem(const HubFailure& failure, std::string words,
                          std::optional<ProblemAction> action = std::nullopt);
// For any other error, given its description.
PlainProblem plainProblem(std::string_view description, std::string words,
                          std::optional<ProblemAction> action = std::nullopt);

}  // namespace velto::kit
