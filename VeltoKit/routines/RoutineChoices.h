#pragma once
// The words of a bot's model and effort choices as routines show them; so far the effort words, which
// the bots' own effort setting shares.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

struct RoutineChoices {
    // The words of a thinking-effort value: "No extra thinking", "High effort", "Extra high effort"; any
    // other value shows its choice's name (when not empty) or itself, with " effort" after it unless it
    // already says effort in any case.
    static std::string effortWords(std::string_view value, const std::optional<std::string>& name = std::nullopt,
                                   const char* locale = nullptr);
};

}  // namespace velto::kit
