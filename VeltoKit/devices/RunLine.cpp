/*
 * Sums up a chat's last run by taking the first case that fits: stopped, failed, a question left
 * without an answer, then the work done. The work is gathered as separate parts and joined at the
 * end, so any of them may be missing. Problem notes pass through tidyNote only on the failure
 * line; the no-answer line quotes them as they are.
 */
#include "VeltoKit/devices/RunLine.h"

#include <array>
#include <cctype>
#include <vector>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

namespace {

// Compares whole words with case: "Its" matches, "Itself" and "its" don't. An empty piece matches
// nothing, which keeps tidyNote from touching the first byte of an empty text.
bool isOpeningWord(std::string_view word) {
    static constexpr std::array<std::string_view, 14> words{"The",  "It",    "Its",   "It's",    "A",
                                                            "An",   "This",  "That",  "There",   "Your",
                                                            "Nothing", "No", "Couldn't", "Something"};
    for (auto w : words)
        if (w == word) return true;
    return false;
}

// Up to the first space (empty pieces skipped).
std::string_view firstPiece(std::string_view text) {
    text = platform::trimAsciiStart(text, " ");
    return text.substr(0, text.find(' '));
}

}  // namespace

std::string tidyNote(std::string_view note) {
    // Whitespace goes first, or a blank at the end would shield the full stop: "The build broke. "
    // ends up as "the build broke".
    std::string text(platform::trimAsciiEnd(platform::trimWhitespace(note), "."));
    // Every opening word starts with an ASCII capital, so lowering one byte is the whole character.
    if (isOpeningWord(firstPiece(text))) text[0] = platform::asciiLower(text[0]);
    return text;
}

std::optional<RunLine> line(const LastRun& run) {
    const auto status = run.status.kind();
    if (status == MessageStatus::Case::stopped) return RunLine{"Stopped", false};
    if (status == MessageStatus::Case::failed)
        return RunLine{"Failed: " + tidyNote(run.problem ? *run.problem : "it stopped before finishing"), true};
    if (run.problem && !run.problem->empty()) return RunLine{"No answer to \u201C" + *run.problem + "\u201D", true};

    std::vector<std::string> parts;
    if (run.fileCount == 1 && !run.files.empty())
        parts.push_back("Edited " + run.files.front());
    else if (run.fileCount >= 1)
        parts.push_back("Edited " + std::to_string(run.fileCount) + " files");
    if (run.commands > 0)
        parts.push_back("ran " + std::to_string(run.commands) + (run.commands == 1 ? " command" : " commands"));
    if (run.stepsDone.size() > 1)
        parts.push_back("finished " + std::to_string(run.stepsDone.size()) + " steps");
    else if (run.stepsDone.size() == 1)
        parts.push_back("finished \u201C" + run.stepsDone.front().title + "\u201D");
    // Must come before front() is used below, which needs at least one part.
    if (parts.empty()) return std::nullopt;

    // Each first part begins with a lower-case ASCII letter or is "Edited …".
    parts.front()[0] = platform::asciiUpper(parts.front()[0]);
    std::string text = parts.front();
    // Two files and one command give "Edited 2 files · ran 1 command"; three commands alone give
    // "Ran 3 commands".
    for (size_t i = 1; i < parts.size(); ++i) text += " \u00B7 " + parts[i];
    return RunLine{std::move(text), false};
}

}  // namespace velto::kit
