/*
 * Describes the two widgets to the host as sets of callbacks, and runs the host over them. Each
 * callback builds a short-lived provider from its copy of the read context, awaits one result and
 * has `hosted` wrap it as dated views. The context refers to the hub rather than owning it, so
 * copying it into the callbacks doesn't keep the hub alive; `runMacWidgets` holds that object on
 * its stack until the host has finished.
 */
#include "VeltoMacWidgets/MacWidgets.h"

#include <iostream>
#include <memory>

#include "Platform/defaults/FileDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/widgetkit/host/WidgetHostProgram.h"
#include "VeltoKit/status/WidgetKind.h"
#include "VeltoMacWidgets/LimitsWidget.h"
#include "VeltoMacWidgets/ProjectPicker.h"
#include "VeltoMacWidgets/ProjectWidget.h"

namespace velto::widgets {

namespace {

using platform::HostEntry;
using platform::HostTimeline;
using platform::WidgetFamily;
using platform::WidgetRequest;

// No pick gives the default configuration. Otherwise `front()` has an element to return, because
// `entities` gives back exactly one entity for each identifier.
PickProject configuration(const WidgetRequest& request) {
    if (!request.picked) return PickProject{};
    return PickProject{ProjectQuery::entities({*request.picked}).front()};
}

// The family is left empty so that the limits view takes it from the surroundings it is drawn in.
HostEntry hosted(const LimitsEntry& e) { return HostEntry{e.date, ui::view(LimitsWidgetView{e, std::nullopt})}; }
HostEntry hosted(const ProjectsEntry& e) { return HostEntry{e.date, ui::view(ProjectWidgetView{e, std::nullopt})}; }

// Keeps the entries' order and the reload policy. The two overloads above must stay declared
// before this template: they sit in an unnamed namespace, where the inner call finds them only by
// ordinary lookup.
template <class Entry>
HostTimeline hosted(const platform::Timeline<Entry>& t) {
    HostTimeline out{{}, t.policy};
    for (const auto& e : t.entries) out.entries.push_back(hosted(e));
    return out;
}

}  // namespace

std::vector<platform::HostedWidget> macWidgets(WidgetReadContext context) {
    platform::HostedWidget projects;
    projects.kind = std::string(kit::WidgetKind::projects);
    projects.displayName = projectsDisplayName;
    projects.description = projectsDescription;
    projects.supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};
    projects.placeholder = [context](const WidgetRequest&) { return hosted(ProjectProvider(context).placeholder()); };
    // The captured context lives in the closure, not in the coroutine's frame, so the
    // `HostedWidget` must stay alive while the awaitable runs. The request is taken by value and
    // lives in the frame.
    projects.snapshot = [context](WidgetRequest r) -> asio::awaitable<HostEntry> {
        ProjectProvider provider(context);
        auto made = co_await provider.snapshot(configuration(r), r.context);
        co_return hosted(made);
    };
    projects.timeline = [context](WidgetRequest r) -> asio::awaitable<HostTimeline> {
        ProjectProvider provider(context);
        auto made = co_await provider.timeline(configuration(r), r.context);
        co_return hosted(made);
    };
    projects.suggestedEntities = [context]() -> asio::awaitable<platform::Result<std::vector<platform::EntityChoice>, std::string>> {
        // The picker offers nothing without a hub; asked from the command line, it says why.
        if (!context.hub.client()) co_return std::string(noHubMessage);
        // The check above is needed because the query itself answers a missing client with an
        // empty list, which would look like a hub without projects.
        ProjectQuery query(context.hub);
        auto found = co_await query.suggestedEntities();
        if (!found) co_return detail::problemTitle(found.error(), context.clock.now());
        std::vector<platform::EntityChoice> out;
        for (const auto& e : found.value()) out.push_back({e.id, e.name});
        co_return out;
    };

    platform::HostedWidget limits;
    limits.kind = std::string(kit::WidgetKind::limits);
    limits.displayName = limitsDisplayName;
    limits.description = limitsDescription;
    limits.supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium};
    limits.placeholder = [context](const WidgetRequest&) { return hosted(LimitsProvider(context).placeholder()); };
    limits.snapshot = [context](WidgetRequest r) -> asio::awaitable<HostEntry> {
        LimitsProvider provider(context);
        auto made = co_await provider.snapshot(r.context);
        co_return hosted(made);
    };
    limits.timeline = [context](WidgetRequest r) -> asio::awaitable<HostTimeline> {
        LimitsProvider provider(context);
        auto made = co_await provider.timeline(r.context);
        co_return hosted(made);
    };
    // The order is the one in which the host receives them, projects first.
    return {std::move(projects), std::move(limits)};
}

// Locals are destroyed in reverse, so the host and the hub go before the clock and the loop they
// refer to. Keep each object declared after those it uses.
int runMacWidgets(const std::vector<std::string>& arguments) {
    platform::MainLoop loop;
    platform::SystemClock clock(loop);
    BuiltInHubFacts facts = BuiltInHubFacts::ofThisProcess();
    const auto bundleIdentifier = platform::BundleFacts::at(facts.bundlePath).identifier();
    const auto folder = platform::FileDefaults::defaultFolder(facts.environment);
    // The saved reads live in the extension's own domain, named by its bundle identifier.
    auto standard = std::make_shared<platform::FileDefaults>(bundleIdentifier.value_or("com.kestrelby.velto.mac.widgets"), folder);
    // A second store in the same folder under the host's own domain, which keeps its data apart
    // from the saved reads.
    platform::FileDefaults kept(platform::WidgetHost::domain, folder);
    // Moves `facts` away, so the bundle path and the environment have to be read from it before
    // this line.
    BuiltInHub hub(std::move(facts), standard, loop, clock);
    platform::WidgetHost host(macWidgets(WidgetReadContext{hub, *standard, bundleIdentifier, clock}), kept);
    return platform::runWidgetHost(arguments, host, loop, std::cout, std::cerr);
}

}  // namespace velto::widgets
