#pragma once
// The limits widget: one read of the hub's usage limits spread over a timeline of three hours, and the
// views that draw one entry, a block per provider account with a ring per usage window.

#include <cstddef>
#include <optional>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "Platform/widgetkit/Widget.h"
#include "VeltoKit/status/PlanUsage.h"
#include "VeltoMacWidgets/WidgetLook.h"
#include "VeltoMacWidgets/WidgetReads.h"

namespace velto::widgets {

// Every timeline of both widgets: entries this far apart, from the read's end to `timelineSpan` after it,
// both ends included, and a reload asked for one step after it was built.
inline constexpr double timelineStep = 900;
inline constexpr double timelineSpan = 10800;
// Data older than this (strictly) counts as stale; an age older than this (strictly) is shown.
inline constexpr double staleAfter = 2700;
inline constexpr double ageShownAfter = 600;

// The dates of one timeline: 13 of them, `timelineStep` apart from `now`.
std::vector<platform::Date> timelineDates(platform::Date now);

struct LimitsEntry {
    platform::Date date;
    Read<std::vector<BotLimits>> read;
    bool operator==(const LimitsEntry&) const = default;
};

class LimitsProvider {
public:
    explicit LimitsProvider(WidgetReadContext context) : context_(context) {}

    // Both providers at 0 %; never reads.
    LimitsEntry placeholder() const;
    // A preview gives the gallery samples at once, touching nothing; otherwise one read.
    asio::awaitable<LimitsEntry> snapshot(platform::TimelineContext context) const;
    asio::awaitable<platform::Timeline<LimitsEntry>> timeline(platform::TimelineContext context) const;

    // The gallery's two accounts, with times counted from `built`.
    static std::vector<BotLimits> samples(platform::Date built);

private:
    WidgetReadContext context_;
};

// A block's stale time: the read's time when it failed, or when the entry is more than `staleAfter` past it.
std::optional<platform::Date> staleSince(const Read<std::vector<BotLimits>>& read, platform::Date date);

// The level and ring colour of a window at `now`; a window past its reset is fine and faint.
struct RingLevel {
    bool reset = false;
    kit::UsageLevel level = kit::UsageLevel::fine;
    PaletteColour colour;
    double fraction = 0;
};
RingLevel ringLevel(const kit::UsageLimit& limit, platform::Date now);
kit::UsageLimit usageLimit(const BotLimits::Limit& limit);

// The accounts a widget shows, the first of the list; more can't be drawn whole in either family.
inline constexpr std::size_t mostAccountsShown = 3;
// `crowded`: one of three blocks, drawn smaller (small family) or with the reset time under its word (medium).
ui::Node LimitRing(const kit::UsageLimit& limit, platform::Date now, bool roomy, const WidgetSurroundings& around, bool crowded = false);
ui::Node BotBlock(const BotLimits& bot, std::optional<platform::Date> staleSince, platform::Date now, bool roomy,
                  const WidgetSurroundings& around, bool crowded = false);
ui::Node WarningMark(kit::UsageLevel level, const WidgetSurroundings& around);

struct LimitsWidgetView {
    static constexpr const char* viewName = "LimitsWidgetView";
    LimitsEntry entry;
    std::optional<platform::WidgetFamily> family;

    ui::Node body(ui::ViewState& state) const;
};

inline constexpr const char* usagePageLink = "velto://page/usage";

}  // namespace velto::widgets
