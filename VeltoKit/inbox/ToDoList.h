#pragma once
// The to-do screen's four lists, and the due-date words shown beside a to-do.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/inbox/TaskItem.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

namespace velto::kit {

struct ToDoList {
    static constexpr std::int64_t doneDays = 30;

    std::vector<TaskItem> today;
    std::vector<TaskItem> upcoming;
    std::vector<TaskItem> someday;
    std::vector<TaskItem> done;

    // Held to-dos stay in their day section whatever their state; done ones only from the last 30 days.
    static ToDoList make(const std::vector<TaskItem>& tasks, std::string_view today, const std::set<std::string>& holding,
                         platform::Date now);
    std::int64_t open() const;
    std::map<std::string, std::int64_t> counts() const;
    // Today's list, then the upcoming ones due within `days` of `from`; today's alone when `from` doesn't read.
    std::vector<TaskItem> dueSoon(std::int64_t days, std::string_view from, const icu::Calendar& calendar) const;

    bool operator==(const ToDoList&) const = default;
};

namespace ToDoDue {
// "Today", "Tomorrow", "Yesterday", a weekday within six days, else month and day (and year when another
// year), in `locale`; the due text itself when either text doesn't read.
std::string words(std::string_view due, std::string_view today, const icu::Calendar& calendar,
                  const icu::Locale& locale);
bool isLate(const std::optional<std::string>& due, std::string_view today);
// Who made it ("You" for the user), with the project it was noticed in.
std::string source(const TaskItem& task);
// The known bot that made it.
std::optional<BotID> bot(const TaskItem& task);
}  // namespace ToDoDue

}  // namespace velto::kit
