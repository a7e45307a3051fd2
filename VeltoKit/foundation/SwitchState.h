#pragma once
// The outcome word that several hub answers share, and one changed region of a file the hub plans to edit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class SwitchState { done, failed, unknown };

// "done" and "failed" give their cases, any other text none.
std::optional<SwitchState> switchStateFromRaw(std::string_view text);
std::string_view rawValue(SwitchState state);

struct SwitchHunk {
    std::int64_t line = 0;
    std::vector<std::string> removed;
    std::vector<std::string> added;

    // All three keys must be there.
    static SwitchHunk read(const platform::json::Obj& o);
    bool operator==(const SwitchHunk&) const = default;
};

}  // namespace velto::kit

namespace velto::platform::json {
// Any text reads ("done", "failed", else unknown); a value that isn't text fails.
template <>
struct Decode<kit::SwitchState> {
    static kit::SwitchState read(const Val& v);
};
}  // namespace velto::platform::json
