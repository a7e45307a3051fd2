#pragma once
// The words of a bot's thinking-effort setting: "Thinks hard", "Thinks some"; any other value is worded as
// routines word it.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

struct EffortWords {
    static std::string plain(std::string_view value, const std::optional<std::string>& name = std::nullopt);
    // As plain, but "Thinks some" and "Thinks to the max".
    static std::string shortWords(std::string_view value, const std::optional<std::string>& name = std::nullopt);
};

}  // namespace velto::kit
