// Cadences of the routine editor, the two calendar shapes of cron triggers, switching between them,
// picker dates, times of day and a routine's one-sentence summary.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <set>

#include <unicode/calendar.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutinePace.h"

namespace velto::kit {

using platform::Date;

namespace {

// The cron shape the editor can show as a calendar choice: plain numbers for minute, hour and day,
// a month or "*", and "*" for the weekday. Without a month it repeats monthly, with one it stands
// for a single date: "30 8 15 * *" is the 15th of each month at 08:30, "30 8 15 6 *" is 15 June.
struct CalendarForm {
    int64_t minute = 0, hour = 0, day = 1;
    std::optional<int64_t> month;
};

std::optional<int64_t> signedNumber(std::string_view s) { return platform::readInteger(s); }

std::optional<CalendarForm> readCalendarForm(std::string_view expression) {
    const auto f = RoutineTrigger::cronPieces(expression, 5);
    // A weekday rules the shape out: "0 9 1 * 1" stays a custom expression.
    if (f.size() != 5 || f[4] != "*") return std::nullopt;
    auto minute = signedNumber(f[0]), hour = signedNumber(f[1]), day = signedNumber(f[2]);
    if (!minute || !hour || !day || *minute < 0 || *minute > 59 || *hour < 0 || *hour > 23 || *day < 1 || *day > 31)
        return std::nullopt;
    CalendarForm out{*minute, *hour, *day, std::nullopt};
    if (f[3] == "*") return out;
    auto month = signedNumber(f[3]);
    if (!month || *month < 1 || *month > 12) return std::nullopt;
    out.month = month;
    return out;
}

std::optional<CalendarForm> calendarForm(const RoutineTrigger& t) {
    const auto* c = std::get_if<RoutineTrigger::Cron>(&t.value);
    if (!c) return std::nullopt;
    // The cadence, each switch and the time and day words ask again of the same expression, and a long
    // one costs its whole length each reading: the last long reading on this thread is kept. A short
    // one is read again, so the cadence of a switch's result doesn't push out the long one it came from.
    struct Reading {
        std::string text;
        // None is remembered as well, so a long expression that doesn't fit the shape isn't parsed
        // again either.
        std::optional<CalendarForm> form;
    };
    // One per thread, so it needs no lock.
    thread_local std::optional<Reading> last;
    if (c->expression.size() <= 64) return readCalendarForm(c->expression);
    if (last && last->text == c->expression) return last->form;
    last = Reading{c->expression, readCalendarForm(c->expression)};
    return last->form;
}

// Two digits each on a 24-hour clock, which readClock reads back: 9 and 5 give "09:05".
std::string hhmm(int64_t hour, int64_t minute) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(hour), static_cast<int>(minute));
    return buf;
}

// "m h" then the rest, numbers in plain decimal.
std::string customOf(const RoutineTrigger& t) {
    if (const auto* c = std::get_if<RoutineTrigger::Cron>(&t.value)) {
        // A calendar form can't be passed on as it is, because cadence() would read it as monthly
        // or once again. Only its time is kept and the days become Monday to Friday: "30 8 15 * *"
        // turns into "30 8 * * 1-5". Any other expression is custom already and stays unchanged.
        auto form = calendarForm(t);
        if (!form) return c->expression;
        return std::to_string(form->minute) + " " + std::to_string(form->hour) + " * * 1-5";
    }
    if (const auto* h = std::get_if<RoutineTrigger::Hours>(&t.value))
        return std::to_string(h->minute) + " " + (h->every == 1 ? std::string("*") : "*/" + std::to_string(h->every)) + " * * *";
    if (const auto* d = std::get_if<RoutineTrigger::Days>(&t.value)) {
        auto [hour, minute] = RoutineTrigger::readClock(d->at);
        // The set serves only to spot all seven days in whatever order they come. No days at all
        // also means every day. Otherwise days 5 and 1 at "07:30" give "30 7 * * 1,5".
        std::set<int64_t> days(d->days.begin(), d->days.end());
        std::string list;
        if (d->days.empty() || days == std::set<int64_t>{0, 1, 2, 3, 4, 5, 6}) {
            list = "*";
        } else {
            std::vector<int64_t> sorted(d->days.begin(), d->days.end());
            std::stable_sort(sorted.begin(), sorted.end());
            for (auto day : sorted) list += (list.empty() ? "" : ",") + std::to_string(day);
        }
        return std::to_string(minute) + " " + std::to_string(hour) + " * * " + list;
    }
    // Reached by a trigger that is neither cron, hours nor days; nine o'clock matches the default
    // of readClock.
    return "0 9 * * *";
}

// Tests only the start of the word, so "Mondays" or "Mon," passes too.
bool startsWithDay(std::string_view word) {
    for (std::string_view day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sun", "Mon",
                                 "Tue", "Wed", "Thu", "Fri", "Sat"})
        if (word.starts_with(day)) return true;
    return false;
}

}  // namespace

