/*
 * Translates the hub's words for an item's kind and state into fixed cases and back, and reads the
 * reason an item needs the user. Kinds and states keep a word they don't know, so it can be
 * written back unchanged; a reason has no such case, and an unknown one is an error.
 */
#include "VeltoKit/plans/PlanKind.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

PlanKind PlanKind::fromRaw(std::string_view text) {
    if (text == "step") return step();
    if (text == "idea") return idea();
    if (text == "problem") return problem();
    // Case matters: "Step" becomes unknown, gives back "Step" and isn't equal to step().
    return PlanKind(Case::unknown, std::string(text));
}

std::string PlanKind::rawValue() const {
    switch (case_) {
    case Case::step: return "step";
    case Case::idea: return "idea";
    case Case::problem: return "problem";
    case Case::unknown: return text_;
    }
    return text_;
}

PlanState PlanState::fromRaw(std::string_view text) {
    // Compares with rawValue, so each word is spelled once. A new state must also be added to
    // known(), or its word would be read as unknown.
    for (const auto& s : known())
        if (s.rawValue() == text) return s;
    return PlanState(Case::unknown, std::string(text));
}

const std::vector<PlanState>& PlanState::known() {
    // Built at the first call and kept for the whole run, so the reference handed out stays valid.
    static const std::vector<PlanState> states{todo(), working(), review(), done(), dropped()};
    return states;
}

std::string PlanState::rawValue() const {
    switch (case_) {
    case Case::todo: return "todo";
    case Case::working: return "working";
    case Case::review: return "review";
    case Case::done: return "done";
    case Case::dropped: return "dropped";
    case Case::unknown: return text_;
    }
    return text_;
}

std::string_view PlanState::word() const {
    switch (case_) {
    case Case::working: return "Working";
    case Case::review: return "Waiting on you";
    case Case::done: return "Done";
    case Case::dropped: return "Stopped";
    case Case::todo:
    case Case::unknown: return "To do";
    }
    return "To do";
}

}  // namespace velto::kit

namespace velto::platform::json {

kit::AttentionReason Decode<kit::AttentionReason>::read(const Val& v) {
    if (auto r = kit::attentionReasonFromRaw(v.stringView())) return *r;
    // Nothing is returned after this, so the function relies on fail not coming back.
    v.fail(DecodeError::Kind::corrupted, "Not a reason: " + std::string(v.stringView()));
}

}  // namespace velto::platform::json

namespace velto::kit {

PlanKind PlanKind::read(const platform::json::Val& v) { return fromRaw(v.stringView()); }
PlanState PlanState::read(const platform::json::Val& v) { return fromRaw(v.stringView()); }

}  // namespace velto::kit
