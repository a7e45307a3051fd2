/*
 * Shortens a step's free text to one note sentence, and sorts and splits the to-dos of each plan
 * step. StepNoteLine::line() cuts the first line into sentences, passes over those that look like
 * bookkeeping, and lets the first one left decide. byStep() groups the to-dos by plan item and
 * hands each group to the StepTasks constructor, which filters, orders and divides it.
 */
#include "VeltoKit/worklog/StepNotes.h"

#include <algorithm>
#include <unordered_set>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {
namespace StepNoteLine {
namespace {

// `end` is a length in bytes, so the caller can cut the word with substr(); it is 0 when no letter
// leads.
bool startsWithLetters(std::string_view s, std::size_t& end) {
    // The run of letters at the start, ASCII or not.
    static const worklog::Regex letters(R"(^\p{L}+)");
    auto m = letters.find(s);
    end = m ? m->matched.size() : 0;
    return m.has_value();
}

// The full stop is not in this set; line() takes it off later.
std::string_view trimmedOf(std::string_view s) { return platform::trimCharacters(s, U" ;:,-\u00B7"); }

}  // namespace

std::optional<std::string> line(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // A carriage return ends a line as a line feed does.
    const std::vector<std::string_view> lines = platform::splitAtLineBreaks(*text, 1);
    if (lines.empty()) return std::nullopt;
    const std::string_view first = lines.front();

    static const std::unordered_set<std::string_view> skip = {"touches", "checked", "done", "previews", "unsigned", "varnel", "nov",
                                                              "today",   "piece",   "live", "plan",     "branch",   "commit", "committed",
                                                              "worktree", "files",  "file", "see",      "sha",      "pr"};
    // The two lookaheads ask for a digit and a letter from a to f, so "3fa9c1e" is caught, while
    // the word "defaced" and the number 1234567 are not.
    static const worklog::Regex hexId(R"(\b(?=[0-9a-f]*\d)(?=[0-9a-f]*[a-f])[0-9a-f]{7,40}\b)");
    static const worklog::Regex date(R"(\d{4}-\d{2}|\b(?:Nov|Oct|Dec|Today|Yesterday)\b)");
    std::vector<std::string_view> sentences;
    std::size_t from = 0;
    while (from <= first.size()) {
        const std::size_t stop = first.find(". ", from);
        // The stop stays with its sentence and the space is dropped: "Fixed it. Ran tests" gives
        // "Fixed it." and "Ran tests".
        const std::string_view s = first.substr(from, stop == std::string_view::npos ? std::string_view::npos : stop + 1 - from);
        if (!s.empty()) sentences.push_back(s);
        if (stop == std::string_view::npos) break;
        from = stop + 2;
    }
    for (std::string_view raw : sentences) {
        const std::string_view s = trimmedOf(raw);
        if (s.empty()) continue;
        std::size_t end = 0;
        if (startsWithLetters(s, end) && skip.contains(platform::lowercased(s.substr(0, end)))) continue;
        if (hexId.search(s)) continue;
        // Colons at either end were trimmed above, so only one inside the sentence rules it out.
        if (s.find('/') != std::string_view::npos || s.find('`') != std::string_view::npos || s.find(':') != std::string_view::npos) continue;
        if (date.search(s)) continue;
        const std::string_view core = platform::trimAscii(s, ".");
        // A sentence that is too long ends the search; later, shorter ones are not tried. The
        // length is taken without the stop that the next line adds.
        if (core.empty() || platform::graphemeCount(core) > longest) return std::nullopt;
        return upperFirst(core) + ".";
    }
    return std::nullopt;
}

}  // namespace StepNoteLine

namespace {

int rankOf(const TaskShown& s) {
    switch (s.kind()) {
    case TaskShown::Case::working: return 0;
    case TaskShown::Case::review: return 1;
    case TaskShown::Case::done: return 3;
    // Takes in the to-dos not yet begun, between review and done. Dropped ones are filtered out
    // before the sort.
    default: return 2;
    }
}

}  // namespace

StepTasks::StepTasks(const std::vector<TaskItem>& tasks, int64_t roomFor) {
    std::vector<TaskItem> kept;
    for (const auto& t : tasks)
        if (t.shown.kind() != TaskShown::Case::dropped) kept.push_back(t);
    std::stable_sort(kept.begin(), kept.end(), [](const TaskItem& a, const TaskItem& b) { return rankOf(a.shown) < rankOf(b.shown); });
    // A negative room would turn into a huge unsigned number, so it is caught before the cast.
    // With room 2 and five kept, two are shown and three go to `rest`; with room 0, all go to
    // `rest`.
    const std::size_t n = roomFor <= 0 ? 0 : std::min(kept.size(), static_cast<std::size_t>(roomFor));
    shown.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n));
    rest.assign(kept.begin() + static_cast<std::ptrdiff_t>(n), kept.end());
}

std::optional<std::string> StepTasks::moreText() const {
    if (rest.empty()) return std::nullopt;
    return "+" + std::to_string(rest.size());
}

std::map<std::string, StepTasks> byStep(const std::vector<TaskItem>& tasks, int64_t room) {
    std::map<std::string, std::vector<TaskItem>> groups;
    for (const auto& t : tasks)
        if (t.planItem) groups[*t.planItem].push_back(t);
    std::map<std::string, StepTasks> out;
    for (const auto& [item, group] : groups) {
        StepTasks s(group, room);
        if (!s.isEmpty()) out.emplace(item, std::move(s));
    }
    return out;
}

}  // namespace velto::kit
