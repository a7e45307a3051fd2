/*
 * Carries step kinds, attempt verdicts and whole attempts between memory and JSON. Each enum has
 * one table of names that serves both directions, because a value is the index of its name. The
 * Decode specialisations read a string through the same lookups and fail with the offending text
 * when the name isn't in the table.
 */
#include "VeltoKit/worklog/StepRecords.h"

#include <array>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {
namespace {

// The order must follow StepKind, since the index is cast to the enum and back: index 3 is "run"
// and StepKind::run. A new enumerator needs its name at the same place.
constexpr std::array<std::string_view, 12> kindNames = {"think", "read",  "edit",      "run",   "search", "web",
                                                        "skill", "connector", "velto", "helper", "ask",    "tool"};
// Tied to AttemptVerdict by position in the same way; index 4 is "untried", while words() shows
// that value as "Not tried".
constexpr std::array<std::string_view, 5> verdictNames = {"worked", "blocked", "empty", "skipped", "untried"};

}  // namespace

std::optional<StepKind> stepKindFromRaw(std::string_view text) {
    for (std::size_t i = 0; i < kindNames.size(); ++i)
        if (kindNames[i] == text) return static_cast<StepKind>(i);
    return std::nullopt;
}

std::string rawValue(StepKind kind) { return std::string(kindNames[static_cast<std::size_t>(kind)]); }

std::optional<AttemptVerdict> attemptVerdictFromRaw(std::string_view text) {
    for (std::size_t i = 0; i < verdictNames.size(); ++i)
        if (verdictNames[i] == text) return static_cast<AttemptVerdict>(i);
    return std::nullopt;
}

std::string rawValue(AttemptVerdict verdict) { return std::string(verdictNames[static_cast<std::size_t>(verdict)]); }

std::string words(AttemptVerdict verdict) {
    switch (verdict) {
    case AttemptVerdict::worked: return "Worked";
    case AttemptVerdict::blocked: return "Blocked";
    case AttemptVerdict::empty: return "Empty";
    case AttemptVerdict::skipped: return "Skipped";
    case AttemptVerdict::untried: return "Not tried";
    }
    // Reached when the value is none of the five enumerators, as after a bad cast.
    return "Empty";
}

// Route and verdict must be present in the object; reason and ms may be missing and then stay
// unset.
Attempt Attempt::read(const platform::json::Obj& o) {
    return Attempt{o.required<std::string>("route"), o.required<AttemptVerdict>("verdict"),
                   o.optional<std::string>("reason"), o.optional<int64_t>("ms")};
}

platform::json::Ordered Attempt::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["route"] = route;
    out["verdict"] = rawValue(verdict);
    platform::json::putOptional(out, "reason", reason);
    platform::json::putOptional(out, "ms", ms);
    return out;
}

}  // namespace velto::kit

namespace velto::platform::json {

kit::StepKind Decode<kit::StepKind>::read(const Val& v) {
    const std::string_view s = v.stringView();
    if (auto k = kit::stepKindFromRaw(s)) return *k;
    v.fail(DecodeError::Kind::corrupted, "Not a step kind: " + std::string(s));
}

kit::AttemptVerdict Decode<kit::AttemptVerdict>::read(const Val& v) {
    const std::string_view s = v.stringView();
    if (auto k = kit::attemptVerdictFromRaw(s)) return *k;
    v.fail(DecodeError::Kind::corrupted, "Not a verdict: " + std::string(s));
}

}  // namespace velto::platform::json
