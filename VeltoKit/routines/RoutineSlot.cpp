/*
 * Turns the expected run times of a day into slots, each with a result, and today's hourly counts
 * into a bar of marks. A slot's result comes from today's run record where a routine has one, else
 * from the entry's last run, else from how recently the slot was due. A record is read as today's
 * after its start has been checked against now's day in the given calendar. Words and status are
 * then derived from the result alone, apart from the countdown of a later slot. Nothing is kept
 * between calls, so a result holds for the `now` it was made with.
 */
#include "VeltoKit/routines/RoutineSlot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include <unicode/calendar.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/foundation/NumberText.h"
#include "VeltoKit/routines/RoutinePace.h"

namespace velto::kit {

using platform::Date;

namespace {

// Seconds by which a run's time may miss the slot's and still match it; also how long a due slot
// without a run counts as working.
constexpr double matchWindow = 120;
// Seconds after a slot within which the entry's last run is still taken as that slot's.
constexpr double lastRunWindow = 3600;

// Held within 64 bits, so counts the hub sends can't overflow the sum.
std::int64_t add(std::int64_t a, std::int64_t b) {
    // Overflow needs two numbers of the same sign, so the sign of b alone tells which limit was
    // passed.
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT64_MAX : INT64_MIN;
    return out;
}

std::int64_t sum(const std::vector<std::int64_t>& counts) {
    std::int64_t out = 0;
    for (auto c : counts) out = add(out, c);
    return out;
}

// False when either start of day can't be found, so a calendar failure doesn't pass as a match.
bool sameDay(const icu::Calendar& calendar, Date a, Date b) {
    auto x = platform::startOfDay(calendar, a), y = platform::startOfDay(calendar, b);
    return x && y && *x == *y;
}

// Hours past the end of a short list count as 0. The hour must not be negative.
std::int64_t at(const std::vector<std::int64_t>& counts, int hour) {
    return hour < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(hour)] : 0;
}

// Works on a clone because setTime changes the calendar. ICU takes milliseconds, hence the factor
// 1000; a failure gives hour 0.
int hourOf(const icu::Calendar& calendar, Date when) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(when.unixSeconds() * 1000.0, status);
    const int hour = cal->get(UCAL_HOUR_OF_DAY, status);
    return U_SUCCESS(status) ? hour : 0;
}

}  // namespace

// A record without a start belongs to no day. A start that isn't the day's exact first moment
// still passes within hour 0 of the same day: 00:00:05 does, 02:00 does not.
bool isToday(const RoutineToday& today, Date now, const icu::Calendar& calendar) {
    if (!today.from) return false;
    auto start = platform::startOfDay(calendar, now);
    // Where midnight is skipped the day starts at 1:00; a record from that start is today's too.
    return start && (*today.from == *start || (sameDay(calendar, *today.from, now) && hourOf(calendar, *today.from) == 0));
}

std::optional<std::vector<HourMark>> marks(const RoutineToday& today, Date now, const icu::Calendar& calendar) {
    if (!isToday(today, now, calendar)) return std::nullopt;
    // At 14:20 hours 0 to 14 are judged by their counts and 15 to 23 are later.
    const int current = hourOf(calendar, now);
    std::vector<HourMark> out;
    for (int h = 0; h < 24; ++h) {
        // The order is the ranking: an hour with 1 failed and 5 ran shows as failed, and a run
        // outranks quiet ones.
        if (h > current) out.push_back(HourMark::later);
        else if (at(today.failed, h) > 0) out.push_back(HourMark::failed);
        else if (at(today.ran, h) > 0) out.push_back(HourMark::ran);
        else if (at(today.quiet, h) > 0) out.push_back(HourMark::quiet);
        else out.push_back(HourMark::none);
    }
    return out;
}

std::int64_t ranCount(const RoutineToday& t) { return sum(t.ran); }
std::int64_t quietCount(const RoutineToday& t) { return sum(t.quiet); }
std::int64_t failedCount(const RoutineToday& t) { return sum(t.failed); }

// Picks the overload for whichever record type the entry holds.
std::vector<Date> times(const RoutineEntry& entry, Date on, const icu::Calendar& calendar, bool evenIfOff) {
    return std::visit([&](const auto& record) { return kit::times(record, on, calendar, evenIfOff); }, entry.item);
}

RoutineSlot::Result RoutineSlot::Result::ofRun(const RoutineRun& run) {
    using C = RoutineOutcome::Case;
    switch (run.outcome.kind()) {
    case C::skipped: return {Skipped{run.detail.empty() ? "Skipped" : run.detail}};
    case C::checking:
    case C::asking:
    case C::waiting:
    case C::running: return {Plain::running};
    case C::done: {
        const auto start = run.startedAt ? run.startedAt : run.at;
        // A missing start or end, or an end before the start, leaves Done without a duration. A
        // start at 100 and an end at 145 give 45 seconds.
        if (run.endedAt && start && run.endedAt->sinceReference - start->sinceReference >= 0)
            return {Done{run.endedAt->sinceReference - start->sinceReference}};
        return {Done{}};
    }
    case C::failed: return {Failed{run.detail.empty() ? "Failed" : run.detail}};
    case C::stopped: return {Skipped{"Stopped"}};
    case C::unknown: break;
    }
    return {Plain::notSeen};
}

