/*
 * Reads which outside app works on a plan item and puts into words when it was last heard from.
 * The app is reduced to four cases, while the worker's state keeps an unknown word as text. The
 * state comes from the hub and isn't worked out from seenAt, so the two are shown independently of
 * each other.
 */
#include "VeltoKit/plans/PlanWorker.h"

#include "Platform/foundation/TimeAgo.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::Obj;

std::string_view name(OutsideApp a) {
    switch (a) {
    case OutsideApp::claudeCode: return "Claude Code";
    case OutsideApp::codex: return "Codex";
    case OutsideApp::cursor: return "Cursor";
    case OutsideApp::other: return "Another app";
    }
    return "Another app";
}

// These aren't the wire words: Claude Code is "claude" here but "claude-code" in rawValue, so one
// can't stand in for the other.
std::string_view logo(OutsideApp a) {
    switch (a) {
    case OutsideApp::claudeCode: return "claude";
    case OutsideApp::codex: return "codex";
    case OutsideApp::cursor: return "cursor";
    case OutsideApp::other: return "other";
    }
    return "other";
}

WorkerState WorkerState::fromRaw(std::string_view text) {
    if (text == "live") return WorkerState(Case::live, {});
    if (text == "stale") return WorkerState(Case::stale, {});
    // A missing state arrives here as empty text and becomes unknown, neither live nor stale.
    return WorkerState(Case::unknown, std::string(text));
}

std::string WorkerState::rawValue() const {
    switch (case_) {
    case Case::live: return "live";
    case Case::stale: return "stale";
    case Case::unknown: return text_;
    }
    return text_;
}

PlanWorker PlanWorker::read(const Obj& o) {
    PlanWorker w;
    w.name = o.required<std::string>("name");
    w.app = outsideApp(o.lenient<std::string>("app"));
    w.seenAt = o.lenientTime("seenAt");
    w.state = WorkerState::fromRaw(o.lenient<std::string>("state", ""));
    w.claimedAt = o.lenientTime("claimedAt");
    w.takenFrom = o.lenient<std::string>("takenFrom");
    return w;
}

std::string PlanWorker::lastSeen(platform::Date now) const {
    // Answered here because seen() has its own words for no date, which would read "Last seen not
    // heard from yet".
    if (!seenAt) return "Not heard from yet";
    return "Last seen " + WorkerWords::seen(seenAt, now);
}

namespace WorkerWords {

std::string seen(const std::optional<platform::Date>& at, platform::Date now) {
    using platform::AgoUnit;
    if (!at) return "not heard from yet";
    // Halves round away from zero at each step: 59 min 30 s is an hour, 47 h 30 min two days.
    const platform::Ago ago = platform::countAgo(
        (now - *at).count(), {platform::AgoRounding::nearestByStep, AgoUnit::minute, AgoUnit::day, 48});
    // 29 seconds round to 0 minutes and are just now; 30 seconds are already 1 minute. A date
    // ahead of now is caught first, or its count would be worded as time gone by.
    if (ago.ahead || ago.count == 0) return "just now";
    const std::string count = std::to_string(ago.count);
    if (ago.unit == AgoUnit::minute) return count + (ago.count == 1 ? " minute ago" : " minutes ago");
    if (ago.unit == AgoUnit::hour) return count + (ago.count == 1 ? " hour ago" : " hours ago");
    // No singular is needed: hours run up to 47, so the first count in days is 2.
    return count + " days ago";
}

}  // namespace WorkerWords

}  // namespace velto::kit
