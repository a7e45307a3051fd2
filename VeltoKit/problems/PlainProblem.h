#pragma once
// A failure as a person is shown it: one plain sentence, the technical text behind it, and what they
// can do about it.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

class ProblemAction {
public:
    enum Value { setUp, tryAgain, signIn };
    constexpr ProblemAction(Value v) : value_(v) {}

    // Exactly one of the raw words ("set-up", "try-again", "sign-in"), case included; else none.
    static std::optional<ProblemAction> fromWord(std::optional<std::string_view> word);
    std::string_view rawValue() const;
    // The button's word.
    std::string_view label() const;

    constexpr Value value() const { return value_; }
    bool operator==(const ProblemAction&) const = default;

private:
    Value value_;
};

struct PlainProblem {
    std::string words;
    std::optional<std::string> detail;
    std::optional<ProblemAction> action;

    bool operator==(const PlainProblem&) const = default;
};

}  // namespace velto::kit
