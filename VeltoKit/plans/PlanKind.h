#pragma once
// The small choices of a plan item: what it is, where it stands, and why it needs the user.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

// "step", "idea", "problem", or any other text kept as it came.
class PlanKind {
public:
    enum class Case { step, idea, problem, unknown };

    static PlanKind step() { return PlanKind(Case::step, {}); }
    static PlanKind idea() { return PlanKind(Case::idea, {}); }
    static PlanKind problem() { return PlanKind(Case::problem, {}); }
    // Never fails: an exact match of a wire word, else unknown with the text.
    static PlanKind fromRaw(std::string_view text);

    Case kind() const { return case_; }
    std::string rawValue() const;

    static PlanKind read(const platform::json::Val& v);
    bool operator==(const PlanKind&) const = default;

private:
    PlanKind(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;  // only for unknown
};

// "todo", "working", "review", "done", "dropped", or any other text kept as it came.
class PlanState {
public:
    enum class Case { todo, working, review, done, dropped, unknown };

    static PlanState todo() { return PlanState(Case::todo, {}); }
    static PlanState working() { return PlanState(Case::working, {}); }
    static PlanState review() { return PlanState(Case::review, {}); }
    static PlanState done() { return PlanState(Case::done, {}); }
    static PlanState dropped() { return PlanState(Case::dropped, {}); }
    // Never fails: an exact match of a wire word, else unknown with the text.
    static PlanState fromRaw(std::string_view text);
    // The five named states, in order.
    static const std::vector<PlanState>& known();

    Case kind() const { return case_; }
    std::string rawValue() const;
    // To do, working and waiting on the user; an unknown state isn't open.
    bool isOpen() const { return case_ == Case::todo || case_ == Case::working || case_ == Case::review; }
    // The words shown; an unknown state shows "To do".
    std::string_view word() const;

    static PlanState read(const platform::json::Val& v);
    bool operator==(const PlanState&) const = default;

private:
    PlanState(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;  // only for unknown
};

enum class AttentionReason { review, problem, yours };

inline constexpr std::array<AttentionReason, 3> allAttentionReasons{AttentionReason::review, AttentionReason::problem,
                                                                     AttentionReason::yours};

constexpr std::string_view rawValue(AttentionReason r) {
    switch (r) {
    case AttentionReason::review: return "review";
    case AttentionReason::problem: return "problem";
    case AttentionReason::yours: return "yours";
    }
    return "review";
}

// Exact match of the three words, else none.
constexpr std::optional<AttentionReason> attentionReasonFromRaw(std::string_view text) {
    for (auto r : allAttentionReasons)
        if (rawValue(r) == text) return r;
    return std::nullopt;
}

}  // namespace velto::kit

namespace velto::platform::json {
// One of the three words; any other text, or a value that isn't text, fails.
template <>
struct Decode<kit::AttentionReason> {
    static kit::AttentionReason read(const Val& v);
};
}  // namespace velto::platform::json
