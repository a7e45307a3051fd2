#pragma once
// A system symbol for a skill, picked by the words of its name and id.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

struct SkillSymbols {
    // The first row whose keyword begins a word of the name and id; none when nothing matches.
    static std::optional<std::string> symbol(std::string_view name, std::string_view id);
};

}  // namespace velto::kit
