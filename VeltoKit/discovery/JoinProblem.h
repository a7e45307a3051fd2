/*
 * Pairs each way a join can fail with the sentence shown for it. The static functions build the
 * value, and errorDescription picks the sentence from its case; only a refusal carries text of its
 * own.
 */
#pragma once
// Why joining a hub with a join link failed, in the sentence the user is shown.

#include <string>

namespace velto::kit {

struct JoinProblem {
    enum class Case { refused, unreachable, notVelto, anotherVelto, mayHaveBeenUsed };
    Case value = Case::unreachable;
    // The hub's own text, for `refused`.
    std::string text;

    static JoinProblem refused(std::string text) { return {Case::refused, std::move(text)}; }
    static JoinProblem unreachable() { return {Case::unreachable, {}}; }
    static JoinProblem notVelto() { return {Case::notVelto, {}}; }
    static JoinProblem anotherVelto() { return {Case::anotherVelto, {}}; }
    static JoinProblem mayHaveBeenUsed() { return {Case::mayHaveBeenUsed, {}}; }

    // A refusal gives the hub's text unchanged, even when it is empty. The switch has no default,
    // so a compiler can warn when a new case has no sentence.
    std::string errorDescription() const {
        switch (value) {
            case Case::refused: return text;
            case Case::unreachable:
                return "Couldn't reach that Velto. Check this phone is on the same Wi-Fi as the Mac, then try again.";
            case Case::notVelto: return "That address didn't answer as a Velto. Check it, or scan the code on the Mac again.";
            case Case::anotherVelto:
                return "A different Velto answered there, not the one this code is for. Scan the code on the Mac again.";
            case Case::mayHaveBeenUsed:
                return "That Velto may have taken the code, but its answer didn't arrive. Make a new code on the Mac and try again.";
        }
        return {};
    }

    // The text is compared too, so two refusals with different words are not equal.
    bool operator==(const JoinProblem&) const = default;
};

}  // namespace velto::kit
