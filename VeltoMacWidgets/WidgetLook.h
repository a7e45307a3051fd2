#pragma once
// The look both widgets share: the palette with its light and dark variants, the text tones that follow the
// rendering mode, the progress ring, header, message, "ago" text and a project's busy tag, and the colour of
// a progress fraction. Every view here is a function of its inputs and of the widget's surroundings.

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "Platform/ui/Colour.h"
#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/widgetkit/Widget.h"
#include "VeltoMacWidgets/ProjectRows.h"

namespace velto::widgets {

enum class WidgetTone { ink, quiet, faint };

// What the look reads of the widget's surroundings.
struct WidgetSurroundings {
    platform::WidgetFamily family = platform::WidgetFamily::systemSmall;
    platform::WidgetRenderingMode mode = platform::WidgetRenderingMode::fullColor;
    platform::ColorScheme scheme = platform::ColorScheme::light;

    static WidgetSurroundings of(const ui::Environment& environment);
    bool fullColor() const { return mode == platform::WidgetRenderingMode::fullColor; }
};

// A colour with a variant for each appearance.
struct PaletteColour {
    ui::Colour light, dark;
    ui::Colour in(platform::ColorScheme scheme) const { return scheme == platform::ColorScheme::dark ? dark : light; }
    bool operator==(const PaletteColour&) const = default;
};

struct WidgetPalette {
    static const PaletteColour background, ink, quiet, faint, green, amber, red, blue;
};

// The node, with the name of the view that made it (shown by dumps).
ui::Node named(ui::Node node, const char* name);

// Red at no progress, amber at half, green when finished; mixed in between.
PaletteColour progressColor(double fraction);

// Modifiers: the tone's palette colour in full colour, else the platform's primary, secondary or tertiary.
ui::Node widgetInk(ui::Node content, WidgetTone tone, const WidgetSurroundings& around);
// The colour, marked accentable; without one, the faint tone.
ui::Node tagInk(ui::Node content, const std::optional<PaletteColour>& colour, const WidgetSurroundings& around);

// `fraction` held to 0…1 on a capacity ring of `side` points, tinted and accentable, `label` in the middle.
ui::Node ProgressRing(double fraction, const PaletteColour& colour, float side, ui::Node label,
                      const WidgetSurroundings& around);
ui::Node WidgetMessage(std::string text, const WidgetSurroundings& around);
ui::Node WidgetHeader(const std::string& title, std::optional<platform::Date> at, bool failed, platform::Date now,
                      const WidgetSurroundings& around);
// "just now" under a minute, else the age in the narrowest words ("5m ago", "3h ago", "2d ago").
ui::Node AgoText(platform::Date date, platform::Date now);
std::string agoWords(platform::Date date, platform::Date now);
ui::Node ProjectTag(std::optional<ProjectBusy> busy, bool stale, const WidgetSurroundings& around);

}  // namespace velto::widgets
