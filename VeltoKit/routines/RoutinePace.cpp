/*
 * Sorts routines and Hermes jobs into repeating, kept running, set times or on demand, and works
 * out the instants at which those with set times run on one day. Cron text goes from parse through
 * read to field, and both the pace and the day's times start from the fields that come back, so
 * they agree on what is readable. Both forms of times ask for the pace first and give nothing
 * unless it is set times, so a change to the pace rules also changes which entries have times.
 * Clock times become instants under the caller's calendar, which also decides where the day
 * starts.
 */
#include "VeltoKit/routines/RoutinePace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <unicode/calendar.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutineTrigger.h"

namespace velto::kit {

using platform::Date;

namespace {

// Empty pieces are dropped, so "9::30" gives "9" and "30" and an empty text gives no pieces.
std::vector<std::string_view> cut(std::string_view text, char at) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The non-empty pieces between `at` as `cut` gives them, one at a time without a list: `f` says whether
// to go on, and the answer is whether every piece went on.
template <class F>
bool eachPiece(std::string_view text, char at, F&& f) {
    // The end of the text closes the last piece, and start then moves to size + 1, which ends the
    // loop. An empty text never calls f and still answers true, so callers have to check for
    // themselves that something was read.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start && !f(text.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// Digits with an optional "+"; a number past 64 bits doesn't read.
std::optional<std::int64_t> wholeNumber(std::string_view s) { return platform::readInteger(s, platform::IntegerSign::plusOnly); }

// A number is tried before the names and comes back without a range check, which is left to field.
// A name counts up from low, so with low 0 "Tue" is lowered to "tue", found at index 2 and read as
// 2.
std::optional<std::int64_t> bound(std::string_view s, const std::vector<std::string_view>& names, std::int64_t low) {
    if (auto n = wholeNumber(s)) return n;
    const std::string lower = platform::asciiLowercased(s);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == lower) return low + static_cast<std::int64_t>(i);
    return std::nullopt;
}

// The order carries the value: a name's index is its weekday number, with Sunday at 0.
constexpr std::string_view weekdayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

std::optional<std::set<std::int64_t>> starOrSet(std::string_view text, const std::vector<std::int64_t>& values, bool mod7) {
    if (text == "*") return std::nullopt;
    std::set<std::int64_t> out;
    for (auto v : values) out.insert(mod7 ? v % 7 : v);
    return out;
}

// Used for hours to minutes and for minutes to seconds. None means the product doesn't fit in 64
// bits.
std::optional<std::int64_t> timesSixty(std::int64_t n) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(n, std::int64_t{60}, &out)) return std::nullopt;
    return out;
}

// No minutes here means the count overflowed in timesSixty, a gap far too long to repeat, so it
// lands in set times. For example 120 minutes is repeating and 180 is set times. With hubHours a
// count of zero or less isn't turned into on demand and falls through to repeating.
RoutinePace intervalPace(std::optional<std::int64_t> minutes, bool hubHours) {
    if (!minutes) return RoutinePace::setTimes();
    if (hubHours ? false : *minutes <= 0) return RoutinePace::onDemand();
    if (*minutes <= RoutinePace::repeatingGap) return RoutinePace::repeating(*minutes);
    return RoutinePace::setTimes();
}

bool isOn(const Routine& r) { return r.enabled; }
bool isOn(const HermesCronJob& j) { return j.enabled; }

// The day's start and the clock times made into instants, each instant once.
struct Day {
    Date start;
    platform::DayFields fields;
};

// The weekday, day and month are read at the day's start, not at the moment asked about. None when
// the calendar can't give that start.
std::optional<Day> dayOf(const icu::Calendar& calendar, Date on) {
    auto start = platform::startOfDay(calendar, on);
    if (!start) return std::nullopt;
    return Day{*start, platform::dayFields(calendar, *start).value_or(platform::DayFields{})};
}

// Instants in the order made, each once.
class OnceEach {
public:
    // Compares the instant itself, so two clock times that a clock change brings together are kept
    // once, at the place of the first.
    void add(Date d) {
        if (seen_.insert(d.sinceReference).second) out_.push_back(d);
    }
    // Moves the list out while the seen instants stay behind, so an object is good for one take at
    // the end.
    std::vector<Date> take() { return std::move(out_); }

private:
    std::vector<Date> out_;
    std::unordered_set<double> seen_;
};

