#include "VeltoKit/problems/PlainProblem.h"

namespace velto::kit {

std::optional<ProblemAction> ProblemAction::fromWord(std::optional<std::string_view> word) {
    if (!word) return std::nullopt;
    for (auto v : {setUp, tryAgain, signIn})
        if (ProblemAction(v).rawValue() == *word) return ProblemAction(v);
    return std::nullopt;
}

std::string_view ProblemAction::rawValue() const {
    switch (value_) {
        case setUp: return "set-up";
        case tryAgain: return "try-again";
        case signIn: return "sign-in";
    }
    return "";
}

std::string_view ProblemAction::label() const {
    switch (value_) {
        case setUp: return "Set up";
        case tryAgain: return "Try again";
        case signIn: return "Sign in";
    }
    return "";
}

}  // namespace velto::kit
