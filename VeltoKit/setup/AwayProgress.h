#pragma once
// One progress line of an away job of the set-up tool, and the rows that screens build from them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/net/Url.h"
#include "VeltoKit/setup/AwayStatus.h"

namespace velto::kit::setup {

// Every field is optional; one present with the wrong type fails the whole line.
struct AwayProgress {
    std::optional<std::string> step;
    std::optional<std::string> state;
    std::optional<std::string> title;
    std::optional<std::string> detail;
    std::optional<std::string> need;
    std::optional<std::string> open;
    std::optional<std::string> address;
    std::optional<std::string> say;
    std::optional<bool> done;
    std::optional<std::string> text;
    std::optional<AwayStatus> status;

    // The lines of a text that read, in order; the others are dropped.
    static std::vector<AwayProgress> lines(std::string_view text);

    static AwayProgress read(const platform::json::Obj& o);
    bool operator==(const AwayProgress&) const = default;
};

struct AwayStepRow {
    std::string id;
    std::string title;
    std::optional<AwayCheckState> state;  // none while the step is under way
    std::string detail;
    std::optional<std::string> need;
    std::optional<platform::Url> open;  // https only
    std::optional<std::string> address;

    bool working() const { return !state.has_value(); }
    // The button the row's need asks for, in a run of `kind`: an install names the program that way needs.
    std::optional<std::string_view> needButton(AwayKind kind) const;

    bool operator==(const AwayStepRow&) const = default;
};

}  // namespace velto::kit::setup
