/*
 * Looks up the widgets of a bundle, keeps each placed widget as a JSON object in the host's
 * defaults, and turns an entry's view into a tree of the family's size. `place` writes the object
 * that `placement` reads back, so their keys must stay alike. `draw` touches neither: it resolves
 * the view with an environment and a state store made for that one drawing, then builds margins,
 * frame and background around it.
 */
#include "Platform/widgetkit/WidgetHost.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/ui/Scene.h"
#include "Platform/ui/ViewState.h"

namespace velto::platform {

bool HostedWidget::supports(WidgetFamily family) const {
    return std::find(supportedFamilies.begin(), supportedFamilies.end(), family) != supportedFamilies.end();
}

WidgetHost::WidgetHost(std::vector<HostedWidget> bundle, UserDefaults& kept) : bundle_(std::move(bundle)), kept_(kept) {}

const HostedWidget* WidgetHost::widget(std::string_view kind) const {
    for (const auto& w : bundle_)
        if (w.kind == kind) return &w;
    return nullptr;
}

std::optional<WidgetHost::Placement> WidgetHost::placement(const std::string& widgetId) const {
    auto kept = kept_.get(widgetId);
    if (!kept || !kept->is_object()) return std::nullopt;
    auto kind = kept->find("kind");
    auto family = kept->find("family");
    // A missing or mistyped kind or family makes the whole placement unreadable, while a null or
    // absent project just reads as none picked.
    if (kind == kept->end() || !kind->is_string() || family == kept->end() || !family->is_string()) return std::nullopt;
    auto f = widgetFamilyNamed(family->get<std::string>());
    if (!f) return std::nullopt;
    Placement p{kind->get<std::string>(), *f, std::nullopt};
    if (auto project = kept->find("project"); project != kept->end() && project->is_string()) p.project = project->get<std::string>();
    return p;
}

bool WidgetHost::place(const std::string& widgetId, const Placement& p) {
    nlohmann::json value{{"kind", p.kind}, {"family", std::string(name(p.family))}};
    value["project"] = p.project ? nlohmann::json(*p.project) : nlohmann::json(nullptr);
    return kept_.set(widgetId, std::move(value));
}

ui::Node WidgetHost::draw(const HostEntry& entry, WidgetFamily family, WidgetRenderingMode mode, ColorScheme scheme) {
    ui::Environment environment;
    environment.set(widgetFamily, family);
    environment.set(widgetRenderingMode, mode);
    environment.set(colorScheme, scheme);
    ui::StateStore store;
    ui::Node content = ui::resolve(entry.view, store, environment);
    const WidgetSize size = widgetSize(family);
    // The container background lies behind the margins too.
    std::vector<ui::Node> behind;
    // Only the resolved content's outermost node is looked at. When it has the mark, all of its
    // backgrounds move out, not just the marked fill.
    const bool hasBackground = std::any_of(content.marks.begin(), content.marks.end(),
                                           [](const auto& mark) { return mark.first == containerBackgroundMark; });
    if (hasBackground) std::swap(behind, content.backgrounds);
    // The padding goes inside the frame: a small widget, 170 points wide, has 170 - 2 * 16 = 138
    // between its margins.
    ui::Node widget = ui::Group(std::move(content))
                          .padding(contentMargin)
                          .frame(static_cast<float>(size.width), static_cast<float>(size.height));
    widget = ui::Group(std::move(widget));
    for (auto& b : behind) widget.background(std::move(b));
    return widget;
}

}  // namespace velto::platform
