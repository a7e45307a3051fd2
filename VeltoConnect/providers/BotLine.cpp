/*
 * Chooses one sentence by priority, where the first match returns: an unused or checking line says
 * nothing, a ready one gives only its problem, and a skip hides the phase.
 */
#include "VeltoConnect/providers/BotLine.h"

namespace velto::connect {

std::optional<std::string> BotLine::advice() const {
    if (unused || status == BotStatus::checking) return std::nullopt;
    if (status == BotStatus::ready) return providerProblemText(detail, name);
    if (skipped) return std::string("Skipped for now");
    if (phase) {
        switch (phase->kind()) {
            // A failed phase with no step is worded as a sign-in.
            case StepPhase::Kind::failed: return stepOutcomeText(name, phase->code(), step ? step->kind : SetupStep::Kind::signIn);
            case StepPhase::Kind::running: return std::string("Waiting for Terminal to finish");
            // Returning none here, rather than leaving the switch, also keeps the step's note from
            // showing.
            case StepPhase::Kind::signingIn: return std::nullopt;
            case StepPhase::Kind::codeRefused: return std::string("That code wasn't accepted. Try again, or skip for now.");
            case StepPhase::Kind::confirming: return "Checking " + name + " again";
            case StepPhase::Kind::unconfirmed: return "We couldn't confirm " + name + " yet. Try again or skip for now.";
        }
    }
    if (step) return step->note;
    return providerProblemText(detail, name);
}

}  // namespace velto::connect
