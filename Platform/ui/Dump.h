#pragma once
// A stable indented text form of a tree, and a node's properties by name, for tests and logs.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/ui/Node.h"

namespace velto::ui {

// One line per node: its kind, its text in quotes, then its set properties in a fixed order;
// children two spaces further in, backgrounds and overlays marked as such.
std::string dump(const Node& root);

// The properties that `dump` prints for one node, in the same order and words.
std::vector<std::pair<std::string, std::string>> properties(const Node& node);
// Text values come back without their quotes.
std::optional<std::string> property(const Node& node, std::string_view name);

}  // namespace velto::ui
