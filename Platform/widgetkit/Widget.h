#pragma once
// What a widget's views and provider see of the widget host: the family drawn, the rendering mode and the
// appearance (as values in the view environment), the marks a widget puts on its tree for the host (its
// link, its accented parts, its container background), and the shape of a timeline.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/ui/Colour.h"
#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"

namespace velto::platform {

enum class WidgetFamily { systemSmall, systemMedium, systemLarge };
enum class WidgetRenderingMode { fullColor, accented, vibrant };
enum class ColorScheme { light, dark };

// "small", "medium", "large".
std::string_view name(WidgetFamily family);
std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name);
std::string_view name(WidgetRenderingMode mode);

struct WidgetSize {
    int width = 0, height = 0;  // points
};
// The size of a widget of the family on the desktop.
WidgetSize widgetSize(WidgetFamily family);

inline const ui::EnvKey<WidgetFamily> widgetFamily{"widgetFamily", WidgetFamily::systemSmall};
inline const ui::EnvKey<WidgetRenderingMode> widgetRenderingMode{"widgetRenderingMode", WidgetRenderingMode::fullColor};
inline const ui::EnvKey<ColorScheme> colorScheme{"colorScheme", ColorScheme::light};

// Marks, as dumps show them: "mark.widgetAccentable", "mark.containerBackground", "mark.widgetURL", "mark.link".
inline constexpr const char* accentableMark = "widgetAccentable";
inline constexpr const char* containerBackgroundMark = "containerBackground";
inline constexpr const char* widgetURLMark = "widgetURL";
inline constexpr const char* linkMark = "link";

// Content the host may tint in the accented rendering mode.
ui::Node widgetAccentable(ui::Node content, bool accentable = true);
// What the widget's container is filled with: a background that the host moves behind the whole widget,
// margins included.
ui::Node containerBackground(ui::Node content, const ui::Colour& colour);
// The link a click anywhere on the widget (outside its links) opens.
ui::Node widgetURL(ui::Node content, std::string url);
// A part of the widget that opens its own link.
ui::Node Link(std::string url, ui::Node label);

// The value of a mark on the node itself, or on the first node inside that has it.
std::optional<std::string> markOf(const ui::Node& node, std::string_view mark);

// What the host says with each question to a provider.
struct TimelineContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    // The widget gallery: sample data, nothing read.
    bool isPreview = false;
};

struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    std::optional<Date> date;  // for `after`

    static TimelineReloadPolicy after(Date date) { return {Kind::after, date}; }
    bool operator==(const TimelineReloadPolicy&) const = default;
};

template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

}  // namespace velto::platform