std::optional<RoutineCadence> RoutineCadence::fromRaw(std::string_view raw) {
    for (auto c : allCases())
        if (c.rawValue() == raw) return c;
    return std::nullopt;
}

const std::vector<RoutineCadence>& RoutineCadence::allCases() {
    static const std::vector<RoutineCadence> all{Case::days, Case::hours, Case::monthly, Case::once, Case::custom};
    return all;
}

std::string RoutineCadence::rawValue() const {
    // Indexed by the case's number, so the order has to follow the enum; the titles below depend
    // on it in the same way.
    constexpr std::string_view raws[] = {"days", "hours", "monthly", "once", "custom"};
    return std::string(raws[static_cast<int>(case_)]);
}

std::string RoutineCadence::title() const {
    constexpr std::string_view titles[] = {"On days", "Every few hours", "Monthly", "One time", "Custom times"};
    return std::string(titles[static_cast<int>(case_)]);
}

TimeOfDay TimeOfDay::ofHour(int64_t hour) {
    if (hour >= 5 && hour <= 11) return Case::morning;
    if (hour >= 12 && hour <= 18) return Case::afternoon;
    // Night runs over midnight, from 19 to 4, and also takes in hours outside 0 to 23.
    return Case::night;
}

std::optional<TimeOfDay> TimeOfDay::fromRaw(int64_t raw) {
    // Checked before the cast, which would otherwise make a value that is none of the three cases.
    if (raw < 0 || raw > 2) return std::nullopt;
    return TimeOfDay(static_cast<Case>(raw));
}

const std::vector<TimeOfDay>& TimeOfDay::allCases() {
    static const std::vector<TimeOfDay> all{Case::morning, Case::afternoon, Case::night};
    return all;
}

std::string TimeOfDay::title() const {
    return case_ == Case::morning ? "Morning" : case_ == Case::afternoon ? "Afternoon" : "Night";
}

// Never fails. It takes the first two numbers between colons, fills in 9 for a missing hour and 0
// for a missing minute, then clamps both: "7" is 7:00, "" is 9:00 and "25:70" is 23:59. A piece
// that isn't a number is passed over, so the next one takes its place.
std::pair<int64_t, int64_t> RoutineTrigger::readClock(std::string_view text) {
    std::vector<int64_t> numbers;
    std::size_t start = 0;
    while (start <= text.size() && numbers.size() < 2) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start)
            if (auto n = signedNumber(text.substr(start, end - start))) numbers.push_back(*n);
        start = end + 1;
    }
    const int64_t hour = numbers.size() > 0 ? numbers[0] : 9;
    const int64_t minute = numbers.size() > 1 ? numbers[1] : 0;
    return {std::clamp<int64_t>(hour, 0, 23), std::clamp<int64_t>(minute, 0, 59)};
}

RoutineTrigger RoutineTrigger::monthly(int64_t day, std::string_view at) {
    auto [hour, minute] = readClock(at);
    // Clamped, not refused: day 0 becomes 1.
    day = std::clamp<int64_t>(day, 1, lastMonthDay);
    return {Cron{std::to_string(minute) + " " + std::to_string(hour) + " " + std::to_string(day) + " * *"}};
}

RoutineTrigger RoutineTrigger::once(Date on, std::string_view at, const icu::Calendar& calendar) {
    auto [hour, minute] = readClock(at);
    // Cron has no field for a year, so only day and month are written; onceDay works out the year
    // when it is asked for.
    const auto fields = platform::dayFields(calendar, on).value_or(platform::DayFields{});
    return {Cron{std::to_string(minute) + " " + std::to_string(hour) + " " + std::to_string(fields.day) + " " +
                 std::to_string(fields.month) + " *"}};
}

std::optional<RoutineTrigger::MonthlyDay> RoutineTrigger::monthlyDay() const {
    auto form = calendarForm(*this);
    // The month alone tells the two calendar shapes apart, so a trigger never has both a
    // monthlyDay and a onceDate.
    if (!form || form->month) return std::nullopt;
    return MonthlyDay{form->day, hhmm(form->hour, form->minute)};
}

std::optional<RoutineTrigger::OnceDate> RoutineTrigger::onceDate() const {
    auto form = calendarForm(*this);
    if (!form || !form->month) return std::nullopt;
    return OnceDate{*form->month, form->day, hhmm(form->hour, form->minute)};
}

RoutineCadence RoutineTrigger::cadence() const {
    if (std::holds_alternative<Hours>(value)) return RoutineCadence::Case::hours;
    if (std::holds_alternative<Cron>(value)) {
        auto form = calendarForm(*this);
        if (!form) return RoutineCadence::Case::custom;
        return form->month ? RoutineCadence::Case::once : RoutineCadence::Case::monthly;
    }
    // Also the answer for a trigger of unknown kind.
    return RoutineCadence::Case::days;
}

