/*
 * Supplies the project widget's entries and draws them. The provider reads the hub once per
 * timeline or real snapshot and puts that read into entries with their own dates; the view then
 * decides, entry by entry, whether the read is too old. The body gives way to a message if the
 * read brought one, and otherwise draws one project in the small family or a list of ProjectLine
 * rows. Previews and the placeholder use fixed rows and ask the hub nothing.
 */
#include "VeltoMacWidgets/ProjectWidget.h"

#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/links/ScreenLink.h"
#include "VeltoMacWidgets/LimitsWidget.h"

namespace velto::widgets {

namespace {

using platform::Date;
using platform::Duration;

kit::PlanCount countOf(const ProjectRow& row) { return kit::PlanCount{row.done, row.total, 0, 0}; }

}  // namespace

// A picked project that has no row gives none and does not fall back to the first row, so the
// small family can say that this project has no plan instead of showing another one.
std::optional<ProjectRow> ProjectsEntry::shownProject() const {
    if (!read.value || read.value->empty()) return std::nullopt;
    if (!picked) return read.value->front();
    for (const auto& row : *read.value)
        if (row.id == picked->id) return row;
    return std::nullopt;
}

ProjectsEntry ProjectProvider::placeholder() const {
    // Built once per process, so its time stays that of the first call.
    static const ProjectsEntry entry = [now = context_.clock.now()] {
        return ProjectsEntry{now, {std::vector<ProjectRow>{{"a", "Project", 0, 1, std::nullopt}}, now, false, {}}, std::nullopt};
    }();
    return entry;
}

std::vector<ProjectRow> ProjectProvider::samples() {
    // Nothing is picked in a preview, so the small family shows the first of these, at 1 of 8; the
    // order matters.
    static const std::vector<ProjectRow> rows{{"Money/finance", "Finance", 1, 8, ProjectBusy::asking},
                                              {"Work/velto", "Velto", 6, 10, ProjectBusy::working},
                                              {"Home/tv-control", "TV Control", 9, 9, ProjectBusy::resting}};
    return rows;
}

asio::awaitable<ProjectsEntry> ProjectProvider::snapshot(PickProject configuration, platform::TimelineContext context) const {
    // Taken before the read: a read that succeeds is stamped afterwards, so its age at this date
    // comes out at zero or below and it isn't stale.
    const Date date = context_.clock.now();
    if (context.isPreview) co_return ProjectsEntry{date, {samples(), date, false, {}}, std::nullopt};
    auto read = co_await readProjects(context_, "projects");
    co_return ProjectsEntry{date, std::move(read), std::move(configuration.project)};
}

asio::awaitable<platform::Timeline<ProjectsEntry>> ProjectProvider::timeline(PickProject configuration,
                                                                             platform::TimelineContext) const {
    auto read = co_await readProjects(context_, "projects");
    platform::Timeline<ProjectsEntry> timeline;
    // Every entry gets its own copy of the one read, so a later entry can turn stale without the
    // hub being asked again.
    for (Date date : timelineDates(context_.clock.now())) timeline.entries.push_back(ProjectsEntry{date, read, configuration.project});
    timeline.policy = platform::TimelineReloadPolicy::after(context_.clock.now() + Duration(timelineStep));
    co_return timeline;
}

bool projectsStale(const ProjectsEntry& entry) {
    const auto& read = entry.read;
    // An age of exactly `staleAfter` is still fresh. It is counted to the entry's date, not to the
    // present, because entries are made ahead of the time they show.
    return read.failed || !read.at || (entry.date - *read.at).count() > staleAfter;
}

std::optional<std::string> projectLink(const std::string& id) {
    return kit::ScreenLink::named(kit::ScreenLink::Kind::project, id).url();
}

// Ring and percentage share one colour, worked out from the same fraction. The full-width frame
// lets the spacer push the percentage to the far edge, and the ring has no label because the
// percentage already stands in the line.
ui::Node ProjectLine(const ProjectRow& project, bool stale, float ring, const WidgetSurroundings& around) {
    const kit::PlanCount count = countOf(project);
    const PaletteColour colour = progressColor(count.fraction());
    ui::Node line = ui::HStack({ProgressRing(count.fraction(), colour, ring, ui::Empty(), around),
                                ui::VStack({ui::Text(project.name).font(ui::Font::callout, ui::Weight::medium).lineLimit(1),
                                            ui::HStack({widgetInk(ui::Text(count.shortText()).font(ui::Font::caption, ui::Weight::regular),
                                                                  WidgetTone::faint, around),
                                                        ProjectTag(project.busy, stale, around)})
                                                .spacing(6)
                                                .alignment(ui::Align::center)})
                                    .spacing(2)
                                    .alignment(ui::Align::leading),
                                ui::Spacer(4),
                                platform::widgetAccentable(ui::Text(count.percentText())
                                                               .font(ui::Font::callout, ui::Weight::semibold)
                                                               .colour(colour.in(around.scheme)))})
                        .spacing(10)
                        .alignment(ui::Align::center)
                        .frame(ui::Frame{{}, {}, {}, ui::infinity, {}, {}, ui::Align::leading});
    return named(std::move(line), "ProjectLine");
}

ui::Node ProjectWidgetView::body(ui::ViewState& state) const {
    WidgetSurroundings around = WidgetSurroundings::of(state.environment());
    const platform::WidgetFamily shown = family.value_or(around.family);
    const bool small = shown == platform::WidgetFamily::systemSmall;
    const bool large = shown == platform::WidgetFamily::systemLarge;
    const bool stale = projectsStale(entry);
    const auto& read = entry.read;
    const auto project = entry.shownProject();

    std::vector<ui::Node> parts;
    // The small family drops the header when its read is fresh and brought no message, leaving the
    // room to the project. The header is also where a stale read's age appears.
    if (!small || stale || read.message) parts.push_back(WidgetHeader("Projects", read.at, stale, entry.date, around));
    if (read.message) {
        parts.push_back(WidgetMessage(*read.message, around));
    } else if (small && project) {
        const kit::PlanCount count = countOf(*project);
        const PaletteColour colour = progressColor(count.fraction());
        ui::Node percent = platform::widgetAccentable(ui::Text(count.percentText())
                                                          .font(ui::Font::title3, ui::Weight::semibold)
                                                          .colour(colour.in(around.scheme))
                                                          .lineLimit(1)
                                                          .minimumScale(0.7f));
        parts.push_back(ui::VStack({ProgressRing(count.fraction(), colour, 60, std::move(percent), around),
                                    ui::Text(project->name).font(ui::Font::body, ui::Weight::semibold).lineLimit(2),
                                    widgetInk(ui::Text(count.shortText()).font(ui::Font::subheadline, ui::Weight::regular),
                                              WidgetTone::faint, around),
                                    ProjectTag(project->busy, stale, around)})
                            .spacing(4)
                            .alignment(ui::Align::leading));
    } else if (small) {
        // Either there are no rows, or the picked project isn't among them; its name then has to
        // come from the pick itself.
        parts.push_back(WidgetMessage(entry.picked ? "No plan for " + entry.picked->name + " yet" : "No project has a plan yet", around));
    } else {
        const auto rows = read.value.value_or(std::vector<ProjectRow>{});
        // Ten projects are cut to six lines in the large family and to three in the others that
        // reach this branch.
        const std::size_t shownRows = std::min<std::size_t>(rows.size(), large ? 6 : 3);
        if (shownRows == 0) {
            parts.push_back(WidgetMessage("No project has a plan yet", around));
        } else {
            std::vector<ui::Node> lines;
            for (std::size_t i = 0; i < shownRows; ++i) {
                ui::Node line = ProjectLine(rows[i], stale, large ? 34 : 28, around);
                // Without a link the line is still drawn, just not wrapped.
                if (auto link = projectLink(rows[i].id)) line = platform::Link(*link, std::move(line));
                // Identity follows the project's id, not its position, so a line stays with its
                // project when the order changes.
                lines.push_back(std::move(line).identity(rows[i].id));
            }
            lines.push_back(ui::Spacer(0));
            parts.push_back(ui::VStack(std::move(lines)).spacing(large ? 14 : 7).alignment(ui::Align::leading));
        }
    }
    std::string url = projectsPageLink;
    // These are the same tests that lead to the single project's drawing above, so the tap opens
    // what is shown. In the other cases the projects page stays the target.
    if (small && !read.message && project)
        if (auto link = projectLink(project->id)) url = *link;
    // Project names set no colour of their own and rely on this outer ink.
    ui::Node root = widgetInk(ui::VStack(std::move(parts))
                                  .spacing(10)
                                  .alignment(ui::Align::leading)
                                  .frame(ui::Frame{{}, {}, {}, ui::infinity, {}, ui::infinity, ui::Align::topLeading}),
                              WidgetTone::ink, around);
    return platform::widgetURL(platform::containerBackground(std::move(root), WidgetPalette::background.in(around.scheme)), url);
}

}  // namespace velto::widgets
