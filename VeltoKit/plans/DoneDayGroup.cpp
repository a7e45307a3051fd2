/*
 * Sorts finished steps newest first, gives each a day title counted back from `now` in the
 * calendar, and starts a new group when the title changes. The sort has to come first, since a
 * step is compared only with the last group.
 */
#include "VeltoKit/plans/DoneDayGroup.h"

#include <algorithm>
#include <optional>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/SkeletonDate.h"

namespace velto::kit {

std::vector<DoneDayGroup> DoneStep::byDay(const std::vector<DoneStep>& steps, platform::Date now,
                                          const icu::Calendar& calendar) {
    // Formatters cost far more to build than to use, and most lists need neither: built on first use.
    const icu::Locale locale = platform::calendarLocale(calendar);
    std::optional<platform::SkeletonFormat> weekday, shortDate;
    auto formatted = [&](std::optional<platform::SkeletonFormat>& format, const char* skeleton, platform::Date when) {
        if (!format) format.emplace(skeleton, calendar, locale);
        return (*format)(when);
    };
    std::vector<const DoneStep*> order;
    order.reserve(steps.size());
    for (const auto& s : steps) order.push_back(&s);
    // Latest first; steps without a time count as the distant past.
    std::stable_sort(order.begin(), order.end(), [](const DoneStep* a, const DoneStep* b) {
        // A timed step goes before one without a time. Equal times, or two missing ones, put
        // neither first, so the stable sort keeps their incoming order.
        return a->doneAt && (!b->doneAt || *a->doneAt > *b->doneAt);
    });

    std::vector<DoneDayGroup> groups;
    for (const DoneStep* s : order) {
        std::string title;
        if (!s->doneAt) {
            title = "Earlier";
        } else {
            const auto days = platform::wholeDays(calendar, *s->doneAt, now);
            // No day count, or a time later than now, also lands in "Today".
            if (!days || *days < 1)
                title = "Today";
            else if (*days == 1)
                title = "Yesterday";
            else if (*days <= 6)
                title = formatted(weekday, "EEEE", *s->doneAt);
            else
                title = formatted(shortDate, "MMMd", *s->doneAt);
        }
        if (groups.empty() || groups.back().title != title) groups.push_back(DoneDayGroup{std::move(title), {}});
        groups.back().steps.push_back(*s);
    }
    return groups;
}

}  // namespace velto::kit
