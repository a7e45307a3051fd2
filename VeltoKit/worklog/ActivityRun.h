#pragma once
// The hub's run history and the files its bots wrote, as far as the activity timeline reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/devices/RunLine.h"
#include "VeltoKit/worklog/BotFile.h"

namespace velto::kit {

enum class RunOutcome { working, done, failed, stopped };

// "Working", "Done", "Failed", "Stopped".
std::string_view word(RunOutcome outcome);

struct ActivityRun {
    std::string id;
    std::string chatID;
    std::string chatTitle;
    std::optional<std::string> project;
    BotID bot = BotID::claude();
    std::optional<std::string> machine;
    RunOutcome outcome = RunOutcome::working;
    std::optional<std::string> reason;
    std::optional<std::string> detail;
    platform::Date queuedAt;
    std::optional<platform::Date> startedAt;
    std::optional<platform::Date> endedAt;
    std::optional<LastRun> lastRun;

    // "status" waiting and running read as working; another word fails: "A run can't be paused.".
    // "queuedAt" must read as a time: "A run has to say when it was queued.".
    static ActivityRun read(const platform::json::Obj& o);

    // The end, else the queue time.
    platform::Date at() const { return endedAt.value_or(queuedAt); }
    // From the start (or the queue time) to the end (or now), never below zero.
    double duration(platform::Date now) const;
    // None for a run that ended without starting; else the short words of `duration`.
    std::optional<std::string> durationWords(platform::Date now) const;
    // Done: its last run's line. Failed: "Failed: " and the hub's detail, else words for its reason.
    std::optional<RunLine> note() const;
    // The project's display name; none without a project.
    std::optional<std::string> projectName() const;

    bool operator==(const ActivityRun&) const = default;
};

// The filter of the activity screens: one bot's, everything, or the failures.
class ActivityFilter {
public:
    enum class Case { bot, all, failed };
    static ActivityFilter bot(BotID id) { return ActivityFilter(Case::bot, std::move(id)); }
    static ActivityFilter all() { return ActivityFilter(Case::all, BotID::claude()); }
    static ActivityFilter failed() { return ActivityFilter(Case::failed, BotID::claude()); }

    Case kind() const { return case_; }
    // Only for `bot`.
    const BotID* botID() const { return case_ == Case::bot ? &bot_ : nullptr; }

    bool operator==(const ActivityFilter& o) const { return case_ == o.case_ && (case_ != Case::bot || bot_ == o.bot_); }

private:
    ActivityFilter(Case c, BotID b) : case_(c), bot_(std::move(b)) {}
    Case case_;
    BotID bot_;
};

// The runs the filter lets through, in order.
std::vector<ActivityRun> matching(const std::vector<ActivityRun>& runs, const ActivityFilter& filter);
// Latest `at` first; equal times keep their order.
std::vector<ActivityRun> newestFirst(const std::vector<ActivityRun>& runs);

// One choice of the history's filter, with the number it shows (none shows none).
struct ActivityBotOption {
    ActivityFilter filter;
    std::optional<int64_t> count;

    const ActivityFilter& id() const { return filter; }
    bool operator==(const ActivityBotOption&) const = default;

    // All, failed (with their count), then each of `bots` in order that has runs or is the picked one.
    static std::vector<ActivityBotOption> options(const std::vector<ActivityRun>& runs, const std::vector<BotID>& bots,
                                                  const ActivityFilter& picked);
};

}  // namespace velto::kit