// An expression that doesn't read gives no times. Where the clock skips from 2:00 to 3:00, the
// entries 2:00, 2:30 and 3:00 all resolve to the same instant and leave one run.
std::vector<Date> cronTimes(std::string_view expr, const Day& day, const icu::Calendar& calendar) {
    OnceEach out;
    auto fields = CronFields::parse(expr);
    if (!fields) return {};
    for (auto [h, m] : fields->clockTimes(day.fields.day, day.fields.month, day.fields.weekday))
        if (auto d = platform::atClock(calendar, day.start, h, m)) out.add(*d);
    return out.take();
}

}  // namespace

std::optional<std::vector<std::int64_t>> CronFields::field(std::string_view text, std::int64_t low, std::int64_t high,
                                                           const std::vector<std::string_view>& names) {
    // The set merges overlapping pieces and sorts them: "10,5-10/5" gives 5 and 10.
    std::set<std::int64_t> values;
    // A piece like the one just read adds nothing again, so a long run of repeats costs a comparison each
    // (pieces are never empty, so the empty view stands for none yet).
    std::string_view before;
    // A field of many pieces is read without a list for each piece.
    const bool read = eachPiece(text, ',', [&](std::string_view piece) {
        if (piece == before) return true;
        before = piece;
        std::array<std::string_view, 2> parts;
        std::size_t count = 0;
        // Counts the parts around "/" and stops at the third, so "1/2/3" ends with a count of 3
        // and is refused below, as is a piece made only of slashes, with a count of 0.
        eachPiece(piece, '/', [&](std::string_view part) {
            if (count < parts.size()) parts[count] = part;
            return ++count <= parts.size();
        });
        std::int64_t step = 1;
        bool stepped = false;
        if (count == 2) {
            auto s = wholeNumber(parts[1]);
            // The loop below counts on a step of at least 1; with 0 it would never end.
            if (!s || *s <= 0) return false;
            step = *s;
            stepped = true;
        } else if (count != 1) {
            return false;
        }
        std::int64_t first = low, last = high;
        if (parts[0] != "*") {
            std::size_t bounds = 0;
            // The first bound sets both ends and a second one moves only the last, so "10-20"
            // reads as 10 to 20.
            const bool readable = eachPiece(parts[0], '-', [&](std::string_view b) {
                auto v = bound(b, names, low);
                if (!v) return false;
                if (bounds++ == 0) first = *v;
                last = *v;
                return true;
            });
            if (!readable || bounds == 0) return false;
            // A range can't wrap: "fri-mon" is 5 to 1 and makes the whole field unreadable. The
            // check also keeps the loop below within the field's few values.
            if (!(low <= first && first <= last && last <= high)) return false;
            // A single value with a step runs on to the top of the field: "5/15" in the minutes
            // gives 5, 20, 35 and 50. Without a step it stands for itself.
            if (bounds != 2) last = stepped ? high : first;
        }
        // Stops before stepping past the bound, so a huge step can't overflow.
        for (std::int64_t v = first;; v += step) {
            values.insert(v);
            if (last - v < step) break;
        }
        return true;
    });
    // An empty text passes eachPiece without a call, so the lack of values is what refuses it.
    if (!read || values.empty()) return std::nullopt;
    return std::vector<std::int64_t>(values.begin(), values.end());
}

std::optional<CronFields> CronFields::parse(std::string_view expression) {
    // A day's run times, the pace and the words ask for the same expression again and again, and a long
    // one costs its whole length each reading: the last reading on this thread is kept.
    struct Reading {
        std::string text;
        std::optional<CronFields> fields;
    };
    // An unreadable expression is kept too, as a reading without fields, so asking again doesn't
    // parse it again. Each thread has its own copy and needs no lock.
    thread_local std::optional<Reading> last;
    if (last && last->text == expression) return last->fields;
    last = Reading{std::string(expression), read(expression)};
    return last->fields;
}

