#pragma once
// The due day read out of a typed to-do ("Send the report by Friday"): the title without those words,
// and the day. English words only.

#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct ToDoWords {
    std::string title;
    std::optional<std::string> due;  // YYYY-MM-DD

    // `today` is a day text; all dates are worked out in `calendar` and its time zone.
    static ToDoWords read(std::string_view text, std::string_view today, const icu::Calendar& calendar);
    bool operator==(const ToDoWords&) const = default;
};

}  // namespace velto::kit
