#pragma once
// A bot test report as one verdict for the bot (ready, can't run somewhere, or not sure yet) in one
// plain sentence with its detail and next step; and one check as a plain problem. Pure.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/bots/BotTests.h"
#include "VeltoKit/problems/PlainProblem.h"

namespace velto::kit {

struct BotTestVerdict {
    enum class Result { pass, fail, notSure };

    Result result = Result::notSure;
    std::string words;
    std::optional<std::string> detail;
    std::optional<ProblemAction> action;

    PlainProblem problem() const { return PlainProblem{words, detail, action}; }
    bool operator==(const BotTestVerdict&) const = default;
};

// The check's own words when it has some, else the kit's sentence for its level and code; its detail,
// else its message and hint; its own next step, else the usual one of its code. `bot` is the shown name.
PlainProblem problem(const BotCheck& check, std::string_view bot);

// A failure on any online computer wins; a pass needs every online computer ready; otherwise the
// computers that haven't reported are named, with "try again".
BotTestVerdict verdict(const BotTests& tests, std::string_view botName);

}  // namespace velto::kit
