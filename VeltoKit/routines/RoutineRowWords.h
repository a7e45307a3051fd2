#pragma once
// The words and marks of one row of the routines screens, and the clock functions their times use
// (the only words here that follow the locale).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/uversion.h>

#include "VeltoKit/routines/RoutineEntry.h"
#include "VeltoKit/routines/RoutineSlot.h"

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

namespace velto::kit {

// "Every day at " becomes "Daily ", "Every weekday at " "Weekdays ", "Weekends at " "Weekends ".
std::string shortWhen(std::string_view words);
std::string rowWhen(const RoutineEntry& entry);
std::string rowWords(const RoutineEntry& entry);
std::string rowLine(const RoutineEntry& entry, bool showsComputer);
std::string cadenceWords(const RoutineEntry& entry);
std::string daysWords(const RoutineEntry& entry);
std::string oftenWords(const RoutineEntry& entry);
std::string whenSymbol(const RoutineEntry& entry);
std::string whatSymbol(const RoutineEntry& entry);
std::optional<std::string> hermesPausedWhy(const RoutineEntry& entry);
bool needsLook(const RoutineEntry& entry);
std::string repeatingWords(const RoutineEntry& entry, const std::optional<RoutineToday>& today, platform::Date now,
                           const icu::Calendar& calendar);
std::optional<std::string> repeatingDetail(const RoutineEntry& entry, const std::optional<RoutineToday>& today,
                                           platform::Date now, const icu::Calendar& calendar);
std::string repeatingNext(const RoutineEntry& entry);
std::string barWords(const std::optional<RoutineToday>& today);
std::optional<std::vector<HourMark>> hourMarks(const RoutineEntry& entry, const std::optional<RoutineToday>& today,
                                               platform::Date now, const icu::Calendar& calendar);
// Today's slot in words and colour; none for another day or a switched-off slot.
std::optional<std::pair<std::string, StatusWord>> dayWords(const RoutineSlot& slot, platform::Date picked,
                                                           platform::Date now, const icu::Calendar& calendar);

// The short time in the current locale and zone: "9:30 AM".
std::string timeWords(platform::Date at);
// Hour and two-digit minute without the AM/PM mark, in the current zone: "9:05" for 09:05 and 21:05.
std::string clockWords(platform::Date at, const icu::Locale& locale);
// The AM/PM symbol of the moment, none where the locale keeps a 24-hour clock.
std::optional<std::string> halfWords(platform::Date at, const icu::Locale& locale, const icu::Calendar& calendar);
// The locale's preferred hour ("j") has an AM/PM field.
bool uses12Hours(const icu::Locale& locale);

}  // namespace velto::kit
