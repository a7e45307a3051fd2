/*
 * Turns a receipt's lines into short English sentences and converts results to and from their text
 * names. The two sentence builders only read the receipt: summary counts lines by result, while
 * whereLine first asks whether anything was added and only then looks at turnedOnFor.
 */
#include "VeltoKit/library/ImportReceipt.h"

#include <algorithm>

namespace velto::kit {

std::string_view rawValue(ImportReceipt::Result result) {
    switch (result) {
        case ImportReceipt::Result::added: return "added";
        case ImportReceipt::Result::alreadyHere: return "alreadyHere";
        case ImportReceipt::Result::skipped: return "skipped";
        case ImportReceipt::Result::failed: return "failed";
    }
    return "added";
}

// Tries each result through rawValue, so the names are spelled in one place. A new result must
// join this list too, or its name reads as nullopt. The match is exact, so "Added" finds nothing.
std::optional<ImportReceipt::Result> importResult(std::string_view raw) {
    for (auto r : {ImportReceipt::Result::added, ImportReceipt::Result::alreadyHere, ImportReceipt::Result::skipped,
                   ImportReceipt::Result::failed})
        if (rawValue(r) == raw) return r;
    return std::nullopt;
}

std::vector<ImportReceipt::Line> ImportReceipt::linesWith(Result result) const {
    std::vector<Line> out;
    for (const auto& line : lines)
        if (line.result == result) out.push_back(line);
    return out;
}

std::string ImportReceipt::summary() const {
    auto count = [&](Result r) {
        return std::count_if(lines.begin(), lines.end(), [&](const Line& line) { return line.result == r; });
    };
    std::vector<std::string> pieces;
    if (auto n = count(Result::added); n > 0) pieces.push_back("Added " + std::to_string(n) + ".");
    if (auto n = count(Result::alreadyHere); n > 0)
        pieces.push_back(std::to_string(n) + (n == 1 ? " was" : " were") + " already here.");
    if (auto n = count(Result::skipped); n > 0) pieces.push_back(std::to_string(n) + " left out.");
    if (auto n = count(Result::failed); n > 0) pieces.push_back(std::to_string(n) + " didn't come in.");
    if (pieces.empty()) return "Nothing was brought in.";
    std::string out;
    // The space goes before each piece but the first: two added and one skipped give "Added 2. 1
    // left out."
    for (size_t i = 0; i < pieces.size(); ++i) out += (i ? " " : "") + pieces[i];
    return out;
}

std::string ImportReceipt::whereLine() const {
    // Checked first, so a receipt with only skipped or failed lines gives no text even when
    // turnedOnFor has names.
    if (added().empty()) return {};
    if (turnedOnFor.empty()) return "In your library. Not turned on for any bot yet.";
    std::string names;
    for (size_t i = 0; i < turnedOnFor.size(); ++i) names += (i ? " and " : "") + turnedOnFor[i];
    return "In your library. On for " + names + ".";
}

}  // namespace velto::kit
