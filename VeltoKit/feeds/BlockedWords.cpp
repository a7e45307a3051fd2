/*
 * Builds the text for blocked work: line() starts with the reason and appends what waitingWords()
 * makes of the waited-on items, if there are any.
 */
#include "VeltoKit/feeds/BlockedWords.h"

#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit::BlockedWords {

std::string defaultName(std::string_view owner) {
    if (owner == "you") return "You";
    return upperFirst(owner);
}

std::optional<std::string> waitingWords(const Blocked& blocked, const NameOf& name) {
    if (blocked.waiting.empty()) return std::nullopt;
    std::string out = "Blocked by ";
    bool first = true;
    for (const auto& w : blocked.waiting) {
        if (!first) out += ", ";
        first = false;
        out += "\u201C";
        out += w.title;
        out += "\u201D (";
        // The name function is called just for items with an owner, and must not be empty then,
        // since calling an empty std::function throws.
        out += w.owner ? name(*w.owner) : std::string("No one yet");
        out += ")";
    }
    return out;
}

std::string line(const Blocked& blocked, const NameOf& name) {
    std::string out = blocked.reason;
    if (auto words = waitingWords(blocked, name)) out += " \u00B7 " + *words;
    return out;
}

}  // namespace velto::kit::BlockedWords
