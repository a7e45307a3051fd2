#pragma once
// The scheduled jobs that Hermes keeps on each computer, one set per Hermes profile, as the hub gathers
// them into one list. Read leniently: only an id (a job), a machine (a computer) or a profile and a
// detail (a problem) are needed, and a row that lacks them is left out while the rest stays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

// When a job runs, as Hermes describes it.
struct HermesCronSchedule {
    enum class Kind { cron, interval, once, unknown };

    Kind kind = Kind::unknown;
    // In the user's words ("every 2h"); never parsed.
    std::string text;
    // The five-field expression of a cron schedule.
    std::optional<std::string> expr;
    // The gap of an interval schedule.
    std::optional<std::int64_t> minutes;
    // The one moment of a once schedule.
    std::optional<platform::Date> runAt;

    static HermesCronSchedule read(const platform::json::Obj& o);
    bool operator==(const HermesCronSchedule&) const = default;
};

std::optional<HermesCronSchedule::Kind> hermesScheduleKind(std::string_view raw);

// One scheduled job of one Hermes profile on one computer.
struct HermesCronJob {
    std::string jobID;
    std::string profile = "default";
    std::string machine;
    BotID bot = BotID::hermes();
    std::string name;
    HermesCronSchedule schedule;
    std::string prompt;
    std::optional<std::string> deliver;
    std::vector<std::string> skills;
    std::optional<std::string> script;
    bool noAgent = false;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<std::string> workdir;
    std::optional<bool> catchUp;
    bool enabled = false;
    std::string state;
    std::optional<std::string> pausedReason;
    std::optional<platform::Date> nextRunAt;
    std::optional<platform::Date> lastRunAt;
    std::optional<std::string> lastStatus;
    std::optional<std::string> lastError;
    std::int64_t failureStreak = 0;
    bool stale = false;

    // Machine, profile and job id joined by "/": the job's identity everywhere in the kit.
    std::string id() const { return machine + "/" + profile + "/" + jobID; }
    // "Hermes" for the profile "default", else the profile with its first character upper-cased.
    std::string botName() const { return botName(profile); }
    static std::string botName(std::string_view profile);
    // Why Hermes itself turned the job off; none when the user did or it is on.
    std::optional<std::string> pausedByHermes() const;

    static HermesCronJob read(const platform::json::Obj& o);
    bool operator==(const HermesCronJob&) const = default;
};

// Where a job's result goes: Hermes's own delivery text, with the three targets a form offers.
class HermesDelivery {
public:
    enum class Case { other, botChat, telegram, nothing };

    constexpr HermesDelivery(Case c = Case::nothing) : case_(c) {}
    static HermesDelivery other(std::string text);
    // None, "local" and the empty text are `nothing`; blanks around it go, line breaks stay.
    static HermesDelivery fromRaw(const std::optional<std::string>& raw);
    static const std::vector<HermesDelivery>& choices();

    Case kind() const { return case_; }
    std::string raw() const;
    std::string label() const;

    // Comma-separated targets in words: "Work's Bot Chat, a Telegram chat and where it was made".
    static std::optional<std::string> targetsWords(std::string_view text, std::string_view botName);
    static std::optional<std::string> targetWords(std::string_view target, std::string_view botName);

    bool operator==(const HermesDelivery&) const = default;

private:
    Case case_;
    std::string text_;
};

// How a change of a job ended; only `done` is success.
class HermesCronOutcome {
public:
    enum class Case { unknown, done, failed, unsure };

    // Exact: "done", "failed", "unknown" (unsure); any other text is kept.
    static HermesCronOutcome fromRaw(std::string_view raw);
    Case kind() const { return case_; }
    // The held text of an unknown outcome.
    const std::string& text() const { return text_; }
    bool done() const { return case_ == Case::done; }

    bool operator==(const HermesCronOutcome&) const = default;

private:
    Case case_ = Case::unknown;
    std::string text_;
};

// What the hub knows of Hermes on one computer.
struct HermesCronMachine {
    // A problem with one profile there.
    struct Problem {
        std::string profile;
        std::string detail;
        static Problem read(const platform::json::Obj& o);
        bool operator==(const Problem&) const = default;
    };

    std::string machine;
    std::optional<BotID> bot;
    // When its jobs were last read.
    std::optional<platform::Date> at;
    // A computer that doesn't say otherwise counts as read long ago.
    bool stale = true;
    std::vector<std::string> profiles;
    std::vector<Problem> problems;

    static HermesCronMachine read(const platform::json::Obj& o);
    bool operator==(const HermesCronMachine&) const = default;
};

// The reply of "hermes.cron.list".
struct HermesCronList {
    std::vector<HermesCronMachine> machines;
    std::vector<HermesCronJob> jobs;

    // Whether the list names any computer or any job.
    bool hermesIsHere() const { return !machines.empty() || !jobs.empty(); }

    // In the place of the listed job with the same id, else at the end.
    void put(const HermesCronJob& job);
    // Every job with that id.
    void drop(const std::string& id);
    // The Hermes profiles of a computer; "default" alone when it lists none or isn't known.
    std::vector<std::string> profiles(std::string_view machine) const;

    static HermesCronList read(const platform::json::Obj& o);
    bool operator==(const HermesCronList&) const = default;
};

// The reply of every action that changes a job.
struct HermesCronResult {
    HermesCronOutcome outcome = HermesCronOutcome::fromRaw("");
    // The hub's sentence about what happened.
    std::string detail;
    // The job as it now stands, when the hub sends it.
    std::optional<HermesCronJob> job;

    static HermesCronResult read(const platform::json::Obj& o);
    bool operator==(const HermesCronResult&) const = default;
};

}  // namespace velto::kit
