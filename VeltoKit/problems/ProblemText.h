#pragma once
// Texts behind problems: secrets taken out before a text is shown, copied or logged, and the test
// for a developer's words.

#include <array>
#include <string>
#include <string_view>

#include "VeltoKit/problems/PlainProblem.h"

namespace velto::kit {

struct ProblemText {
    static constexpr std::string_view hidden = "[hidden]";
    static constexpr std::array<std::string_view, 5> developerWords{"curl", "npm", "~/", ".json", "adapter"};

    // The text with every secret it recognises replaced by "[hidden]": private-key blocks, passwords in
    // addresses, named secret values, authorization values, and the common forms of API keys and
    // tokens. Safe from any thread.
    static std::string redact(std::string_view text);
    // Only the secrets that have a shape of their own: private-key blocks, passwords in addresses, the
    // common forms of API keys and tokens, and long runs of letters and digits. For sentences meant to be
    // read, where a word after "key:" is an ordinary word. Safe from any thread.
    static std::string redactShapes(std::string_view text);
    // Reads like a developer's text (commands, paths, file names); case is ignored.
    static bool hasDeveloperWords(std::string_view text);
    // The text a person pastes into an AI assistant to get help with the problem: what failed and the
    // technical text, both redacted, then where it happened.
    static std::string copyForAI(const PlainProblem& problem, const ProblemContext& context);
    // Puts the text on the general pasteboard, in place of what it held. Main thread.
    static void copy(std::string_view text);
};

}  // namespace velto::kit
