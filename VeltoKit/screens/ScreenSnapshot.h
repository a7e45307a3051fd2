#pragma once
// What one screen shows, as a small record kept in a file for whoever watches the screen.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"

namespace velto::kit {

enum class ScreenState { loading, empty, ready, error };

std::optional<ScreenState> screenStateFromRaw(std::string_view raw);
std::string rawValue(ScreenState state);

// The last deep link the screen handled.
struct ScreenLastLink {
    std::string url;
    bool ok = false;
    std::optional<std::string> why;  // absent when ok
    std::string at;

    static ScreenLastLink read(const platform::json::Obj& o);
    bool operator==(const ScreenLastLink&) const = default;
};

struct ScreenSnapshot {
    std::string app;
    std::string at;
    std::string page;
    std::optional<std::string> item;
    std::optional<std::string> project;
    std::string title;
    ScreenState state = ScreenState::loading;
    std::vector<std::string> errors;
    std::map<std::string, std::int64_t> counts;
    std::vector<std::string> visible;
    std::vector<std::string> ids;
    std::optional<std::string> view;
    std::optional<ScreenLastLink> lastLink;
    std::optional<std::int64_t> window;

    // Adds "name:value" to `view`, after " · " when it already holds something (even nothing).
    void note(std::string_view name, std::string_view value);
    // Sets `visible` and `ids` from (id, title) rows: titles cleaned, empty ones skipped, at most 30 kept.
    void list(const std::vector<std::pair<std::string, std::string>>& rows);

    // The snapshot file: compact JSON, keys sorted at every level, slashes as they are, no line break.
    std::string fileText() const;
    static platform::Result<ScreenSnapshot, platform::json::DecodeError> decode(std::string_view bytes);
    static ScreenSnapshot read(const platform::json::Obj& o);

    bool operator==(const ScreenSnapshot&) const = default;
};

}  // namespace velto::kit
