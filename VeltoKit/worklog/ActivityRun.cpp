#include "VeltoKit/worklog/ActivityRun.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/MessageStatus.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::DecodeFailure;
using platform::json::Obj;

namespace {

// A time the record can't do without, read by the lenient rule; `words` when it gives none.
platform::Date neededTime(const Obj& o, std::string_view key, const char* words) {
    if (auto t = o.lenientTime(key)) return *t;
    const std::string path = o.path().empty() ? std::string(key) : o.path() + "." + std::string(key);
    throw DecodeFailure(DecodeError{DecodeError::Kind::corrupted, path, words});
}

std::optional<std::string> text(const Obj& o, std::string_view key) { return o.lenient<std::string>(key); }

}  // namespace

std::string_view word(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::working: return "Working";
        case RunOutcome::done: return "Done";
        case RunOutcome::failed: return "Failed";
        case RunOutcome::stopped: return "Stopped";
    }
    return "Working";
}

ActivityRun ActivityRun::read(const Obj& o) {
    ActivityRun r;
    r.id = o.required<std::string>("id");
    r.chatID = o.required<std::string>("chatId");
    r.chatTitle = o.lenient<std::string>("chatTitle", "");
    r.project = text(o, "project");
    r.bot = o.required<BotID>("bot");
    r.machine = text(o, "machine");
    const auto status = o.need("status");
    switch (MessageStatus::read(status).kind()) {
        case MessageStatus::Case::waiting:
        case MessageStatus::Case::running: r.outcome = RunOutcome::working; break;
        case MessageStatus::Case::done: r.outcome = RunOutcome::done; break;
        case MessageStatus::Case::failed: r.outcome = RunOutcome::failed; break;
        case MessageStatus::Case::stopped: r.outcome = RunOutcome::stopped; break;
        case MessageStatus::Case::unknown:
            status.fail(DecodeError::Kind::corrupted, "A run can't be " + std::string(status.stringView()) + ".");
    }
    r.reason = text(o, "reason");
    r.detail = text(o, "detail");
    r.queuedAt = neededTime(o, "queuedAt", "A run has to say when it was queued.");
    r.startedAt = o.lenientTime("startedAt");
    r.endedAt = o.lenientTime("endedAt");
    r.lastRun = o.lenientWith<LastRun>("lastRun", [](const Obj& v) { return LastRun::read(v); });
    return r;
}

double ActivityRun::duration(platform::Date now) const {
    const platform::Date from = startedAt.value_or(queuedAt);
    return std::max(0.0, (endedAt.value_or(now) - from).count());
}

std::optional<std::string> ActivityRun::durationWords(platform::Date now) const {
    if (!startedAt && endedAt) return std::nullopt;
    return shortWorkTime(duration(now));
}

std::optional<RunLine> ActivityRun::note() const {
    switch (outcome) {
        case RunOutcome::done: return lastRun ? line(*lastRun) : std::nullopt;
        case RunOutcome::failed: {
            if (detail && !detail->empty()) return RunLine{"Failed: " + tidyNote(*detail), true};
            static const std::pair<std::string_view, std::string_view> reasons[] = {
                {"start-timeout", "it didn't start in time"},
                {"silent", "it went quiet for too long"},
                {"lost-session", "it lost its place in the chat"},
                {"crashed", "it crashed"},
                {"helper-restarted", "Velto on this computer restarted"},
                {"helper-too-old", "Velto on this computer needs updating"},
                {"never-started", "it never started"},
            };
            std::string_view words = "it stopped before finishing";
            for (const auto& [code, said] : reasons)
                if (reason && *reason == code) words = said;
            return RunLine{"Failed: " + std::string(words), true};
        }
        case RunOutcome::working:
        case RunOutcome::stopped: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ActivityRun::projectName() const {
    if (!project) return std::nullopt;
    return kit::projectName(*project);
}

std::vector<ActivityRun> matching(const std::vector<ActivityRun>& runs, const ActivityFilter& filter) {
    std::vector<ActivityRun> out;
    for (const auto& r : runs) {
        const bool keep = filter.kind() == ActivityFilter::Case::all ||
                          (filter.kind() == ActivityFilter::Case::failed && r.outcome == RunOutcome::failed) ||
                          (filter.botID() && r.bot == *filter.botID());
        if (keep) out.push_back(r);
    }
    return out;
}

std::vector<ActivityRun> newestFirst(const std::vector<ActivityRun>& runs) {
    std::vector<ActivityRun> out = runs;
    std::stable_sort(out.begin(), out.end(), [](const ActivityRun& a, const ActivityRun& b) { return a.at() > b.at(); });
    return out;
}

std::vector<ActivityBotOption> ActivityBotOption::options(const std::vector<ActivityRun>& runs,
                                                          const std::vector<BotID>& bots, const ActivityFilter& picked) {
    int64_t failed = 0;
    for (const auto& r : runs)
        if (r.outcome == RunOutcome::failed) ++failed;
    std::vector<ActivityBotOption> out{{ActivityFilter::all(), std::nullopt}, {ActivityFilter::failed(), failed}};
    for (const BotID& bot : bots) {
        const auto count = std::count_if(runs.begin(), runs.end(), [&](const ActivityRun& r) { return r.bot == bot; });
        if (count > 0 || (picked.botID() && *picked.botID() == bot))
            out.push_back({ActivityFilter::bot(bot), static_cast<int64_t>(count)});
    }
    return out;
}

}  // namespace velto::kit
