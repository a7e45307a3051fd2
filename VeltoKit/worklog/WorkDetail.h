#pragma once
// How a bot's finished turn is shown: how much shows under "Worked for", the plan as a checklist, and
// repeated headline steps folded into one with a times count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/worklog/StepRuns.h"
#include "VeltoKit/worklog/WorkLog.h"

namespace velto::platform {
class UserDefaults;
}

namespace velto::kit {

class WorkDetail {
public:
    enum class Case { answer, summary, all };

    static constexpr std::string_view key = "chat.workDetail";
    static constexpr std::string_view help =
        "Once a bot is done: the answer only, its skills, web reads and changes, or every step.";
    static WorkDetail standard() { return WorkDetail(Case::summary); }
    static const std::vector<WorkDetail>& allCases();

    WorkDetail(Case c) : case_(c) {}
    // The stored choice; summary when there is none or it is not one of the three.
    explicit WorkDetail(const std::optional<std::string>& saved);
    // The stored choice in the user defaults.
    static WorkDetail saved(const platform::UserDefaults& defaults);
    static std::optional<WorkDetail> fromRaw(std::string_view raw);

    Case kind() const { return case_; }
    Case id() const { return case_; }
    std::string_view rawValue() const;
    std::string_view title() const;
    std::string_view says() const;
    bool opens(std::optional<bool> choice) const { return choice ? *choice : case_ == Case::all; }
    bool showsHighlights() const { return case_ != Case::answer; }

    bool operator==(const WorkDetail&) const = default;

private:
    Case case_;
};

struct PlanChecklist {
    enum class State { done, now, waiting };
    struct Entry {
        int64_t id = 0;
        std::string words;
        State state = State::waiting;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;

    // The first plan of the log, when it has entries.
    static std::optional<PlanChecklist> make(const std::vector<WorkItem>& items);

    int64_t total() const { return static_cast<int64_t>(entries.size()); }
    int64_t done() const;
    double fraction() const { return entries.empty() ? 0.0 : static_cast<double>(done()) / static_cast<double>(total()); }
    std::string countWords() const;
    std::string spoken() const;
    bool operator==(const PlanChecklist&) const = default;
};

struct FoldedRun {
    StepRun run;
    std::vector<ToolStep> repeats;

    int64_t times() const { return static_cast<int64_t>(repeats.size()) + 1; }
    std::string id() const { return run.id(); }
    bool operator==(const FoldedRun&) const = default;
};

namespace Steps {
// Headline runs that repeat the one before exactly fold into it.
std::vector<FoldedRun> repeatsFolded(const std::vector<StepRun>& runs);
// "×3".
std::string timesWords(int64_t n);
}  // namespace Steps

}  // namespace velto::kit
