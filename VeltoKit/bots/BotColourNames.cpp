/*
 * Turns a colour text into a 24-bit value and a value back into a text, using two fixed tables.
 * Reading knows both tables, but writing looks only at the current words, so an older word comes
 * back as its current one: "cyan" reads as 0x2DB7C4, which is written as "teal".
 */
#include "VeltoKit/bots/BotColourNames.h"

#include <cstdio>
#include <unordered_map>

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Text.h"

namespace velto::kit {

namespace {

const std::unordered_map<std::string_view, uint32_t>& olderColourNames() {
    static const std::unordered_map<std::string_view, uint32_t> names = {
        {"cyan", 0x2DB7C4}, {"grey", 0x7C8798},  {"coral", 0xFF7A66},   {"amber", 0xFFB020}, {"lime", 0xA3D94A},
        {"sky", 0x4CB5FF},  {"violet", 0xA98BFF}, {"magenta", 0xE04FC8}, {"rose", 0xE0506E},  {"slate", 0x7C8798}};
    return names;
}

}  // namespace

const std::vector<BotColourNames::Word>& BotColourNames::words() {
    // Searched in order, so the first word wins if two ever share a value.
    static const std::vector<Word> all = {
        {"white", 0xF4F7FF}, {"orange", 0xFF8A3D}, {"yellow", 0xFFB020}, {"green", 0x3DCB6E}, {"mint", 0x3FD6B0},
        {"teal", 0x2DB7C4},  {"blue", 0x4F7DF3},   {"indigo", 0x6C63F5}, {"purple", 0xA98BFF}, {"pink", 0xFF7FB0},
        {"red", 0xF2555A},   {"brown", 0xA9774F},  {"gray", 0x7C8798}};
    return all;
}

std::optional<uint32_t> BotColourNames::hex(std::string_view named) {
    const std::string text = platform::asciiLowercased(platform::trimSpacesAndTabs(named));
    // A text that starts with "#" is settled in here and never tried as a word.
    if (!text.empty() && text.front() == '#') {
        // Digits only: no sign, blank or "0x" that a number reader would let through.
        if (text.size() != 7) return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            const int d = platform::hexValue(text[i]);
            if (d < 0) return std::nullopt;
            // Each digit moves the earlier ones up four bits, so "ff" gives 15 * 16 + 15 = 255.
            // Six digits fill 24 bits at most and can't overflow.
            value = value * 16 + static_cast<uint32_t>(d);
        }
        return value;
    }
    for (const Word& w : words())
        if (w.name == text) return w.hex;
    if (auto it = olderColourNames().find(text); it != olderColourNames().end()) return it->second;
    return std::nullopt;
}

std::string BotColourNames::name(uint32_t forHex) {
    const uint32_t low = forHex & 0xFFFFFF;
    for (const Word& w : words())
        if (w.hex == low) return std::string(w.name);
    // Room for "#", six digits and the closing null, exactly 8 bytes; the mask above keeps the
    // number to six digits.
    char out[8];
    std::snprintf(out, sizeof out, "#%06X", static_cast<unsigned>(low));
    return out;
}

}  // namespace velto::kit
