/*
 * Holds the colours and small building blocks the widget views share. Colours are kept as light
 * and dark pairs and resolved by scheme when a node is made. Outside full colour, widgetInk
 * switches from the palette to the system's tones, and rings and coloured tags are marked
 * accentable so the system can tint them. Old data shows in two places: the header adds its age,
 * and the tag falls back to the unknown word.
 */
#include "VeltoMacWidgets/WidgetLook.h"

#include <algorithm>
#include <cmath>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include "Platform/foundation/AgoPhrase.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::widgets {

namespace {

// Channels run from 0 to 255, the light scheme's three first, then the dark one's.
constexpr PaletteColour rgb255(int lr, int lg, int lb, int dr, int dg, int db) {
    return PaletteColour{ui::Colour::rgb(lr / 255.f, lg / 255.f, lb / 255.f), ui::Colour::rgb(dr / 255.f, dg / 255.f, db / 255.f)};
}

// Light mixes with light and dark with dark, so the scheme can still be chosen afterwards.
PaletteColour mixed(const PaletteColour& from, const PaletteColour& to, double t) {
    return PaletteColour{ui::mix(from.light, to.light, t), ui::mix(from.dark, to.dark, t)};
}

}  // namespace

const PaletteColour WidgetPalette::background = rgb255(255, 255, 255, 20, 20, 20);
const PaletteColour WidgetPalette::ink = rgb255(29, 29, 31, 237, 237, 237);
const PaletteColour WidgetPalette::quiet = rgb255(95, 95, 102, 180, 180, 180);
const PaletteColour WidgetPalette::faint = rgb255(142, 142, 147, 142, 142, 142);
const PaletteColour WidgetPalette::green = rgb255(40, 165, 95, 123, 212, 160);
const PaletteColour WidgetPalette::amber = rgb255(201, 138, 18, 229, 181, 103);
const PaletteColour WidgetPalette::red = rgb255(217, 63, 54, 242, 139, 130);
const PaletteColour WidgetPalette::blue = rgb255(26, 115, 232, 138, 180, 248);

WidgetSurroundings WidgetSurroundings::of(const ui::Environment& environment) {
    return WidgetSurroundings{environment.get(platform::widgetFamily), environment.get(platform::widgetRenderingMode),
                              environment.get(platform::colorScheme)};
}

// Two straight blends that meet at amber: 0.25 is halfway from red to amber, 0.5 is amber, and
// 0.75 is halfway from amber to green. NaN fails the first comparison and is caught by the second
// test, so it shows red and never reaches a blend.
PaletteColour progressColor(double x) {
    if (x >= 1) return WidgetPalette::green;
    if (x < 0 || std::isnan(x)) return WidgetPalette::red;
    if (x <= 0.5) return mixed(WidgetPalette::red, WidgetPalette::amber, 2 * x);
    return mixed(WidgetPalette::amber, WidgetPalette::green, 2 * x - 1);
}

ui::Node widgetInk(ui::Node content, WidgetTone tone, const WidgetSurroundings& around) {
    if (around.fullColor()) {
        const PaletteColour& c = tone == WidgetTone::ink ? WidgetPalette::ink : tone == WidgetTone::quiet ? WidgetPalette::quiet : WidgetPalette::faint;
        return std::move(content).colour(c.in(around.scheme));
    }
    return std::move(content).colour(tone == WidgetTone::ink     ? ui::Colour::primary
                                     : tone == WidgetTone::quiet ? ui::Colour::secondary
                                                                 : ui::Colour::tertiary);
}

// Content without a colour turns faint and is not marked accentable, so it stays behind the
// coloured tags in a tinted widget.
ui::Node tagInk(ui::Node content, const std::optional<PaletteColour>& colour, const WidgetSurroundings& around) {
    if (!colour) return widgetInk(std::move(content), WidgetTone::faint, around);
    return platform::widgetAccentable(std::move(content).colour(colour->in(around.scheme)));
}

ui::Node ProgressRing(double fraction, const PaletteColour& colour, float side, ui::Node label,
                      const WidgetSurroundings& around) {
    // NaN is sorted out first because std::clamp must not be given one; the ring is then empty.
    const double value = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    ui::Node ring = platform::widgetAccentable(ui::CapacityRing(value, std::move(label)).tint(colour.in(around.scheme)))
                        .frame(side, side);
    ring.madeBy = "ProgressRing";
    return ring;
}

