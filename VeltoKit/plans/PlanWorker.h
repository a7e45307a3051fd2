#pragma once
// A coding app outside the hub's own bots (Claude Code, Codex, Cursor or another) working on a plan item.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class OutsideApp { claudeCode, codex, cursor, other };

inline constexpr std::array<OutsideApp, 4> allOutsideApps{OutsideApp::claudeCode, OutsideApp::codex, OutsideApp::cursor,
                                                           OutsideApp::other};

constexpr std::string_view rawValue(OutsideApp a) {
    switch (a) {
    case OutsideApp::claudeCode: return "claude-code";
    case OutsideApp::codex: return "codex";
    case OutsideApp::cursor: return "cursor";
    case OutsideApp::other: return "other";
    }
    return "other";
}

// Exact match of the four words, else none.
constexpr std::optional<OutsideApp> outsideAppFromRaw(std::string_view text) {
    for (auto a : allOutsideApps)
        if (rawValue(a) == text) return a;
    return std::nullopt;
}

// Never fails: none or an unknown text is another app.
inline OutsideApp outsideApp(const std::optional<std::string>& id) {
    return id ? outsideAppFromRaw(*id).value_or(OutsideApp::other) : OutsideApp::other;
}

// The name shown: "Claude Code", "Codex", "Cursor", "Another app".
std::string_view name(OutsideApp a);
// The image asset's name.
std::string_view logo(OutsideApp a);

// How fresh the hub's news of a worker is: "live", "stale", or any other text kept as it came.
class WorkerState {
public:
    enum class Case { live, stale, unknown };
    static WorkerState fromRaw(std::string_view text);
    Case kind() const { return case_; }
    std::string rawValue() const;
    bool operator==(const WorkerState&) const = default;

private:
    WorkerState(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;  // only for unknown
};

struct PlanWorker {
    std::string name;
    OutsideApp app = OutsideApp::other;
    std::optional<platform::Date> seenAt;
    WorkerState state = WorkerState::fromRaw("");
    std::optional<platform::Date> claimedAt;
    std::optional<std::string> takenFrom;

    // "Not heard from yet", or "Last seen " and how long ago.
    std::string lastSeen(platform::Date now) const;

    // Only `name` is required.
    static PlanWorker read(const platform::json::Obj& o);
    bool operator==(const PlanWorker&) const = default;
};

// When a worker was last heard from.
namespace WorkerWords {
// "not heard from yet", "just now", "5 minutes ago", "1 hour ago", "2 days ago"; a date after `now` is
// just now.
std::string seen(const std::optional<platform::Date>& at, platform::Date now);
}  // namespace WorkerWords

}  // namespace velto::kit
