#pragma once
// The project widget: one read of the projects' plan progress and busy state spread over a timeline, the
// one project the small family shows, and the views that draw one entry.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "Platform/widgetkit/Widget.h"
#include "VeltoMacWidgets/ProjectPicker.h"
#include "VeltoMacWidgets/ProjectRows.h"
#include "VeltoMacWidgets/WidgetLook.h"
#include "VeltoMacWidgets/WidgetReads.h"

namespace velto::widgets {

struct ProjectsEntry {
    platform::Date date;
    Read<std::vector<ProjectRow>> read;
    std::optional<ProjectEntity> picked;

    // The row the small family shows: the picked one by exact id, else the first; none when there is none.
    std::optional<ProjectRow> shownProject() const;
    bool operator==(const ProjectsEntry&) const = default;
};

class ProjectProvider {
public:
    explicit ProjectProvider(WidgetReadContext context) : context_(context) {}

    ProjectsEntry placeholder() const;
    asio::awaitable<ProjectsEntry> snapshot(PickProject configuration, platform::TimelineContext context) const;
    asio::awaitable<platform::Timeline<ProjectsEntry>> timeline(PickProject configuration, platform::TimelineContext context) const;

    static std::vector<ProjectRow> samples();

private:
    WidgetReadContext context_;
};

// The read counts as stale: failed, without a time, or more than `staleAfter` older than the entry.
bool projectsStale(const ProjectsEntry& entry);

ui::Node ProjectLine(const ProjectRow& project, bool stale, float ring, const WidgetSurroundings& around);

struct ProjectWidgetView {
    static constexpr const char* viewName = "ProjectWidgetView";
    ProjectsEntry entry;
    std::optional<platform::WidgetFamily> family;

    ui::Node body(ui::ViewState& state) const;
};

inline constexpr const char* projectsPageLink = "velto://page/projects";

// The deep link of one project, when it has one.
std::optional<std::string> projectLink(const std::string& id);

}  // namespace velto::widgets
