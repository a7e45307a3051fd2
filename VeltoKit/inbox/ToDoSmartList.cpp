/*
 * Ties each smart list to its raw text, title and day sections, and adds up counts over those
 * sections. The arrays here are indexed by the enum value, so their order must follow Value in the
 * header; a new case needs an entry in each of them and in allCases. Both forms of count go
 * through sections, so the number covers the same sections the list shows.
 */
#include "VeltoKit/inbox/ToDoSmartList.h"

#include <algorithm>
#include <limits>

#include "VeltoKit/inbox/ToDoList.h"

namespace velto::kit {

std::int64_t doneShown = 12;

// The match is exact, case included; other texts give nullopt.
std::optional<ToDoSmartList> ToDoSmartList::fromRaw(std::string_view text) {
    for (auto list : allCases())
        if (list.rawValue() == text) return list;
    return std::nullopt;
}

const std::vector<ToDoSmartList>& ToDoSmartList::allCases() {
    static const std::vector<ToDoSmartList> cases{today, scheduled, all, done};
    return cases;
}

std::string_view ToDoSmartList::rawValue() const {
    constexpr std::string_view raws[] = {"today", "scheduled", "all", "done"};
    return raws[value_];
}

std::string_view ToDoSmartList::title() const {
    constexpr std::string_view titles[] = {"Today", "Scheduled", "All", "Done"};
    return titles[value_];
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<TaskSection>& ToDoSmartList::sections() const {
    static const std::vector<TaskSection> shown[] = {
        {TaskSection::today},
        {TaskSection::today, TaskSection::upcoming},
        {TaskSection::today, TaskSection::upcoming, TaskSection::someday},
        {TaskSection::done},
    };
    return shown[value_];
}

std::optional<std::string> ToDoSmartList::dueForNew(std::string_view day) const {
    if (value_ == today || value_ == scheduled) return std::string(day);
    return std::nullopt;
}

std::int64_t ToDoSmartList::count(std::int64_t inToday, std::int64_t inUpcoming, std::int64_t inSomeday,
                                  std::int64_t inDone) const {
    // Three 64-bit counts can't overflow 128 bits, so the sum is exact until the clamp: the
    // largest 64-bit value plus 1 comes back as that largest value.
    __int128 sum = 0;
    for (TaskSection s : sections()) {
        switch (s.value()) {
        case TaskSection::today: sum += inToday; break;
        case TaskSection::upcoming: sum += inUpcoming; break;
        case TaskSection::someday: sum += inSomeday; break;
        case TaskSection::done: sum += inDone; break;
        case TaskSection::dropped: break;
        }
    }
    constexpr auto low = std::numeric_limits<std::int64_t>::min(), high = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp<__int128>(sum, low, high));
}

std::int64_t ToDoSmartList::count(const ToDoList& lists) const {
    auto size = [](const std::vector<TaskItem>& v) { return static_cast<std::int64_t>(v.size()); };
    return count(size(lists.today), size(lists.upcoming), size(lists.someday), size(lists.done));
}

}  // namespace velto::kit
