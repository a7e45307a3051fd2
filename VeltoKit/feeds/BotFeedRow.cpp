/*
 * Gives a feed row its identity and its time by visiting whichever of the three alternatives it
 * holds, and turns times into the day words that split the list. startsDay builds on both: it
 * takes the row's time through at(), titles it, and compares that heading with the one of the row
 * before. Nothing is stored between calls, so one pass over a list should use the same `now` and
 * calendar throughout.
 */
#include "VeltoKit/feeds/BotFeedRow.h"

#include <memory>

#include <unicode/calendar.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/SkeletonDate.h"

namespace velto::kit {

// The prefix keeps alternatives apart that share a key: a card and a result both keyed 7 become
// "card 7" and "result 7".
std::string BotFeedRow::id() const {
    struct Id {
        std::string operator()(const FeedEntry& e) const { return "card " + e.key; }
        std::string operator()(const BotFeedPaused& p) const { return "paused " + p.ask.requestId; }
        std::string operator()(const BotFeedResult& r) const { return "result " + r.id; }
    };
    return std::visit(Id{}, value);
}

std::optional<platform::Date> BotFeedRow::at() const {
    struct At {
        std::optional<platform::Date> operator()(const FeedEntry& e) const { return e.at; }
        std::optional<platform::Date> operator()(const BotFeedPaused& p) const { return p.ask.at; }
        std::optional<platform::Date> operator()(const BotFeedResult& r) const { return r.at; }
    };
    return std::visit(At{}, value);
}

namespace FeedDay {

namespace {

int yearOf(const icu::Calendar& calendar, platform::Date when) {
    UErrorCode status = U_ZERO_ERROR;
    // setTime changes the calendar, so a clone takes it and the caller's const calendar stays as
    // it was. ICU counts in milliseconds, hence the factor.
    std::unique_ptr<icu::Calendar> c(calendar.clone());
    c->setTime(when.unixSeconds() * 1000.0, status);
    return c->get(UCAL_EXTENDED_YEAR, status);
}

}  // namespace

std::string title(std::optional<platform::Date> when, platform::Date now, const icu::Calendar& calendar) {
    if (!when) return {};
    if (platform::sameCalendarDay(calendar, *when, now)) return "Today";
    if (auto yesterday = platform::dayBefore(calendar, now); yesterday && platform::sameCalendarDay(calendar, *when, *yesterday))
        return "Yesterday";
    const icu::Locale locale = platform::calendarLocale(calendar);
    // On January 2, 2025 a row of December 30, 2024 falls in another year, so it gets the form
    // with the year although it is three days old.
    if (yearOf(calendar, *when) == yearOf(calendar, now)) return platform::formatSkeleton("EEEEMMMd", *when, calendar, locale);
    return platform::formatSkeleton("yMMMd", *when, calendar, locale);
}

std::optional<std::string> clock(std::optional<platform::Date> when, const icu::Calendar& calendar) {
    if (!when) return std::nullopt;
    return platform::formatSkeleton("jmm", *when, calendar, platform::calendarLocale(calendar));
}

bool startsDay(const std::vector<BotFeedRow>& rows, std::size_t position, platform::Date now,
               const icu::Calendar& calendar) {
    if (position >= rows.size()) return false;
    const std::string heading = title(rows[position].at(), now, calendar);
    if (heading.empty()) return false;
    if (position == 0) return true;
    // Days are compared by their words, so rows must come sorted by time or a heading repeats. An
    // undated row before this one has the heading "", which differs from that of a dated row.
    return heading != title(rows[position - 1].at(), now, calendar);
}

}  // namespace FeedDay

}  // namespace velto::kit
