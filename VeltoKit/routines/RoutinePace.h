#pragma once
// How often a routine or a Hermes job runs, the reading of five-field cron expressions, and the run
// times of one day under a calendar, across clock changes.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct Routine;
struct HermesCronJob;

struct CronFields {
    std::vector<std::int64_t> minutes;  // ascending, 0-59
    std::vector<std::int64_t> hours;    // ascending, 0-23
    // None where the field is a lone "*".
    std::optional<std::set<std::int64_t>> days;
    std::optional<std::set<std::int64_t>> months;
    std::optional<std::set<std::int64_t>> weekdays;  // 0 Sunday to 6; 7 reads as 0

    // None unless there are five readable fields.
    static std::optional<CronFields> parse(std::string_view expression);
    // One field's values within the bounds, ascending; `names` stand for low, low + 1, ... in lower case.
    static std::optional<std::vector<std::int64_t>> field(std::string_view text, std::int64_t low, std::int64_t high,
                                                          const std::vector<std::string_view>& names = {});
    // (hour, minute) of a day, hours outer; a day of the month or a weekday listed makes the day count
    // when both are given.
    std::vector<std::pair<std::int64_t, std::int64_t>> clockTimes(std::int64_t day, std::int64_t month,
                                                                   std::int64_t weekday) const;
    bool operator==(const CronFields&) const = default;

private:
    static std::optional<CronFields> read(std::string_view expression);
};

class RoutinePace {
public:
    enum class Kind { repeating, keepsRunning, setTimes, onDemand };
    // The largest gap, in minutes, between runs that still counts as repeating.
    static constexpr std::int64_t repeatingGap = 120;

    static RoutinePace repeating(std::int64_t minutes) { return RoutinePace(Kind::repeating, minutes); }
    static RoutinePace keepsRunning() { return RoutinePace(Kind::keepsRunning, 0); }
    static RoutinePace setTimes() { return RoutinePace(Kind::setTimes, 0); }
    static RoutinePace onDemand() { return RoutinePace(Kind::onDemand, 0); }

    Kind kind() const { return kind_; }
    std::int64_t minutes() const { return minutes_; }  // of repeating
    bool isRepeating() const { return kind_ == Kind::repeating || kind_ == Kind::keepsRunning; }
    bool operator==(const RoutinePace&) const = default;

    // Of an expression: repeating when at least 12 clock minutes lie at most 120 apart (midnight
    // included), else set times; on demand when it doesn't read.
    static RoutinePace ofCron(std::string_view expression);
    static RoutinePace of(const Routine& routine);
    static RoutinePace of(const HermesCronJob& job);

private:
    RoutinePace(Kind kind, std::int64_t minutes) : kind_(kind), minutes_(minutes) {}
    Kind kind_;
    std::int64_t minutes_;
};

// A script runs before any bot is woken.
bool checksFirst(const Routine& routine);
bool checksFirst(const HermesCronJob& job);

// The run times of the day that holds `on`, in the calendar's zone, for entries that run at set times
// and are on (or `evenIfOff`). Skipped clock times run at the next existing time, repeated ones at the
// first; a time that resolves to an instant already given is given once.
std::vector<platform::Date> times(const Routine& routine, platform::Date on, const icu::Calendar& calendar,
                                  bool evenIfOff = false);
std::vector<platform::Date> times(const HermesCronJob& job, platform::Date on, const icu::Calendar& calendar,
                                  bool evenIfOff = false);

}  // namespace velto::kit
