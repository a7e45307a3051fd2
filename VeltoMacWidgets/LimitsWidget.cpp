/*
 * Draws usage limits for a widget from a single read that serves a whole timeline. The provider
 * awaits `readLimits` once and copies the result into entries that differ only in their date; the
 * view then works out everything that depends on time (stale, reset, age) from that date. So the
 * drawing code must never ask a clock: entries are made for moments still to come. Control runs
 * from the view's body to a block per account, then to a ring per window, with `staleSince` and
 * `ringLevel` making the decisions apart from the layout.
 */
#include "VeltoMacWidgets/LimitsWidget.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "Platform/dispatch/Clock.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/status/StatusWords.h"
#include "VeltoKit/foundation/UsageWords.h"

namespace velto::widgets {

namespace {

using platform::Date;
using platform::Duration;

// The braces fill `ui::Frame` by position, so a field added or moved in that type would shift
// where the infinities land here and in the frame built in the view's body.
ui::Frame filling(ui::Align alignment) { return ui::Frame{{}, {}, {}, ui::infinity, {}, ui::infinity, alignment}; }
ui::Frame fillingWidth(ui::Align alignment) { return ui::Frame{{}, {}, {}, ui::infinity, {}, {}, alignment}; }

// The reset arguments are seconds counted from `built`, which also serves as the account's read
// time. The last field, the problem, stays empty so that the block draws only rings.
BotLimits sampleBot(const kit::BotID& id, double fiveHour, double fiveHourReset, double week, double weekReset, Date built) {
    return BotLimits{id.rawValue(),
                     kit::status::displayName(id),
                     {{"five_hour", "5-hour", fiveHour, built + Duration(fiveHourReset)},
                      {"seven_day", "Weekly", week, built + Duration(weekReset)}},
                     built,
                     std::nullopt};
}

}  // namespace

// The end is included: offsets run 0, 900, 1800 up to 10800. These whole numbers are exact in a
// double, so the `<=` reaches the last one without a rounding error; a fractional step could lose
// it.
std::vector<Date> timelineDates(Date now) {
    std::vector<Date> dates;
    for (double offset = 0; offset <= timelineSpan; offset += timelineStep) dates.push_back(now + Duration(offset));
    return dates;
}

// Built on the first call and copied from then on, so its date stays that of the first call in the
// process. The limits carry no reset times, which keeps the "Resets" line out of the drawing.
LimitsEntry LimitsProvider::placeholder() const {
    static const LimitsEntry entry = [now = context_.clock.now()] {
        std::vector<BotLimits> bots;
        for (const auto& id : {kit::BotID::claude(), kit::BotID::codex()})
            bots.push_back(BotLimits{id.rawValue(), kit::status::displayName(id), {{"five_hour", "5-hour", 0, {}}, {"seven_day", "Weekly", 0, {}}}, {}, {}});
        return LimitsEntry{now, {std::move(bots), now, false, {}}};
    }();
    return entry;
}

// With `built` at noon, Claude's 5-hour window at 42 % resets at 15:00 and its week three days
// later; Codex's 76 % resets at 14:00 and its week four days later.
std::vector<BotLimits> LimitsProvider::samples(Date built) {
    return {sampleBot(kit::BotID::claude(), 42, 10800, 18, 259200, built),
            sampleBot(kit::BotID::codex(), 76, 7200, 31, 345600, built)};
}

asio::awaitable<LimitsEntry> LimitsProvider::snapshot(platform::TimelineContext context) const {
    if (context.isPreview) {
        // The samples are made once per process, so their read and reset times count from the
        // first preview, while the entry's date is taken afresh for each one.
        static const std::vector<BotLimits> gallery = samples(context_.clock.now());
        const Date now = context_.clock.now();
        co_return LimitsEntry{now, {gallery, now, false, {}}};
    }
    // Taken before the read, so the entry bears the time of the request. A read that finishes
    // later may have a time after this date; the difference is then negative, which `staleSince`
    // doesn't count as old.
    const Date date = context_.clock.now();
    // Awaited on its own line: GCC 12 destroys a temporary twice when co_await sits inside a braced initialiser.
    auto read = co_await readLimits(context_, "limits");
    co_return LimitsEntry{date, std::move(read)};
}

// The dates are counted from the end of the read, not from the request. Each entry holds its own
// copy of the read, and the later ones give the host something to show if the reload, asked for
// after one step, comes late. With a read just made, the entry 3600 s on already counts as stale,
// being past 2700 s.
asio::awaitable<platform::Timeline<LimitsEntry>> LimitsProvider::timeline(platform::TimelineContext) const {
    auto read = co_await readLimits(context_, "limits");
    platform::Timeline<LimitsEntry> timeline;
    for (Date date : timelineDates(context_.clock.now())) timeline.entries.push_back(LimitsEntry{date, read});
    timeline.policy = platform::TimelineReloadPolicy::after(context_.clock.now() + Duration(timelineStep));
    co_return timeline;
}

// Without a read time there is nothing to show an age from, so the answer is none even for a
// failed read. A failed read with a time is stale at any age; a good one is still fresh at exactly
// 2700 s and stale at 2701 s.
std::optional<Date> staleSince(const Read<std::vector<BotLimits>>& read, Date date) {
    if (!read.at) return std::nullopt;
    if (read.failed || (date - *read.at).count() > staleAfter) return read.at;
    return std::nullopt;
}

kit::UsageLimit usageLimit(const BotLimits::Limit& limit) {
    return kit::UsageLimit{kit::UsageWindow::fromRaw(limit.id), limit.label, limit.percent, limit.resetsAt};
}

RingLevel ringLevel(const kit::UsageLimit& limit, Date now) {
    // Tested before the level, because the percent belongs to the window that has ended: a limit
    // read at 95 % must not stay red after its reset. The fraction of 0 leaves the ring empty.
    if (limit.hasReset(now)) return RingLevel{true, kit::UsageLevel::fine, WidgetPalette::faint, 0};
    const kit::UsageLevel level = limit.level();
    const PaletteColour& colour = level == kit::UsageLevel::nearlyOut ? WidgetPalette::red
                                  : level == kit::UsageLevel::high    ? WidgetPalette::amber
                                                                      : WidgetPalette::green;
    return RingLevel{false, level, colour, limit.fraction()};
}

// In full colour the ring itself tells the level, so the mark is drawn only where colours are
// replaced, and only above `fine`. Otherwise the node is empty, which `LimitRing` tests before
// laying it over the dial.
ui::Node WarningMark(kit::UsageLevel level, const WidgetSurroundings& around) {
    if (around.fullColor() || level == kit::UsageLevel::fine) return ui::Empty();
    return named(platform::widgetAccentable(ui::Symbol("exclamationmark.triangle.fill").font(ui::Font::caption2))
                     .accessibilityHidden(),
                 "WarningMark");
}

// `roomy` means any family but the small one, and it outranks `crowded` for the ring's size: 44
// when roomy, else 30 for three blocks and 36 for fewer. Only the small family with three blocks
// lets the percent shrink to 0.4.
ui::Node LimitRing(const kit::UsageLimit& limit, Date now, bool roomy, const WidgetSurroundings& around, bool crowded) {
    const RingLevel ring = ringLevel(limit, now);
    ui::Node percent =
        ui::Text(ring.reset ? "Reset" : limit.percentText()).font(ui::Font::title2, ui::Weight::semibold).lineLimit(1).minimumScale(crowded && !roomy ? 0.4f : 0.5f);
    // The percent's own ink: faint after a reset, else the level's colour, accentable.
    percent = ring.reset ? widgetInk(std::move(percent), WidgetTone::faint, around)
                         : platform::widgetAccentable(std::move(percent).colour(ring.colour.in(around.scheme)));
    // Three small blocks fit the small family's height only with smaller rings.
    const float side = roomy ? 44 : crowded ? 30 : 36;
    ui::Node dial = ProgressRing(ring.fraction, ring.colour, side, std::move(percent), around);
    ui::Node mark = WarningMark(ring.level, around);
    if (!mark.isEmpty()) dial.overlay(std::move(mark).offset(3, -2), ui::Align::topTrailing);

    std::vector<ui::Node> parts{std::move(dial),
                                widgetInk(ui::Text(limit.label).font(ui::Font::caption).lineLimit(1), WidgetTone::quiet, around)};
    // The reset time needs room, a window still running and a known time. If ICU can't make a
    // calendar, only this line is left out and the ring stays.
    if (roomy && !ring.reset && limit.resetsAt) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
        if (U_SUCCESS(status)) {
            const std::string words = kit::resetWords(*limit.resetsAt, now, *calendar, icu::Locale::getDefault());
            auto line = [&](std::string text) {
                return widgetInk(ui::Text(std::move(text)).font(ui::Font::caption).lineLimit(1).minimumScale(0.8f), WidgetTone::faint, around);
            };
            // Under a ring of three blocks side by side, one line can't hold a time whole: the time goes
            // under "Resets", read as one line.
            if (crowded)
                parts.push_back(ui::VStack({line("Resets"), line(words)})
                                    .spacing(0)
                                    .alignment(ui::Align::center)
                                    .accessibilityCombine()
                                    .accessibility("Resets " + words));
            else
                parts.push_back(line("Resets " + words));
        }
    }
    return named(ui::VStack(std::move(parts)).spacing(crowded && !roomy ? 1 : 3).alignment(ui::Align::center).identity(limit.id.rawValue()),
                 "LimitRing");
}

