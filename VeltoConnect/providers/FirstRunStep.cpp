#include "VeltoConnect/providers/FirstRunStep.h"

namespace velto::connect {

std::vector<FirstRunStep> firstRunSteps(bool hubHere) {
    if (hubHere) return {FirstRunStep::scan, FirstRunStep::pair, FirstRunStep::away, FirstRunStep::launch};
    return {FirstRunStep::scan, FirstRunStep::pair, FirstRunStep::launch};
}

std::string_view name(FirstRunStep step) {
    switch (step) {
        case FirstRunStep::scan: return "scan";
        case FirstRunStep::pair: return "pair";
        case FirstRunStep::away: return "away";
        case FirstRunStep::launch: return "launch";
    }
    return "scan";
}

std::optional<FirstRunStep> firstRunStep(std::string_view text) {
    for (auto step : firstRunSteps(true))
        if (name(step) == text) return step;
    return std::nullopt;
}

std::string_view name(BotStatus status) {
    switch (status) {
        case BotStatus::checking: return "checking";
        case BotStatus::ready: return "ready";
        case BotStatus::needsSignIn: return "needsSignIn";
        case BotStatus::notInstalled: return "notInstalled";
        case BotStatus::notSure: return "notSure";
        case BotStatus::unreadable: return "unreadable";
    }
    return "notSure";
}

BotStatus botStatus(const ConnectState::Bot& bot, bool asking, bool askingLong) {
    if (bot.problem && !bot.from) return BotStatus::unreadable;
    if (bot.checking == true) return askingLong ? BotStatus::notSure : BotStatus::checking;
    if (asking && !askingLong) return BotStatus::checking;
    if (bot.installed == Proof::no) return BotStatus::notInstalled;
    if (bot.signedIn == Proof::no) return BotStatus::needsSignIn;
    if (bot.proof != Proof::yes) return BotStatus::notSure;
    return BotStatus::ready;
}

std::optional<std::string> BotLine::advice() const {
    if (unused || status == BotStatus::checking) return std::nullopt;
    if (status == BotStatus::ready) return providerProblemText(detail, name);
    if (skipped) return std::string("Skipped for now");
    if (phase) {
        switch (phase->kind()) {
            case StepPhase::Kind::failed: return stepOutcomeText(name, phase->code(), step ? step->kind : SetupStep::Kind::signIn);
            case StepPhase::Kind::running: return std::string("Waiting for Terminal to finish");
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
