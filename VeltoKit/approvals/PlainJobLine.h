#pragma once
// What a background job's command does, as one plain line.

#include <cstddef>
#include <string>
#include <string_view>

namespace velto::kit {

struct PlainJobLine {
    // Characters as the user sees them; a first sentence or clause longer than this stays whole.
    static constexpr std::size_t longest = 110;

    // The pieces that name the purpose when some name the machinery (sudo, launchctl ...); else as many
    // sentences, or clauses, as fit.
    static std::string line(std::string_view description);
    // The text before its last "(" when it opens more parentheses than it closes.
    static std::string dropUnclosedParenthesis(std::string_view text);
};

}  // namespace velto::kit
