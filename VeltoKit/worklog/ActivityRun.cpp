/*
 * Reads one run of the hub's history from JSON and works out how long it took. Reading folds the
 * hub's status words into four outcomes and fails when something a run can't do without is
 * missing. The duration words build on the duration, which measures a run without an end up to the
 * time the caller passes in.
 */
#include "VeltoKit/worklog/ActivityRun.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/MessageStatus.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::DecodeFailure;
using platform::json::Obj;

namespace {

// A time the record can't do without, read by the lenient rule; `words` when it gives none.
platform::Date neededTime(const Obj& o, std::string_view key, const char* words) {
    if (auto t = o.lenientTime(key)) return *t;
    // The failure names the full place of the key: "queuedAt" inside an object at "run" gives
    // "run.queuedAt", and at the top the key stands alone.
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
    // Kept in a variable because it is used twice: for the outcome, and for a failure that quotes
    // the word it holds.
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
    // A run may lack these two times, so having none isn't a failure here. Without an end,
    // duration counts up to now.
    r.startedAt = o.lenientTime("startedAt");
    r.endedAt = o.lenientTime("endedAt");
    r.lastRun = o.lenientWith<LastRun>("lastRun", [](const Obj& v) { return LastRun::read(v); });
    return r;
}

double ActivityRun::duration(platform::Date now) const {
    // Queued at second 100, started at 160 and asked at 200, a run still open gives 40; without
    // the start it gives 100. An end that lies before the start gives 0.
    const platform::Date from = startedAt.value_or(queuedAt);
    return std::max(0.0, (endedAt.value_or(now) - from).count());
}

std::optional<std::string> ActivityRun::durationWords(platform::Date now) const {
    // For such a run duration would give the time spent in the queue, which isn't work.
    if (!startedAt && endedAt) return std::nullopt;
    return shortWorkTime(duration(now));
}

}  // namespace velto::kit
