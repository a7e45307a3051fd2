#pragma once
// The icon word and the running and finished titles of a tool call, and the hub's own tools behind it.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

struct ToolFacts;

struct StepTitles {
    std::string icon;
    std::string running;
    std::string finished;
    bool operator==(const StepTitles&) const = default;
};

// A row of the hub's tool table, or none for a name it doesn't hold (compared as given).
const StepTitles* hubToolRow(std::string_view name);

StepTitles stepTitles(const ToolFacts& facts);
std::optional<std::string> veltoToolOf(const ToolFacts& facts);
std::optional<std::string> veltoDoorOf(const ToolFacts& facts);

}  // namespace velto::kit
