#pragma once
// The smart lists a to-do screen offers (Today, Scheduled, All, Done): the day sections each shows, and
// what a to-do added from it gets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/inbox/TaskLists.h"

namespace velto::kit {

struct ToDoList;

class ToDoSmartList {
public:
    enum Value { today, scheduled, all, done };
    constexpr ToDoSmartList(Value v) : value_(v) {}
    static std::optional<ToDoSmartList> fromRaw(std::string_view text);
    static const std::vector<ToDoSmartList>& allCases();
    std::string_view rawValue() const;
    std::string_view title() const;
    constexpr Value value() const { return value_; }

    // The day sections the list shows, in order.
    const std::vector<TaskSection>& sections() const;
    bool takesNew() const { return value_ != done; }
    bool showsProjects() const { return value_ == all; }
    // The due day of a to-do added from the list: today's for Today and Scheduled, none otherwise.
    std::optional<std::string> dueForNew(std::string_view today) const;

    // The sum of the given counts of the list's sections, clamped to 64 bits.
    std::int64_t count(std::int64_t today, std::int64_t upcoming, std::int64_t someday, std::int64_t done) const;
    std::int64_t count(const ToDoList& lists) const;

    bool operator==(const ToDoSmartList&) const = default;

private:
    Value value_;
};

// How many done to-dos screens show; main loop only.
extern std::int64_t doneShown;

}  // namespace velto::kit
