/*
 * Reads one worker of a plan from JSON and gives the names, logo ids and state words that go with
 * it. PlanWorker::read passes the app and state texts through outsideApp and WorkerState::fromRaw,
 * and rawValue turns a state back into text.
 */
#include "VeltoKit/projects/plans/PlanWorker.h"

namespace velto::kit {

using platform::json::Obj;

std::string_view name(OutsideApp a) {
    switch (a) {
    case OutsideApp::claudeCode: return "Claude Code";
    case OutsideApp::codex: return "Codex";
    case OutsideApp::cursor: return "Cursor";
    case OutsideApp::other: return "Another app";
    }
    // Reached only by a value outside the named cases, since each of those returns above.
    return "Another app";
}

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
    // Unfamiliar text is kept, so "paused" becomes unknown and rawValue still gives back "paused".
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

}  // namespace velto::kit