ui::Node named(ui::Node node, const char* name) {
    node.madeBy = name;
    return node;
}

ui::Node WidgetMessage(std::string text, const WidgetSurroundings& around) {
    // The unlimited frame lets the message take the space the header leaves.
    ui::Node message = widgetInk(ui::Text(std::move(text)).font(ui::Font::callout, ui::Weight::regular), WidgetTone::quiet, around)
                           .frame(ui::Frame{{}, {}, {}, ui::infinity, {}, ui::infinity, ui::Align::leading});
    message.madeBy = "WidgetMessage";
    return message;
}

ui::Node WidgetHeader(const std::string& title, std::optional<platform::Date> at, bool failed, platform::Date now,
                      const WidgetSurroundings& around) {
    std::string upper = title;
    std::transform(upper.begin(), upper.end(), upper.begin(), platform::asciiUpper);
    std::vector<ui::Node> row{ui::Text(std::move(upper))
                                  .font(ui::Font::caption.withDesign(ui::Design::monospaced), ui::Weight::medium)
                                  .tracking(1)
                                  .lineLimit(1),
                              ui::Spacer(4)};
    // ProjectWidgetView passes staleness as `failed`, so a fresh read shows no age. A stale read
    // without a time shows the title alone.
    if (failed && at) row.push_back(AgoText(*at, now).font(ui::Font::caption, ui::Weight::regular).lineLimit(1));
    ui::Node header = widgetInk(ui::HStack(std::move(row)).spacing(6).alignment(ui::Align::center), WidgetTone::faint, around);
    header.madeBy = "WidgetHeader";
    return header;
}

std::string agoWords(platform::Date date, platform::Date now) {
    using platform::AgoUnit;
    const platform::Ago ago =
        platform::countAgo((now - date).count(), {platform::AgoRounding::down, AgoUnit::minute, AgoUnit::day, 24});
    // Minutes are the smallest unit and are rounded down, so 59 seconds count as 0 and 90 seconds
    // as 1. A date ahead of `now`, as when a read ends after its entry's date was taken, is "just
    // now" too.
    if (ago.ahead || ago.count == 0) return "just now";
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(platform::agoLocale(icu::Locale::getDefault()), nullptr, UDAT_STYLE_NARROW,
                                          UDISPCTX_CAPITALIZATION_NONE, status);
    std::optional<std::string> words;
    if (U_SUCCESS(status)) words = platform::agoPhrase(format, ago);
    return words ? *words : std::to_string(ago.count) + "m ago";
}

ui::Node AgoText(platform::Date date, platform::Date now) {
    // The words are fixed when the node is made and don't run on with time, so `now` has to be the
    // moment the entry is shown for.
    ui::Node text = ui::Text(agoWords(date, now));
    text.madeBy = "AgoText";
    return text;
}

ui::Node ProjectTag(std::optional<ProjectBusy> busy, bool stale, const WidgetSurroundings& around) {
    // Rest shows nothing while the read is fresh. A stale resting project gets the unknown word,
    // like one with no state.
    if (!stale && busy == ProjectBusy::resting) return ui::Empty();
    kit::StatusWord word = kit::StatusWord::unknown;
    std::optional<PaletteColour> colour;
    if (!stale && busy == ProjectBusy::working) {
        word = kit::StatusWord::working;
        colour = WidgetPalette::blue;
    } else if (!stale && busy == ProjectBusy::asking) {
        word = kit::StatusWord::needsYou;
        colour = WidgetPalette::amber;
    }
    // Dot and word sit in one node so that tagInk colours both alike.
    ui::Node tag = tagInk(ui::HStack({ui::Circle().frame(5, 5),
                                      ui::Text(std::string(kit::word(word))).font(ui::Font::caption, ui::Weight::medium).lineLimit(1)})
                              .spacing(4)
                              .alignment(ui::Align::center),
                          colour, around);
    tag.madeBy = "ProjectTag";
    return tag;
}

}  // namespace velto::widgets