ui::Node BotBlock(const BotLimits& bot, std::optional<Date> stale, Date now, bool roomy, const WidgetSurroundings& around, bool crowded) {
    // The age shown is that of the older of the account's own read and the stale time: read 20
    // minutes ago but stale since 50 gives 50 minutes. The ten-minute limit still applies, so a
    // read that failed with data 5 minutes old shows no age.
    std::optional<Date> oldest = bot.readAt;
    if (stale && (!oldest || *stale < *oldest)) oldest = stale;
    std::optional<Date> age;
    if (oldest && (now - *oldest).count() > ageShownAfter) age = oldest;
    // Reads `*age`, so it may be called only after `age` has been tested, as both uses below do.
    auto ago = [&] {
        return widgetInk(AgoText(*age, now).font(ui::Font::caption, ui::Weight::regular).lineLimit(1), WidgetTone::faint, around);
    };

    std::vector<ui::Node> nameRow{ui::Text(bot.name).font(ui::Font::callout, ui::Weight::semibold).lineLimit(1)};
    if (roomy) {
        nameRow.push_back(ui::Spacer(4));
        if (age) nameRow.push_back(ago());
    }
    std::vector<ui::Node> title{ui::HStack(std::move(nameRow)).spacing(6).alignment(ui::Align::center)};
    if (!roomy && age) title.push_back(ago());
    ui::Node titlePart = ui::VStack(std::move(title)).spacing(1).alignment(ui::Align::leading);

    std::vector<ui::Node> rings;
    for (const auto& l : bot.limits) rings.push_back(LimitRing(usageLimit(l), now, roomy, around, crowded));
    std::vector<ui::Node> ringParts;
    // A problem doesn't hide the rings: its text goes above whatever limits the account still has.
    if (bot.problem)
        ringParts.push_back(platform::widgetAccentable(ui::Text(*bot.problem)
                                                           .font(ui::Font::subheadline, ui::Weight::regular)
                                                           .colour(WidgetPalette::amber.in(around.scheme))
                                                           .lineLimit(roomy ? 4 : crowded ? 1 : 2)));
    ringParts.push_back(ui::HStack(std::move(rings)).spacing(roomy ? 12 : 6).alignment(ui::Align::top));
    ui::Node ringsPart = ringParts.size() == 1 ? std::move(ringParts.front())
                                               : ui::VStack(std::move(ringParts)).spacing(roomy ? 8 : 3).alignment(ui::Align::leading);

    // In the small family the name and rings share one row to save height. A problem's text needs
    // the width, so that case stacks the parts instead, as the roomy layout does.
    ui::Node block;
    if (roomy)
        block = ui::VStack({std::move(titlePart), std::move(ringsPart)}).spacing(8).alignment(ui::Align::leading).frame(fillingWidth(ui::Align::leading));
    else if (!bot.problem)
        block = ui::HStack({std::move(titlePart), ui::Spacer(0), std::move(ringsPart)}).spacing(8).alignment(ui::Align::center);
    else
        block = ui::VStack({std::move(titlePart), std::move(ringsPart)}).spacing(3).alignment(ui::Align::leading).frame(fillingWidth(ui::Align::leading));
    // A block cut at the widget's edge would show a name without its rings.
    return named(std::move(block).identity(bot.id).keepWhole(), "BotBlock");
}

