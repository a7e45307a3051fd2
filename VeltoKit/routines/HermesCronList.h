#pragma once
// The scheduled jobs that Hermes keeps on each computer, one set per Hermes profile, as the hub gathers
// them into one list. Read leniently: only an id (a job), a machine (a computer) or a profile and a
// detail (a problem) are needed, and a row that lacks them is left out while the rest stays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Date.h"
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

// Where a job's result goes, in words.
struct HermesDelivery {
    // Comma-separated targets in words: "Work's Bot Chat, a Telegram chat and where it was made".
    static std::optional<std::string> targetsWords(std::string_view text, std::string_view botName);
    static std::optional<std::string> targetWords(std::string_view target, std::string_view botName);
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

    static HermesCronList read(const platform::json::Obj& o);
    bool operator==(const HermesCronList&) const = default;
};

}  // namespace velto::kit
