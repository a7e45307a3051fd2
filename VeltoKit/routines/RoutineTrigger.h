#pragma once
// When a routine starts, with its wire form, and its trigger in one line of plain words.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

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
    // A cron expression's pieces, split at any white space (line breaks included), empty ones dropped.
    static std::vector<std::string> cronPieces(std::string_view expression);

    bool operator==(const RoutineTrigger&) const = default;
};

}  // namespace velto::kit
