#pragma once
// The first run's screens.

#include <optional>
#include <string_view>
#include <vector>

namespace velto::connect {

enum class FirstRunStep { scan, pair, away, launch };

// The steps in order; away only when the hub runs on this Mac.
std::vector<FirstRunStep> firstRunSteps(bool hubHere);
std::string_view name(FirstRunStep step);
std::optional<FirstRunStep> firstRunStep(std::string_view name);

}  // namespace velto::connect
