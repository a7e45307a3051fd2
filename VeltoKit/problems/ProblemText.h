#pragma once
// Texts behind problems: secrets taken out before a text is shown, copied or logged, and the test
// for a developer's words.

#include <array>
#include <string>
#include <string_view>

namespace velto::kit {

struct ProblemText {
    static constexpr std::string_view hidden = "[hidden]";
    static constexpr std::array<std::string_view, 5> developerWords{"curl", "npm", "~/", ".json", "adapter"};

    // The text with every secret it recognises replaced by "[hidden]": private-key blocks, passwords in
    // addresses, named secret values, authorization values, and the common forms of API keys and
    // tokens. Safe from any thread.
    static std::string redact(std::string_view text);
    // Reads like a developer's text (commands, paths, file names); case is ignored.
    static bool hasDeveloperWords(std::string_view text);
};

}  // namespace velto::kit
