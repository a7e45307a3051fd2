/*
 * Turns outcome words into SwitchState and back, and reads a SwitchHunk from JSON.
 */
#include "VeltoKit/foundation/SwitchState.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

std::optional<SwitchState> switchStateFromRaw(std::string_view text) {
    if (text == "done") return SwitchState::done;
    if (text == "failed") return SwitchState::failed;
    if (text == "unknown") return SwitchState::unknown;
    // None keeps an unrecognised word apart from the real word "unknown"; the JSON decoder below
    // merges the two.
    return std::nullopt;
}

std::string_view rawValue(SwitchState state) {
    switch (state) {
    case SwitchState::done: return "done";
    case SwitchState::failed: return "failed";
    case SwitchState::unknown: return "unknown";
    }
    return "unknown";
}

SwitchHunk SwitchHunk::read(const platform::json::Obj& o) {
    // Braces evaluate left to right, so the keys are asked for in this order, which must match the
    // fields.
    return SwitchHunk{o.required<std::int64_t>("line"), o.required<std::vector<std::string>>("removed"),
                      o.required<std::vector<std::string>>("added")};
}

}  // namespace velto::kit

namespace velto::platform::json {

kit::SwitchState Decode<kit::SwitchState>::read(const Val& v) {
    // The fallback covers only unrecognised text, so a new word such as "skipped" doesn't fail the
    // whole answer.
    return kit::switchStateFromRaw(v.stringView()).value_or(kit::SwitchState::unknown);
}

}  // namespace velto::platform::json
