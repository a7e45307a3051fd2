#pragma once
// When a routine starts, with its wire form, and its trigger in one line of plain words.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

class RoutineEvent {
public:
    enum class Case { taskAdded, runFailed, computerOnline, planItemAdded, planItemAssigned, planItemState, unknown };

    // Never fails: any other text is kept as unknown.
    static RoutineEvent fromRaw(std::string_view raw);
    Case kind() const { return case_; }
    std::string rawValue() const;
    // "A task is added"; an unknown event's own text.
    std::string name() const;
    // Whether a project narrows it: all but a computer coming online.
    bool byProject() const { return case_ != Case::computerOnline; }
    static const std::vector<RoutineEvent>& allCases();
    // "When a task is added in app", "When mini comes back online".
    std::string words(const std::optional<std::string>& project, const std::optional<std::string>& machine) const;

    bool operator==(const RoutineEvent&) const = default;

private:
    Case case_ = Case::unknown;
    std::string unknown_;
};

struct RoutineTrigger;

// How the routine editor shows a trigger; monthly and one-time routines are cron triggers of two shapes.
class RoutineCadence {
public:
    enum class Case { days, hours, monthly, once, custom };
    constexpr RoutineCadence(Case c) : case_(c) {}
    static std::optional<RoutineCadence> fromRaw(std::string_view raw);
    static const std::vector<RoutineCadence>& allCases();
    Case kind() const { return case_; }
    std::string rawValue() const;
    std::string id() const { return rawValue(); }
    std::string title() const;
    bool operator==(const RoutineCadence&) const = default;

private:
    Case case_;
};

// Morning (5-11), afternoon (12-18) and night (the rest).
class TimeOfDay {
public:
    enum class Case { morning = 0, afternoon = 1, night = 2 };
    constexpr TimeOfDay(Case c) : case_(c) {}
    static TimeOfDay ofHour(int64_t hour);
    static std::optional<TimeOfDay> fromRaw(int64_t raw);
    static const std::vector<TimeOfDay>& allCases();
    Case kind() const { return case_; }
    int rawValue() const { return static_cast<int>(case_); }
    std::string title() const;
    auto operator<=>(const TimeOfDay&) const = default;

private:
    Case case_;
};

// The three kinds of start a routine editor offers.
class RoutineStart {
public:
    enum class Case { schedule, event, webhook };
    constexpr RoutineStart(Case c) : case_(c) {}
    static std::optional<RoutineStart> fromRaw(std::string_view raw);
    static const std::vector<RoutineStart>& allCases();
    Case kind() const { return case_; }
    std::string rawValue() const;
    std::string id() const { return rawValue(); }
    std::string words() const;
    // The trigger itself when it belongs to this start, else this start's default.
    RoutineTrigger trigger(const RoutineTrigger& from) const;
    bool operator==(const RoutineStart&) const = default;

private:
    Case case_;
};

struct RoutineTrigger {
    struct Days {
        std::vector<int64_t> days;
        std::string at;
        bool operator==(const Days&) const = default;
    };
    struct Hours {
        int64_t every = 1;
        int64_t minute = 0;
        bool operator==(const Hours&) const = default;
    };
    struct Cron {
        std::string expression;
        bool operator==(const Cron&) const = default;
    };
    struct Webhook {
        bool operator==(const Webhook&) const = default;
    };
    struct Event {
        RoutineEvent event;
        std::optional<std::string> project;
        std::optional<std::string> machine;
        bool operator==(const Event&) const = default;
    };
    struct Unknown {
        std::string kind;
        bool operator==(const Unknown&) const = default;
    };
    using ProjectNamer = std::function<std::string(const std::string&)>;

    std::variant<Days, Hours, Cron, Webhook, Event, Unknown> value{Unknown{}};

    static inline const std::vector<int64_t> everyDay{0, 1, 2, 3, 4, 5, 6};
    static inline const std::vector<int64_t> weekdays{1, 2, 3, 4, 5};
    static inline const std::vector<int64_t> weekends{0, 6};
    // The steps offered for `every`.
    static inline const std::vector<int64_t> hourSteps{1, 2, 3, 4, 6, 8, 12};

    // Days, hours and cron start at clock times; a webhook, an event or an unknown kind doesn't.
    bool isClock() const {
        return std::holds_alternative<Days>(value) || std::holds_alternative<Hours>(value) ||
               std::holds_alternative<Cron>(value);
    }

    static RoutineTrigger read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;

    // The last day a monthly routine can name, so that it runs every month.
    static constexpr int64_t lastMonthDay = 28;
    struct MonthlyDay {
        int64_t day = 1;
        std::string at;
        bool operator==(const MonthlyDay&) const = default;
    };
    struct OnceDate {
        int64_t month = 1;
        int64_t day = 1;
        std::string at;
        bool operator==(const OnceDate&) const = default;
    };
    // "m h d * *", the day held within 1 to 28.
    static RoutineTrigger monthly(int64_t day, std::string_view at);
    // "m h d M *" of the date's month and day in the calendar.
    static RoutineTrigger once(platform::Date on, std::string_view at, const icu::Calendar& calendar);
    std::optional<MonthlyDay> monthlyDay() const;
    std::optional<OnceDate> onceDate() const;
    RoutineCadence cadence() const;
    // The clock text a change of cadence carries over.
    std::string setTime() const;
    RoutineTrigger switched(RoutineCadence to, platform::Date now, const icu::Calendar& calendar) const;
    // The next day a one-time routine runs: this year's date unless it has passed, else next year's.
    std::optional<platform::Date> onceDay(platform::Date now, const icu::Calendar& calendar) const;
    // The clock text on now's day (a skipped time gives the next, a repeated one the first).
    static platform::Date pickerDate(std::string_view at, platform::Date now, const icu::Calendar& calendar);
    static std::string clockText(platform::Date date, const icu::Calendar& calendar);
    // Hour and minute of a clock text: missing numbers 9 and 0, held within the clock.
    static std::pair<int64_t, int64_t> readClock(std::string_view text);

    // The trigger's one line, calendar forms of custom times included: "Monthly on the 3rd at 9:30 AM".
    std::string plainWords(const ProjectNamer& projectName) const;
    std::string words(const ProjectNamer& projectName) const;

    RoutineStart start() const;
    // The full name of day n modulo 7: 7 is "Sunday", -1 "Saturday".
    static std::string dayName(int64_t n);
    static std::string dayListWords(const std::vector<int64_t>& days);
    static std::optional<std::string> cronWords(std::string_view expression);
    static std::string intervalWords(int64_t minutes);
    static std::string shortProjectName(std::string_view project);
    // A cron expression's pieces, split at any white space (line breaks included), empty ones dropped;
    // past `most` pieces it stops at the next one, which is enough to tell an expression of too many.
    static std::vector<std::string> cronPieces(std::string_view expression,
                                               std::size_t most = std::numeric_limits<std::size_t>::max());

    bool operator==(const RoutineTrigger&) const = default;
};

}  // namespace velto::kit