// The time that a switch of cadence carries over. A days trigger gives its text as stored, while
// hours and custom expressions have no single time and give "09:00".
std::string RoutineTrigger::setTime() const {
    if (auto form = calendarForm(*this)) return hhmm(form->hour, form->minute);
    if (const auto* d = std::get_if<Days>(&value)) return d->at;
    return "09:00";
}

RoutineTrigger RoutineTrigger::switched(RoutineCadence to, Date now, const icu::Calendar& calendar) const {
    // Without this, choosing the current cadence again would reset it: monthly on the 15th would
    // jump to the 1st.
    if (to == cadence()) return *this;
    const std::string at = setTime();
    switch (to.kind()) {
    case RoutineCadence::Case::days: return {Days{everyDay, at}};
    case RoutineCadence::Case::hours: return {Hours{6, 0}};
    case RoutineCadence::Case::monthly: return monthly(1, at);
    case RoutineCadence::Case::once: {
        // Starts from tomorrow, so the carried time still lies ahead even when today's has passed.
        std::optional<Date> tomorrow;
        if (auto today = platform::startOfDay(calendar, now)) tomorrow = platform::daysAdded(calendar, *today, 1);
        return once(tomorrow.value_or(now), at, calendar);
    }
    case RoutineCadence::Case::custom: break;
    }
    return {Cron{customOf(*this)}};
}

// Finds the year the expression lacks by trying this year, then the next, and taking the first
// date not before today. On 10 March, "0 9 5 3 *" gives 5 March of next year. Whole days are
// compared, so "0 9 10 3 *" gives today even after nine.
std::optional<Date> RoutineTrigger::onceDay(Date now, const icu::Calendar& calendar) const {
    auto form = calendarForm(*this);
    if (!form || !form->month) return std::nullopt;
    auto today = platform::startOfDay(calendar, now);
    if (!today) return std::nullopt;
    // A clone, since setting the time would change the caller's calendar.
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds, Date in seconds.
    cal->setTime(now.unixSeconds() * 1000.0, status);
    const int32_t year = cal->get(UCAL_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    for (int32_t y : {year, year + 1}) {
        // A status of its own for each year, because ICU calls do nothing once their status holds
        // a failure.
        UErrorCode s = U_ZERO_ERROR;
        // Drops the clock fields left over from `now`; set() fills only year, month and day.
        cal->clear();
        // ICU numbers months from 0, cron from 1.
        cal->set(y, static_cast<int32_t>(*form->month - 1), static_cast<int32_t>(form->day));
        const UDate ms = cal->getTime(s);
        if (U_FAILURE(s)) continue;
        auto start = platform::startOfDay(calendar, Date::fromUnix(ms / 1000.0));
        if (start && *start >= *today) return start;
    }
    return std::nullopt;
}

Date RoutineTrigger::pickerDate(std::string_view at, Date now, const icu::Calendar& calendar) {
    // A time picker needs a full date, so the clock time is put on the day of `now`; clockText
    // takes it out again.
    auto [hour, minute] = readClock(at);
    return platform::atClock(calendar, now, hour, minute).value_or(now);
}

std::string RoutineTrigger::clockText(Date date, const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    int hour = 9, minute = 0;
    if (cal) {
        UErrorCode status = U_ZERO_ERROR;
        cal->setTime(date.unixSeconds() * 1000.0, status);
        const int h = cal->get(UCAL_HOUR_OF_DAY, status), m = cal->get(UCAL_MINUTE, status);
        // Both are taken together or not at all, so a failure leaves 09:00 and never half a time.
        if (U_SUCCESS(status)) hour = h, minute = m;
    }
    return hhmm(hour, minute);
}

std::string Routine::summaryWords(const std::string& botName, const RoutineTrigger::ProjectNamer& projectName) const {
    std::string words = trigger.plainWords(nullptr);
    const auto begin = words.find_first_not_of(' ');
    // With no further space the length is huge, and substr stops at the end of the text.
    const std::string first = begin == std::string::npos ? "" : words.substr(begin, words.find(' ', begin) - begin);
    // These openers lose their capital because the words land mid-sentence. Only the first word is
    // touched, so names later on keep theirs.
    if (first == "Every" || first == "Weekends" || first == "Monthly" || first == "When" || first == "On" || first == "At") {
        for (std::size_t i = begin; i < begin + first.size(); ++i)
            words[i] = platform::asciiLower(words[i]);
    } else if (startsWithDay(first)) {
        // Day names keep their capital and need a preposition: "Mondays at 9" becomes "on Mondays
        // at 9".
        words = "on " + words;
    }
    std::string place;
    if (!machine.empty()) place = "on " + machine;
    if (project) place += (place.empty() ? "" : ", ") + std::string("in ") + (projectName ? projectName(*project) : *project);
    // Needs both the flag and a script; with the flag alone the bot's sentence below is used.
    if (scriptOnly && check) return "Runs a script " + words + (place.empty() ? "" : " " + place) + ". No bot is woken.";
    return botName + " does this " + words + (place.empty() ? "" : ", " + place) + ".";
}

}  // namespace velto::kit
