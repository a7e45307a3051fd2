#pragma once
// The colour words a bot's look may carry, each with its 24-bit value, and the way between a colour text
// and a value. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::kit {

struct BotColourNames {
    struct Word {
        std::string_view name;
        uint32_t hex = 0;
        bool operator==(const Word&) const = default;
    };

    // white, orange, yellow, green, mint, teal, blue, indigo, purple, pink, red, brown, gray.
    static const std::vector<Word>& words();
    // Blanks and tabs trimmed, case ignored: "#" and exactly six hex digits, else a word, else one of the
    // older names understood but never written ("cyan", "grey", "amber" …).
    static std::optional<uint32_t> hex(std::string_view named);
    // The word of the low 24 bits, else "#" and six upper-case hex digits.
    static std::string name(uint32_t forHex);
};

}  // namespace velto::kit