// One unreadable field refuses the whole expression. Only the weekday field is given names, so
// months have to be numbers.
std::optional<CronFields> CronFields::read(std::string_view expression) {
    const auto pieces = RoutineTrigger::cronPieces(expression, 5);
    if (pieces.size() != 5) return std::nullopt;
    static const std::vector<std::string_view> names(std::begin(weekdayNames), std::end(weekdayNames));
    auto minutes = field(pieces[0], 0, 59);
    auto hours = field(pieces[1], 0, 23);
    auto days = field(pieces[2], 1, 31);
    auto months = field(pieces[3], 1, 12);
    // The upper bound is 7 so that a range can end on Sunday: "5-7" reads as 5, 6, 7 and starOrSet
    // turns it into 5, 6 and 0.
    auto weekdays = field(pieces[4], 0, 7, names);
    if (!minutes || !hours || !days || !months || !weekdays) return std::nullopt;
    return CronFields{*minutes, *hours, starOrSet(pieces[2], *days, false), starOrSet(pieces[3], *months, false),
                      starOrSet(pieces[4], *weekdays, true)};
}

std::vector<std::pair<std::int64_t, std::int64_t>> CronFields::clockTimes(std::int64_t day, std::int64_t month,
                                                                          std::int64_t weekday) const {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    // The month is tested on its own and has to match whatever the day fields say.
    if (months && !months->contains(month)) return out;
    bool counts = true;
    // With both listed either one is enough: "0 9 13 * 5" runs on the 13th and also on each
    // Friday. With neither listed counts stays true and the day runs.
    if (days && weekdays) counts = days->contains(day) || weekdays->contains(weekday);
    else if (days) counts = days->contains(day);
    else if (weekdays) counts = weekdays->contains(weekday);
    if (!counts) return out;
    for (auto h : hours)
        for (auto m : minutes) out.emplace_back(h, m);
    return out;
}

RoutinePace RoutinePace::ofCron(std::string_view expression) {
    auto fields = CronFields::parse(expression);
    if (!fields) return onDemand();
    std::vector<std::int64_t> clock;
    for (auto h : fields->hours)
        for (auto m : fields->minutes) clock.push_back(h * 60 + m);
    std::sort(clock.begin(), clock.end());
    // Twelve is the 1440 minutes of a day divided by repeatingGap. Twelve or more distinct times
    // around the clock always have two at most 120 minutes apart, so this number has to change
    // together with repeatingGap.
    if (clock.size() < 12) return setTimes();
    std::int64_t smallest = clock.front() + 1440 - clock.back();
    for (std::size_t i = 1; i < clock.size(); ++i) smallest = std::min(smallest, clock[i] - clock[i - 1]);
    return smallest <= repeatingGap ? repeating(smallest) : setTimes();
}

// A service is settled before its trigger is looked at. Triggers other than days, hours and cron
// have no clock to go by and count as on demand.
RoutinePace RoutinePace::of(const Routine& r) {
    if (r.service) return keepsRunning();
    if (std::holds_alternative<RoutineTrigger::Days>(r.trigger.value)) return setTimes();
    if (const auto* h = std::get_if<RoutineTrigger::Hours>(&r.trigger.value)) return intervalPace(timesSixty(h->every), true);
    if (const auto* c = std::get_if<RoutineTrigger::Cron>(&r.trigger.value)) return ofCron(c->expression);
    return onDemand();
}

RoutinePace RoutinePace::of(const HermesCronJob& j) {
    using Kind = HermesCronSchedule::Kind;
    switch (j.schedule.kind) {
    case Kind::once: return setTimes();
    case Kind::interval:
        // Has to come before intervalPace, which takes missing minutes for an overflow and would
        // answer set times.
        if (!j.schedule.minutes || *j.schedule.minutes <= 0) return onDemand();
        return intervalPace(j.schedule.minutes, false);
    case Kind::cron: return ofCron(j.schedule.expr.value_or(""));
    case Kind::unknown: break;
    }
    return onDemand();
}

bool checksFirst(const Routine& r) { return r.check && !r.check->empty() && !r.scriptOnly; }

// A script of nothing but whitespace counts as none here, while a routine's check only has to be
// non-empty.
bool checksFirst(const HermesCronJob& j) {
    return j.script && !platform::trimWhitespace(*j.script).empty() && !j.noAgent;
}

