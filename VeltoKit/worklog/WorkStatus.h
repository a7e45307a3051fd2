#pragma once
// What a running turn is doing (its plan step, changed files and current activity) in a line and a
// sentence, and the small wording of the log: working time, a run of steps, a question, a file's diff.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/worklog/WorkLog.h"

namespace velto::kit {

struct WorkActivity {
    std::string id;
    std::string icon;
    std::string words;
    bool operator==(const WorkActivity&) const = default;
};

struct WorkStatus {
    struct Step {
        int64_t number = 0;
        int64_t total = 0;
        std::string title;
        bool operator==(const Step&) const = default;
    };

    std::optional<Step> step;
    int64_t filesChanged = 0;
    WorkActivity now;

    // "Working 1m 15s · Step 2 of 5 · 3 files changed".
    std::string line(double seconds) const;
    // "Working for 1m 15s, step 2 of 5: Write tests, 3 files changed, Writing".
    std::string spoken(double seconds) const;

    bool operator==(const WorkStatus&) const = default;
};

struct DiffLine {
    enum class Change { removed, added };
    Change change = Change::added;
    std::string text;
    bool operator==(const DiffLine&) const = default;
};

// "45s", "2m 5s", "1h 2m"; "0s" for a negative or unreadable time.
std::string workTime(double seconds);
// The distinct finished titles in order, commands counted: "Read a.txt, ran 2 commands, edited b.txt".
std::string toolSummary(const std::vector<ToolStep>& steps);
std::string askedLine(std::string_view title, const AskAnswer& answer);
// The lines between the common head and tail: the old ones removed, then the new ones added.
std::vector<DiffLine> diffLines(const std::optional<std::string>& old, std::string_view now);

}  // namespace velto::kit