// A routine's slot of today with today's record is settled by that record alone; the last run is
// consulted for the other slots.
RoutineSlot::Result RoutineSlot::Result::of(const RoutineEntry& entry, Date slot,
                                            const std::map<std::string, RoutineToday>& today, Date now,
                                            const icu::Calendar& calendar) {
    if (slot > now) return {Plain::later};
    const bool justDue = now.sinceReference - slot.sinceReference < matchWindow;
    if (const auto* routine = std::get_if<Routine>(&entry.item)) {
        auto it = today.find(routine->id);
        if (it != today.end() && isToday(it->second, now, calendar) && sameDay(calendar, slot, now)) {
            const auto& runs = it->second.runs;
            // Goes from the back, so of two runs near the slot the later one in the list wins. The
            // due time comes before `at`: a run due at 09:00 whose `at` is 09:05 still matches the
            // 09:00 slot.
            for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
                const auto own = run->dueAt ? run->dueAt : run->at;
                if (own && std::abs(own->sinceReference - slot.sinceReference) < matchWindow) return ofRun(*run);
            }
            if (justDue) return {Plain::running};
            if (!runs.empty()) return {Plain::noRun};
            const auto& t = it->second;
            // With no runs listed the counts decide: zero means it didn't run, more means runs
            // took place that can't be tied to this slot.
            const std::int64_t all = add(add(ranCount(t), failedCount(t)), quietCount(t));
            return {all <= 0 ? Plain::noRun : Plain::notSeen};
        }
    }
    if (entry.lastRunAt && entry.lastRun) {
        const double since = entry.lastRunAt->sinceReference - slot.sinceReference;
        // A 09:00 slot takes a last run from 08:58:00 up to, but not including, 10:00:00.
        if (since >= -matchWindow && since < lastRunWindow) {
            switch (entry.lastRun->status) {
            case StatusWord::online: return {Done{}};
            case StatusWord::working: return {Plain::running};
            case StatusWord::failed: return {Failed{entry.lastRun->words}};
            default: return {Skipped{entry.lastRun->words}};
            }
        }
    }
    return {justDue ? Plain::running : Plain::notSeen};
}

std::string RoutineSlot::Result::duration(double seconds, bool minutes) {
    if (minutes) {
        // Rounds up, so 61 seconds give "2m" and 5400 give "1h 30m". The cap keeps the cast to 64
        // bits in range.
        double m = std::max(1.0, std::ceil(seconds / 60));
        if (!std::isfinite(m) || m > 1e15) m = 1e15;
        const auto whole = static_cast<std::int64_t>(m);
        if (whole < 60) return std::to_string(whole) + "m";
        return std::to_string(whole / 60) + "h " + std::to_string(whole % 60) + "m";
    }
    double r = std::round(seconds);
    // Written as a negation so that NaN becomes 0 along with negative values.
    if (!(r > 0)) r = 0;
    if (r > 1e15) r = 1e15;
    const auto s = static_cast<std::int64_t>(r);
    if (s < 60) return std::to_string(s) + "s";
    // 180 gives "3m" and 192 "3m 12s"; from an hour on the seconds are dropped.
    if (s < 3600) return s % 60 == 0 ? std::to_string(s / 60) + "m" : std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
    return std::to_string(s / 3600) + "h " + std::to_string(s % 3600 / 60) + "m";
}

std::string RoutineSlot::Result::words(Date at, Date now) const {
    if (const auto* d = std::get_if<Done>(&value)) return d->took ? "took " + duration(*d->took, false) : "Done";
    // A reason that already starts with "Failed" stands alone, so the word isn't said twice.
    if (const auto* f = std::get_if<Failed>(&value)) return f->why.starts_with("Failed") ? f->why : "Failed \u00b7 " + f->why;
    if (const auto* s = std::get_if<Skipped>(&value)) return s->why;
    switch (std::get<Plain>(value)) {
    case Plain::running: return "Working";
    case Plain::later: return "in " + duration(at.sinceReference - now.sinceReference, true);
    case Plain::notSeen: return "Not checked";
    case Plain::noRun: return "Didn't run";
    case Plain::off: break;
    }
    return "Off";
}

StatusWord RoutineSlot::Result::status() const {
    if (std::holds_alternative<Done>(value)) return StatusWord::online;
    if (std::holds_alternative<Failed>(value)) return StatusWord::failed;
    if (std::holds_alternative<Skipped>(value)) return StatusWord::gone;
    switch (std::get<Plain>(value)) {
    case Plain::running: return StatusWord::working;
    case Plain::later: return StatusWord::resting;
    case Plain::notSeen:
    case Plain::noRun: return StatusWord::unknown;
    case Plain::off: break;
    }
    return StatusWord::off;
}

std::string RoutineSlot::id() const { return entry.id + "@" + secondsText(at); }

TimeOfDay RoutineSlot::timeOfDay() const {
    // Uses the default calendar, not the one the slots were made with; night stands in when none
    // can be made.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> device(icu::Calendar::createInstance(status));
    if (!device || U_FAILURE(status)) return TimeOfDay::Case::night;
    return TimeOfDay::ofHour(hourOf(*device, at));
}

std::vector<RoutineSlot> RoutineSlot::on(Date day, const std::vector<RoutineEntry>& entries,
                                         const std::map<std::string, RoutineToday>& today, Date now,
                                         const icu::Calendar& calendar, bool evenIfOff) {
    std::vector<RoutineSlot> out;
    // A switched-off entry is marked off without being matched to runs.
    for (const auto& entry : entries)
        for (Date t : times(entry, day, calendar, evenIfOff))
            out.push_back(RoutineSlot{entry, t, entry.isOn ? Result::of(entry, t, today, now, calendar) : Result{Result::Plain::off}});
    const platform::LocalizedOrder order;
    std::stable_sort(out.begin(), out.end(), [&](const RoutineSlot& a, const RoutineSlot& b) {
        if (a.at != b.at) return a.at < b.at;
        return order.compare(a.entry.name, b.entry.name) < 0;
    });
    return out;
}

}  // namespace velto::kit