std::vector<Date> times(const Routine& r, Date on, const icu::Calendar& calendar, bool evenIfOff) {
    std::vector<Date> out;
    if ((!isOn(r) && !evenIfOff) || RoutinePace::of(r).kind() != RoutinePace::Kind::setTimes) return out;
    auto day = dayOf(calendar, on);
    if (!day) return out;
    if (const auto* c = std::get_if<RoutineTrigger::Cron>(&r.trigger.value)) return cronTimes(c->expression, *day, calendar);
    if (const auto* h = std::get_if<RoutineTrigger::Hours>(&r.trigger.value)) {
        // Hours reach this point when their gap is over 120 minutes or when the product
        // overflowed. A huge negative count is among the latter, and the floor of 1 keeps the loop
        // moving forward.
        const std::int64_t step = std::max<std::int64_t>(h->every, 1);
        OnceEach hours;
        // The count starts again at midnight: every 5 hours gives 0, 5, 10, 15 and 20, with 4
        // hours to the next day's first run. A step of 24 already leaves the day, so capping it
        // there changes no result and keeps the sum from overflowing.
        for (std::int64_t hour = 0; hour <= 23; hour += std::min<std::int64_t>(step, 24))
            if (auto d = platform::atClock(calendar, day->start, hour, h->minute)) hours.add(*d);
        return hours.take();
    }
    if (const auto* d = std::get_if<RoutineTrigger::Days>(&r.trigger.value)) {
        if (std::find(d->days.begin(), d->days.end(), day->fields.weekday) == d->days.end()) return out;
        std::vector<std::int64_t> numbers;
        for (auto piece : cut(d->at, ':'))
            if (auto n = wholeNumber(piece)) numbers.push_back(*n);
        // Pieces that aren't numbers were dropped above, so "09:30" gives 9 and 30, while
        // "09:30:00" gives three numbers and no run.
        if (numbers.size() != 2) return out;
        if (auto t = platform::atClock(calendar, day->start, numbers[0], numbers[1])) out.push_back(*t);
        return out;
    }
    return out;
}

std::vector<Date> times(const HermesCronJob& j, Date on, const icu::Calendar& calendar, bool evenIfOff) {
    std::vector<Date> out;
    if ((!isOn(j) && !evenIfOff) || RoutinePace::of(j).kind() != RoutinePace::Kind::setTimes) return out;
    auto day = dayOf(calendar, on);
    if (!day) return out;
    using Kind = HermesCronSchedule::Kind;
    switch (j.schedule.kind) {
    case Kind::cron: return cronTimes(j.schedule.expr.value_or(""), *day, calendar);
    case Kind::once: {
        if (!j.schedule.runAt) return out;
        // The days are compared by their starts, and the run keeps its exact instant.
        auto itsDay = platform::startOfDay(calendar, *j.schedule.runAt);
        if (itsDay && *itsDay == day->start) out.push_back(*j.schedule.runAt);
        return out;
    }
    case Kind::interval: {
        const auto minutes = j.schedule.minutes.value_or(0);
        // One known run fixes where the gaps fall, the next run before the last one. With neither
        // known the job gets no times.
        const auto anchor = j.nextRunAt ? j.nextRunAt : j.lastRunAt;
        auto gapSeconds = timesSixty(minutes);
        auto end = platform::daysAdded(calendar, day->start, 1);
        if (minutes < 1 || !anchor || !gapSeconds || !end) return out;
        const double gap = static_cast<double>(*gapSeconds);
        // Steps from the anchor to the first run at or after the day's start; k is negative when
        // the anchor lies later. With a gap of 180 minutes, an anchor at 10:00 and a start at
        // 0:00, -36000 / 10800 rounds up to -3, so the first run is at 1:00. The gaps are elapsed
        // seconds, so a clock change shifts the later clock times.
        const double k = std::ceil((day->start.sinceReference - anchor->sinceReference) / gap);
        Date t{anchor->sinceReference + k * gap};
        // Rounding in the division can leave the result a little before the day's start.
        if (t.sinceReference < day->start.sinceReference) t.sinceReference += gap;
        // A 24-hour day holds at most 12 runs with gaps over 120 minutes, so the limit of 24 only
        // bounds the loop.
        while (t.sinceReference < end->sinceReference && out.size() < 24) {
            if (t.sinceReference >= day->start.sinceReference) out.push_back(t);
            const double next = t.sinceReference + gap;
            // Far from the reference date a double can be too coarse for the gap to change it, and
            // the loop would then stand still.
            if (next == t.sinceReference) break;
            t.sinceReference = next;
        }
        return out;
    }
    case Kind::unknown: break;
    }
    return out;
}

}  // namespace velto::kit
