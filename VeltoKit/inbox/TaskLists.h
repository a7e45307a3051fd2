#pragma once
// The arrangements screens make of to-dos: day sections and smart lists, a week of day buckets, a board
// of three columns, groups by shown state, and the finders. Day texts compare as text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/inbox/TaskItem.h"

namespace velto::kit {

class TaskSection {
public:
    enum Value { today, upcoming, someday, done, dropped };
    constexpr TaskSection(Value v) : value_(v) {}
    static std::optional<TaskSection> fromRaw(std::string_view text);
    static const std::vector<TaskSection>& allCases();
    std::string_view rawValue() const;
    std::string_view title() const;
    constexpr Value value() const { return value_; }
    bool operator==(const TaskSection&) const = default;

private:
    Value value_;
};

// By `state`: dropped, done, else someday without a due day, today when due today or before, else upcoming.
TaskSection section(const TaskItem& task, std::string_view today);

struct TaskBucket {
    std::string title;
    std::vector<TaskItem> tasks;
    bool operator==(const TaskBucket&) const = default;
};
using TaskColumn = TaskBucket;

struct TaskGroup {
    TaskShown shown;
    std::vector<TaskItem> tasks;
    std::string title() const { return shown.word(); }
    bool operator==(const TaskGroup&) const = default;
};

namespace TaskLists {
// Nine buckets: "Today", the six days after it by weekday, "Further out", "No day".
std::vector<TaskBucket> weekBuckets(const std::vector<TaskItem>& tasks, std::string_view today);
// "Yours", "With a bot" (reviews first), "Done".
std::vector<TaskColumn> boardColumns(const std::vector<TaskItem>& tasks);
// Four groups: todo (unknown too), working, review, done; dropped in none.
std::vector<TaskGroup> columns(const std::vector<TaskItem>& tasks);
std::vector<TaskGroup> grouped(const std::vector<TaskItem>& tasks, bool includingDropped);
// Title, note or project name holding the trimmed words, ignoring case and accents.
std::vector<TaskItem> matching(const std::vector<TaskItem>& tasks, std::string_view words, const char* locale = nullptr);
std::vector<TaskItem> inProject(const std::vector<TaskItem>& tasks, std::string_view project,
                                const std::optional<std::string>& part);
std::vector<TaskItem> forStep(const std::vector<TaskItem>& tasks, std::string_view planItem);
std::optional<TaskItem> taskFor(const std::vector<TaskItem>& tasks, std::string_view chat);
}  // namespace TaskLists

}  // namespace velto::kit
