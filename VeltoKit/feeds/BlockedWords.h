#pragma once
// Blocked work in words: the label, an owner's plain name, what the work waits on, and one line.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/foundation/Blocked.h"

namespace velto::kit::BlockedWords {

// The fixed label of blocked work.
inline constexpr std::string_view word = "Blocked";

// How a screen names an owner from its identifier.
using NameOf = std::function<std::string(const std::string&)>;

// "you" is "You"; any other text gets its first character upper-cased, the rest unchanged.
std::string defaultName(std::string_view owner);
// "Blocked by “Fix login” (You), “Ship notes” (No one yet)"; none when the hub described nothing waited on.
std::optional<std::string> waitingWords(const Blocked& blocked, const NameOf& name);
// The reason, then " · " and the waiting words when there are any.
std::string line(const Blocked& blocked, const NameOf& name);

}  // namespace velto::kit::BlockedWords
