/*
 * Gives widget families and rendering modes their text and sizes, and lets a widget leave
 * instructions for its host as named string marks on its view tree. The marking functions take a
 * node by value and hand back the marked tree, so calls nest; `markOf` reads a mark back from the
 * finished tree.
 */
#include "Platform/widgetkit/Widget.h"


namespace velto::platform {

std::string_view name(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "small";
        case WidgetFamily::systemMedium: return "medium";
        case WidgetFamily::systemLarge: return "large";
    }
    return "small";
}

// Compares with each family's own `name`, so the two directions can't drift apart. The match is
// exact: "Small" gives none.
std::optional<WidgetFamily> widgetFamilyNamed(std::string_view text) {
    for (auto f : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge})
        if (name(f) == text) return f;
    return std::nullopt;
}

std::string_view name(WidgetRenderingMode mode) {
    switch (mode) {
        case WidgetRenderingMode::fullColor: return "fullColor";
        case WidgetRenderingMode::accented: return "accented";
        case WidgetRenderingMode::vibrant: return "vibrant";
    }
    return "fullColor";
}

WidgetSize widgetSize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return {170, 170};
        case WidgetFamily::systemMedium: return {364, 170};
        case WidgetFamily::systemLarge: return {364, 382};
    }
    return {170, 170};
}

ui::Node widgetAccentable(ui::Node content, bool accentable) {
    return std::move(content).mark(accentableMark, accentable ? "true" : "false");
}

ui::Node containerBackground(ui::Node content, const ui::Colour& colour) {
    return std::move(content).background(ui::Rectangle().fill(colour)).mark(containerBackgroundMark, ui::describe(colour));
}

ui::Node widgetURL(ui::Node content, std::string url) { return std::move(content).mark(widgetURLMark, std::move(url)); }

ui::Node Link(std::string url, ui::Node label) { return ui::Group(std::move(label)).mark(linkMark, std::move(url)); }

// Depth first, the node's own marks before its backgrounds, children and overlays, in that order:
// with the mark on both a background and a child, the background's value wins.
std::optional<std::string> markOf(const ui::Node& node, std::string_view mark) {
    for (const auto& [k, v] : node.marks)
        if (k == mark) return v;
    for (const auto* list : {&node.backgrounds, &node.children, &node.overlays})
        for (const ui::Node& c : *list)
            if (auto found = markOf(c, mark)) return found;
    return std::nullopt;
}

}  // namespace velto::platform
