#pragma once
// What can be done to a computer's background job from afar.

#include <optional>
#include <string_view>

namespace velto::kit {

enum class JobAction { start, stop, restart };

// The wire word.
constexpr std::string_view rawValue(JobAction a) {
    switch (a) {
    case JobAction::start: return "start";
    case JobAction::stop: return "stop";
    case JobAction::restart: return "restart";
    }
    return "start";
}

// Exact match of the three words, else none.
constexpr std::optional<JobAction> jobActionFromRaw(std::string_view text) {
    if (text == "start") return JobAction::start;
    if (text == "stop") return JobAction::stop;
    if (text == "restart") return JobAction::restart;
    return std::nullopt;
}

}  // namespace velto::kit
