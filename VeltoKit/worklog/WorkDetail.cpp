/*
 * Decides how much of a finished turn shows, and prepares its plan and repeated steps for display.
 * The detail level is read from a stored string and falls back to summary. A plan in the log
 * becomes a checklist whose count and spoken words derive from its entries. Neighbouring headline
 * runs are compared by a text key and folded when the keys match.
 */
#include "VeltoKit/worklog/WorkDetail.h"

#include "Platform/defaults/UserDefaults.h"

namespace velto::kit {

const std::vector<WorkDetail>& WorkDetail::allCases() {
    static const std::vector<WorkDetail> all{Case::answer, Case::summary, Case::all};
    return all;
}

std::optional<WorkDetail> WorkDetail::fromRaw(std::string_view raw) {
    for (const WorkDetail& d : allCases())
        if (d.rawValue() == raw) return d;
    return std::nullopt;
}

// Starts at summary, so a missing or unknown saved string leaves that in place.
WorkDetail::WorkDetail(const std::optional<std::string>& saved) : case_(Case::summary) {
    if (saved)
        if (auto d = fromRaw(*saved)) case_ = d->case_;
}

WorkDetail WorkDetail::saved(const platform::UserDefaults& defaults) {
    return WorkDetail(defaults.getString(key));
}

std::string_view WorkDetail::rawValue() const {
    switch (case_) {
        case Case::answer: return "answer";
        case Case::summary: return "summary";
        case Case::all: return "all";
    }
    return "summary";
}

std::string_view WorkDetail::title() const {
    switch (case_) {
        case Case::answer: return "Answer only";
        case Case::summary: return "Summary";
        case Case::all: return "Everything";
    }
    return "Summary";
}

std::string_view WorkDetail::says() const {
    switch (case_) {
        case Case::answer: return "Only the answer shows under Worked for";
        case Case::summary: return "Skills, web reads and changes show under Worked for";
        case Case::all: return "Every step shows, opened";
    }
    return "";
}

// The first plan decides: if it is empty the search ends with no list, even when a later plan has
// entries.
std::optional<PlanChecklist> PlanChecklist::make(const std::vector<WorkItem>& items) {
    for (const WorkItem& item : items) {
        const auto* plan = item.as<WorkItem::Plan>();
        if (!plan) continue;
        if (plan->entries.empty()) return std::nullopt;
        PlanChecklist list;
        for (std::size_t i = 0; i < plan->entries.size(); ++i) {
            const auto& e = plan->entries[i];
            // Any status other than the two named counts as waiting.
            const State state = e.status == "completed" ? State::done : e.status == "in_progress" ? State::now : State::waiting;
            list.entries.push_back(Entry{static_cast<int64_t>(i), e.content, state});
        }
        return list;
    }
    return std::nullopt;
}

int64_t PlanChecklist::done() const {
    int64_t n = 0;
    for (const auto& e : entries) n += e.state == State::done;
    return n;
}

std::string PlanChecklist::countWords() const { return std::to_string(done()) + " of " + std::to_string(total()) + " done"; }

// Only the first entry in progress is named, as in "To do, 1 of 3 done, now: Write tests".
std::string PlanChecklist::spoken() const {
    std::string out = "To do, " + countWords();
    for (const auto& e : entries)
        if (e.state == State::now) return out + ", now: " + e.words;
    return out;
}

namespace {

// No key means the run must not fold: it is not a headline, is still running, has a card or
// attempts, or comes from the Agent or Task tool.
std::optional<std::string> foldKey(const StepRun& run) {
    const auto* h = std::get_if<StepRun::Headline>(&run.value);
    if (!h || h->view.running || h->view.card || h->view.attempts) return std::nullopt;
    if (h->step.toolName == "Agent" || h->step.toolName == "Task") return std::nullopt;
    std::string key = h->view.line();
    // Control characters separate the parts, so chips "a" and "b" cannot yield the same key as one
    // chip "ab".
    key += '\x1F';
    for (std::size_t i = 0; i < h->view.chips.size(); ++i) {
        if (i) key += '\x1D';
        const auto& chip = h->view.chips[i];
        key += chip.text;
        key += '\x1E';
        if (chip.tone) key += rawValue(*chip.tone);
    }
    return key;
}

}  // namespace

// Only direct neighbours fold, so any different run in between starts a new entry. Three equal
// runs give one entry with two repeats, and `times` is 3.
std::vector<FoldedRun> Steps::repeatsFolded(const std::vector<StepRun>& runs) {
    std::vector<FoldedRun> out;
    for (const StepRun& run : runs) {
        if (const auto* h = std::get_if<StepRun::Headline>(&run.value); h && !out.empty()) {
            const auto mine = foldKey(run);
            // Two missing keys would compare equal, so `mine` has to be present first.
            if (mine && mine == foldKey(out.back().run)) {
                out.back().repeats.push_back(h->step);
                continue;
            }
        }
        out.push_back(FoldedRun{run, {}});
    }
    return out;
}

std::string Steps::timesWords(int64_t n) { return "\u00D7" + std::to_string(n); }

}  // namespace velto::kit
