#pragma once
// The small views that the away screens share: the coloured square of a way, the round mark of a set-up
// row's state, the code that takes a phone to Tailscale, and the block of set-up rows.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "VeltoKit/setup/AwayProgress.h"
#include "VeltoKit/setup/AwayStatus.h"

namespace velto::connect {

struct AwaySquare {
    static constexpr std::string_view viewName = "AwaySquare";

    std::string symbol;
    ui::Colour tint = ui::Colour::indigo;
    float size = 24;

    ui::Node body() const;
};

struct AwayStateMark {
    static constexpr std::string_view viewName = "AwayStateMark";

    kit::setup::AwayStepRow row;

    ui::Node body() const;
};

// Takes no room when no code could be made.
struct TailscalePhoneCode {
    static constexpr std::string_view viewName = "TailscalePhoneCode";

    float size = 56;

    ui::Node body() const;
};

struct AwayRows {
    static constexpr std::string_view viewName = "AwayRows";

    std::vector<kit::setup::AwayStepRow> rows;
    kit::setup::AwayKind kind;
    // A set-up run is going on.
    bool busy = false;
    std::function<void(const kit::setup::AwayStepRow&)> need;

    // The address a finished "https" row shows in place of its detail.
    static std::optional<std::string> shownAddress(const kit::setup::AwayStepRow& row);

    ui::Node body() const;
};

// The word a row's state reads as; "Working" while the step is under way.
std::string stateWord(const kit::setup::AwayStepRow& row);

}  // namespace velto::connect
