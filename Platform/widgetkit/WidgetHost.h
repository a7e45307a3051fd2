#pragma once
// The widget host: the widgets a bundle offers, each with its kind, families and provider, and the
// widgets placed on the desktop, each kept as {kind, family, picked project} in the host's defaults.
// It asks a provider for a placeholder, a snapshot or a timeline and draws the entries' views in the
// widget's surroundings. Providers are coroutines on the main loop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Result.h"
#include "Platform/ui/Node.h"
#include "Platform/widgetkit/Widget.h"

namespace velto::platform {

// What a configurable widget was given: the identifier of the entity picked for it, none when unset.
struct WidgetRequest {
    TimelineContext context;
    std::optional<std::string> picked;
};

// One entry as the host sees it: its date and its view, built in the widget's surroundings when drawn.
struct HostEntry {
    Date date;
    ui::Node view;
};

struct HostTimeline {
    std::vector<HostEntry> entries;
    TimelineReloadPolicy policy;
};

// A choice the configuration offers: the entity's identifier and its title.
struct EntityChoice {
    std::string id;
    std::string title;
    bool operator==(const EntityChoice&) const = default;
};

struct HostedWidget {
    std::string kind;
    std::string displayName;
    std::string description;
    std::vector<WidgetFamily> supportedFamilies;
    std::function<HostEntry(const WidgetRequest&)> placeholder;
    std::function<asio::awaitable<HostEntry>(WidgetRequest)> snapshot;
    std::function<asio::awaitable<HostTimeline>(WidgetRequest)> timeline;
    // Configurable widgets only: the entities to pick from (a failure as a sentence).
    std::function<asio::awaitable<Result<std::vector<EntityChoice>, std::string>>()> suggestedEntities;

    bool supports(WidgetFamily family) const;
    bool configurable() const { return static_cast<bool>(suggestedEntities); }
};

class WidgetHost {
public:
    // The host's own defaults domain.
    static constexpr const char* domain = "velto-widgets";

    // A widget on the desktop, kept under its id.
    struct Placement {
        std::string kind;
        WidgetFamily family = WidgetFamily::systemSmall;
        std::optional<std::string> project;
        bool operator==(const Placement&) const = default;
    };

    WidgetHost(std::vector<HostedWidget> bundle, UserDefaults& kept);

    const std::vector<HostedWidget>& widgets() const { return bundle_; }
    const HostedWidget* widget(std::string_view kind) const;

    // None when nothing (or nothing readable) is kept under the id.
    std::optional<Placement> placement(const std::string& widgetId) const;
    // False when the host's defaults couldn't keep it on disk.
    bool place(const std::string& widgetId, const Placement& placement);

    // The entry's view in the widget's surroundings, filling the family's size with the platform's margins,
    // its container background behind the whole widget.
    static ui::Node draw(const HostEntry& entry, WidgetFamily family, WidgetRenderingMode mode = WidgetRenderingMode::fullColor,
                         ColorScheme scheme = ColorScheme::light);

    // The margins the platform keeps around a widget's content, points.
    static constexpr float contentMargin = 16;

private:
    std::vector<HostedWidget> bundle_;
    UserDefaults& kept_;
};

}  // namespace velto::platform
