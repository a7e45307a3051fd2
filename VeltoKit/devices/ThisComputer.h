#pragma once
// The hub's name for the computer this runs on, from the `machine` entry of the agents' "state.json" in
// the connect folder. Never writes, watches or keeps the file; every failure gives none.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/foundation/Environment.h"

namespace velto::kit {

struct ThisComputer {
    // The agents write small files; a larger one is not read.
    static constexpr std::size_t largestState = 8u << 20;

    static std::optional<std::string> name(const platform::Environment& environment);
    static std::optional<std::string> name(const std::filesystem::path& folder);
    // The entry of the file's bytes: none for bytes that aren't a JSON object, a `machine` that isn't
    // text, or an empty one.
    static std::optional<std::string> machineIn(const std::string& stateBytes);
};

}  // namespace velto::kit