ui::Node LimitsWidgetView::body(ui::ViewState& state) const {
    WidgetSurroundings around = WidgetSurroundings::of(state.environment());
    const platform::WidgetFamily shown = family.value_or(around.family);
    const bool small = shown == platform::WidgetFamily::systemSmall;
    const auto& read = entry.read;

    std::vector<ui::Node> parts;
    // The small family gives up the header to make room for the blocks, but keeps it over a
    // message, which would otherwise stand without a title.
    if (!small || read.message) parts.push_back(WidgetHeader("Plan limits", std::nullopt, false, entry.date, around));
    const auto stale = staleSince(read, entry.date);
    if (read.message) {
        parts.push_back(WidgetMessage(*read.message, around));
    } else {
        // `none` is a named local because `bots` is a reference: it binds to the read's list or to
        // this empty one without a copy, and both must outlive the loop.
        const std::vector<BotLimits> none;
        const std::vector<BotLimits>& bots = read.value ? *read.value : none;
        // Only whole blocks are drawn: beyond the first `mostAccountsShown`, as the project widget lists
        // its first rows.
        const std::size_t shownCount = std::min(bots.size(), mostAccountsShown);
        // Counted from the blocks drawn, not the accounts read: five accounts give three blocks
        // and are crowded, two are not.
        const bool crowded = shownCount > 2;
        std::vector<ui::Node> blocks;
        // The entry's date is passed as the present. A window that resets one hour after the
        // timeline was built thus shows its percent in the first entry and "Reset" in the one two
        // hours on.
        for (std::size_t i = 0; i < shownCount; ++i) blocks.push_back(BotBlock(bots[i], stale, entry.date, !small, around, crowded));
        if (small) {
            blocks.push_back(ui::Spacer(0));
            parts.push_back(ui::VStack(std::move(blocks)).spacing(crowded ? 4 : 8).alignment(ui::Align::leading));
        } else {
            parts.push_back(ui::HStack(std::move(blocks)).spacing(16).alignment(ui::Align::top).frame(ui::Frame{{}, {}, {}, {}, {}, ui::infinity, ui::Align::top}));
        }
    }
    ui::Node root = widgetInk(ui::VStack(std::move(parts)).spacing(10).alignment(ui::Align::leading).frame(filling(ui::Align::topLeading)),
                              WidgetTone::ink, around);
    return platform::widgetURL(platform::containerBackground(std::move(root), WidgetPalette::background.in(around.scheme)), usagePageLink);
}

}  // namespace velto::widgets
