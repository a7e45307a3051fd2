#pragma once
// A failure as a person is shown it: one plain sentence, the technical text behind it, and what they
// can do about it.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/PropertyList.h"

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

// Where a problem was seen, for the footer of its details and the text copied for help.
struct ProblemContext {
    // "Velto Connect 1.4 (build 212) on Linux"
    std::string app;
    std::optional<std::string> bot;
    std::string computer;

    // This application as its bundle tells it, and this computer unless a name is given.
    static ProblemContext current(std::string_view appName, std::optional<std::string> bot = std::nullopt,
                                  std::optional<std::string> computer = std::nullopt);
    // The same from an information list and a computer name read already (none: not known).
    static ProblemContext current(std::string_view appName, std::optional<std::string> bot,
                                  std::optional<std::string> computer, const platform::PropertyList& info,
                                  std::optional<std::string> computerName);

    bool operator==(const ProblemContext&) const = default;
};

}  // namespace velto::kit
