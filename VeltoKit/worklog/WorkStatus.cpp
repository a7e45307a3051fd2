/*
 * Words the state of a log for display. WorkLog::status() picks the plan step, the number of
 * changed files and the current activity, and WorkStatus::line() and spoken() join them with the
 * elapsed time into a short and a fuller text. The free functions word a run of steps, a question
 * and the difference between two texts. Nothing here changes the log.
 */
#include "VeltoKit/worklog/WorkStatus.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {
namespace {

std::string filesWords(int64_t n) { return n == 1 ? "1 file changed" : std::to_string(n) + " files changed"; }

// The separator depends on whether any text is out yet, so empty parts at the start add none.
std::string joinStatusParts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

// Text ending in a line break gives a last empty line, and empty text gives one empty line.
std::vector<std::string> statusTextLines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t nl = text.find('\n', from);
        out.emplace_back(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos) return out;
        from = nl + 1;
    }
}

}  // namespace

std::optional<ToolStep> WorkLog::runningStep() const {
    if (items.empty()) return std::nullopt;
    const auto* tools = items.back().as<WorkItem::Tools>();
    if (!tools) return std::nullopt;
    // Searched from the back, so of several unfinished steps the one added last is shown.
    for (auto it = tools->steps.rbegin(); it != tools->steps.rend(); ++it)
        if (!it->isDone) return *it;
    return std::nullopt;
}

WorkStatus WorkLog::status() const {
    WorkStatus s;
    for (const auto& item : items) {
        const auto* plan = item.as<WorkItem::Plan>();
        if (!plan) continue;
        const auto& e = plan->entries;
        if (!e.empty()) {
            // The first entry in progress wins, then the first pending one, then the last of all.
            // Done, in progress, pending reads as step 2 of 3; three finished entries read as step
            // 3 of 3.
            auto pick = std::find_if(e.begin(), e.end(), [](const AcpPlanEntry& x) { return x.status == "in_progress"; });
            if (pick == e.end()) pick = std::find_if(e.begin(), e.end(), [](const AcpPlanEntry& x) { return x.status == "pending"; });
            if (pick == e.end()) pick = e.end() - 1;
            s.step = WorkStatus::Step{pick - e.begin() + 1, static_cast<int64_t>(e.size()), pick->content};
        }
        // Only the first plan counts, even when its entries are empty and give no step.
        break;
    }
    s.filesChanged = static_cast<int64_t>(changedFiles.size());
    // Stands when the log is empty or ends in a finished run, an answered question, a plan or a
    // notice. The size is the id the next item gets, so if that item is a thought, the activity
    // keeps the same id.
    s.now = {"thinking-" + std::to_string(items.size()), "thinking", "Thinking"};
    if (!items.empty()) {
        const WorkItem& last = items.back();
        if (const auto* n = last.as<WorkItem::Note>()) s.now = {"note-" + std::to_string(n->id), "writing", "Writing"};
        else if (const auto* t = last.as<WorkItem::Thinking>()) s.now = {"thinking-" + std::to_string(t->id), "thinking", "Thinking"};
        else if (const auto* a = last.as<WorkItem::Ask>(); a && !a->answer.answered) s.now = {"ask-" + a->requestId, "asking", "Asking"};
        else if (auto running = runningStep()) s.now = {"tool-" + running->id, running->icon, running->running};
    }
    return s;
}

// Parts without a value are left out: 65 seconds at step 2 of 3 with no files gives "Working 1m 5s
// · Step 2 of 3".
std::string WorkStatus::line(double seconds) const {
    std::vector<std::string> parts{"Working " + workTime(seconds)};
    if (step) parts.push_back("Step " + std::to_string(step->number) + " of " + std::to_string(step->total));
    if (filesChanged > 0) parts.push_back(filesWords(filesChanged));
    return joinStatusParts(parts, " · ");
}

// Unlike line(), also tells the step's title and the current activity.
std::string WorkStatus::spoken(double seconds) const {
    std::vector<std::string> parts{"Working for " + workTime(seconds)};
    if (step) parts.push_back("step " + std::to_string(step->number) + " of " + std::to_string(step->total) + ": " + step->title);
    if (filesChanged > 0) parts.push_back(filesWords(filesChanged));
    parts.push_back(now.words);
    return joinStatusParts(parts, ", ");
}

std::string workTime(double seconds) {
    // Not a number reads as nothing; a time past what a count holds stays at the top.
    if (std::isnan(seconds) || seconds < 0) return "0s";
    const double whole = std::trunc(seconds);
    // The limit lies just below 2^63; converting a larger double, infinity included, to int64_t
    // would be undefined.
    const int64_t s = whole >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(whole);
    if (s <= 59) return std::to_string(s) + "s";
    // Seconds are dropped from an hour on: 3725 gives "1h 2m".
    if (s >= 3600) return std::to_string(s / 3600) + "h " + std::to_string(s % 3600 / 60) + "m";
    return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
}

// Repeated titles are shown once, in order of first appearance, while commands are counted and
// keep the place of the first. Read a file, ran a command, read a file, ran a command becomes
// "Read a file, ran 2 commands".
std::string toolSummary(const std::vector<ToolStep>& steps) {
    std::vector<std::string> titles;
    std::optional<std::size_t> commandsAt;
    int64_t commands = 0;
    for (const auto& s : steps) {
        if (s.finished == "Ran a command") {
            if (!commandsAt) {
                commandsAt = titles.size();
                titles.push_back(s.finished);
            }
            ++commands;
            continue;
        }
        if (std::find(titles.begin(), titles.end(), s.finished) == titles.end()) titles.push_back(s.finished);
    }
    if (commandsAt && commands >= 2) titles[*commandsAt] = "Ran " + std::to_string(commands) + " commands";
    for (std::size_t i = 1; i < titles.size(); ++i) {
        // Takes a whole user-perceived character, so a multi-byte letter is not cut. The view
        // points into titles[i], and the new string is complete before it is assigned there.
        const std::string_view first = platform::graphemePrefix(titles[i], 1);
        titles[i] = platform::lowercased(first) + titles[i].substr(first.size());
    }
    return joinStatusParts(titles, ", ");
}

std::string askedLine(std::string_view title, const AskAnswer& answer) {
    std::string out = "Asked: " + std::string(title);
    // An answer with no known pick reads the same as a question still waiting.
    if (answer.answered && answer.picked) out += " · You picked " + *answer.picked;
    return out;
}

// Strips the lines both texts share at the start and the end, then lists the old middle as removed
// and the new middle as added. From a, b, c to a, x, c it gives b removed and x added; equal lines
// inside the middle are not paired.
std::vector<DiffLine> diffLines(const std::optional<std::string>& old, std::string_view now) {
    // A missing or empty old text counts as no lines, so a new file shows only additions.
    const std::vector<std::string> a = old && !old->empty() ? statusTextLines(*old) : std::vector<std::string>{};
    const std::vector<std::string> b = statusTextLines(now);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // Limited to what the head left over, so no line is matched twice: from "a" to two lines "a",
    // the head takes one, the tail none, and one "a" is added.
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    std::vector<DiffLine> out;
    for (std::size_t i = head; i < a.size() - tail; ++i) out.push_back({DiffLine::Change::removed, a[i]});
    for (std::size_t i = head; i < b.size() - tail; ++i) out.push_back({DiffLine::Change::added, b[i]});
    return out;
}

}  // namespace velto::kit
