/*
 * Runs the widget host's command line: one verb lists the entities a widget can be configured
 * with, the other has a provider make its entries and draws them to files. A run settles the
 * placement, asks the provider, writes a tree dump and a PNG for each entry, and ends with a
 * `timeline.json` that names them. `finish` drives each provider coroutine to its end, so the rest
 * reads as sequential code. The exit code is 2 for a request that can't be met as given, 1 for
 * work that failed and 0 for success.
 */
#include "Platform/widgetkit/host/WidgetHostProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Environment.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/screen/DesktopScale.h"
#include "Platform/ui/screen/Window.h"

namespace velto::platform {

namespace {

struct Command {
    std::string verb;
    std::map<std::string, std::string> options;
    bool preview = false;
};

std::optional<std::string> option(const Command& c, const std::string& name) {
    auto it = c.options.find(name);
    if (it == c.options.end()) return std::nullopt;
    return it->second;
}

// A `run` command that comes back has its kind, family and out, which `run` dereferences without a
// check. Values are only tested for being non-empty here; kind and family are checked later
// against the bundle.
Result<Command, std::string> parse(const std::vector<std::string>& args) {
    const std::string usage =
        "Usage: velto-widgets run --kind K --family small|medium|large [--widget ID] [--project ID] [--preview] --out DIR, "
        "or velto-widgets choices [--kind K].";
    if (args.empty() || (args[0] != "run" && args[0] != "choices")) return usage;
    Command c{args[0], {}, false};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--preview" && c.verb == "run") {
            c.preview = true;
            continue;
        }
        // `choices` takes `--kind` alone; any other option, `--preview` included, gets the usage
        // text.
        const bool known = a == "--kind" || (c.verb == "run" && (a == "--family" || a == "--widget" || a == "--project" || a == "--out"));
        if (!known || i + 1 >= args.size() || args[i + 1].empty()) return usage;
        // Drops the two dashes, so `--kind` is stored as `kind`; an option given twice keeps its
        // last value.
        c.options[a.substr(2)] = args[++i];
    }
    if (c.verb == "run" && (!option(c, "kind") || !option(c, "family") || !option(c, "out"))) return usage;
    return c;
}

std::string familyList(const HostedWidget& w) {
    std::string s;
    for (std::size_t i = 0; i < w.supportedFamilies.size(); ++i) {
        // Three families give "small, medium and large", two give "small and medium".
        if (i) s += i + 1 == w.supportedFamilies.size() ? " and " : ", ";
        s += name(w.supportedFamilies[i]);
    }
    return s;
}

// Runs one coroutine to its end on the main loop.
template <class T>
T finish(MainLoop& loop, asio::awaitable<T> work) {
    std::optional<T> out;
    // The lambda captures nothing and takes what it needs as parameters, which live in the
    // coroutine's frame; captures would die with the temporary lambda at the end of this
    // statement. `o` refers to a local, so this function must not return before the coroutine has
    // filled it and stopped the loop.
    Task task = spawn(loop, [](asio::awaitable<T> w, std::optional<T>& o, MainLoop& l) -> asio::awaitable<void> {
        o.emplace(co_await std::move(w));
        l.stop();
    }(std::move(work), out, loop));
    loop.run();
    task.detach();
    return std::move(*out);
}

std::string entryName(std::size_t i, const char* ending) {
    // With a 20-digit index the name takes 30 characters and its null, so it fits. Two digits are
    // a minimum: 7 gives `entry-07.png`, 100 gives `entry-100.png`.
    char buf[32];
    std::snprintf(buf, sizeof buf, "entry-%02zu.%s", i, ending);
    return buf;
}

// Gathers every link in the tree, where `markOf` stops at the first match, and visits nodes in the
// same order.
void collectLinks(const ui::Node& n, std::vector<std::string>& links) {
    for (const auto& [k, v] : n.marks)
        if (k == linkMark) links.push_back(v);
    for (const auto* list : {&n.backgrounds, &n.children, &n.overlays})
        for (const ui::Node& c : *list) collectLinks(c, links);
}

int choices(const Command& c, WidgetHost& host, MainLoop& loop, std::ostream& out, std::ostream& err) {
    const HostedWidget* widget = nullptr;
    if (auto kind = option(c, "kind")) {
        widget = host.widget(*kind);
        if (!widget) {
            err << "There is no widget of kind \"" << *kind << "\".\n";
            return 2;
        }
    } else {
        // With no kind named, the last configurable widget of the bundle is taken.
        for (const auto& w : host.widgets())
            if (w.configurable()) widget = &w;
    }
    if (!widget || !widget->configurable()) {
        err << "The " << (widget ? widget->kind : std::string("bundle's")) << " widget has nothing to pick.\n";
        return 2;
    }
    auto found = finish(loop, widget->suggestedEntities());
    if (!found) {
        err << found.error() << "\n";
        return 1;
    }
    for (const auto& e : found.value()) out << e.id << "\t" << e.title << "\n";
    return 0;
}

int run(const Command& c, WidgetHost& host, MainLoop& loop, std::ostream& err) {
    const std::string kind = *option(c, "kind");
    const HostedWidget* widget = host.widget(kind);
    if (!widget) {
        err << "There is no widget of kind \"" << kind << "\".\n";
        return 2;
    }
    const std::string familyText = *option(c, "family");
    auto family = widgetFamilyNamed(familyText);
    if (!family || !widget->supports(*family)) {
        err << "The " << kind << " widget comes in " << familyList(*widget) << ", not \"" << familyText << "\".\n";
        return 2;
    }
    const WidgetSize size = widgetSize(*family);
    ui::screen::WindowOptions options;
    options.title = widget->displayName;
    options.width = size.width;
    options.height = size.height;
    // At least the density of a Retina screen; more on a desktop scaled further. Drawn with no display.
    options.scale = std::max(2.0f, ui::screen::desktopScale(processEnvironment(), false));
    options.visible = false;
    options.offscreen = true;
    // Opened before the placement is kept or the provider asked, so a failure here leaves the kept
    // placement as it was.
    auto opened = ui::screen::Window::open(options);
    if (!opened) {
        err << opened.error().message << "\n";
        return 1;
    }
    ui::screen::Window& window = **opened;

    WidgetRequest request{TimelineContext{*family, c.preview}, option(c, "project")};
    const auto widgetId = option(c, "widget");
    if (widgetId && !c.preview) {
        auto kept = host.placement(*widgetId);
        // A project given on the command line wins over the kept one, and a kept one counts only
        // if the id was last placed with the same kind.
        if (!request.picked && kept && kept->kind == kind) request.picked = kept->project;
        // Cleared before `place`, so that no project is kept for a widget with nothing to pick.
        if (!widget->configurable()) request.picked.reset();
        host.place(*widgetId, WidgetHost::Placement{kind, *family, request.picked});
    }
    // Needed again for previews and for runs without a widget id, which skip the block above.
    if (!widget->configurable()) request.picked.reset();

    // A preview fills in one entry and leaves the default policy, `atEnd`, so its `reload` is
    // null.
    HostTimeline timeline;
    if (c.preview)
        timeline.entries.push_back(finish(loop, widget->snapshot(request)));
    else
        timeline = finish(loop, widget->timeline(request));

    const std::filesystem::path folder = *option(c, "out");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    nlohmann::ordered_json doc{{"kind", kind}, {"family", std::string(name(*family))}, {"preview", c.preview}};
    doc["widget"] = widgetId ? nlohmann::ordered_json(*widgetId) : nlohmann::ordered_json(nullptr);
    doc["project"] = request.picked ? nlohmann::ordered_json(*request.picked) : nlohmann::ordered_json(nullptr);
    // Only `after` with a date gives a time; `atEnd` and `never` both come out as null.
    doc["reload"] = timeline.policy.kind == TimelineReloadPolicy::Kind::after && timeline.policy.date
                        ? nlohmann::ordered_json(iso8601::writeMillis(*timeline.policy.date))
                        : nlohmann::ordered_json(nullptr);
    // Set up front so that a timeline without entries still has an empty array here.
    doc["entries"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < timeline.entries.size(); ++i) {
        ui::Node tree = WidgetHost::draw(timeline.entries[i], *family);
        auto dumped = writeFileAtomically(folder / entryName(i, "txt"), ui::dump(tree));
        window.frame(tree);
        auto drawn = window.writePng(folder / entryName(i, "png"));
        if (!dumped || !drawn) {
            err << (dumped ? drawn.error().message : dumped.error().message) << "\n";
            return 1;
        }
        std::vector<std::string> links;
        collectLinks(tree, links);
        auto url = markOf(tree, widgetURLMark);
        doc["entries"].push_back({{"date", iso8601::writeMillis(timeline.entries[i].date)},
                                  {"png", entryName(i, "png")},
                                  {"dump", entryName(i, "txt")},
                                  {"url", url ? nlohmann::ordered_json(*url) : nlohmann::ordered_json(nullptr)},
                                  {"links", links}});
    }
    // Written last, so a run that fails on an entry doesn't write a timeline naming files it never
    // made.
    auto written = writeFileAtomically(folder / "timeline.json", doc.dump(2) + "\n");
    if (!written) {
        err << written.error().message << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int runWidgetHost(const std::vector<std::string>& arguments, WidgetHost& host, MainLoop& loop, std::ostream& out,
                  std::ostream& err) {
    auto command = parse(arguments);
    if (!command) {
        err << command.error() << "\n";
        return 2;
    }
    if (command.value().verb == "choices") return choices(command.value(), host, loop, out, err);
    return run(command.value(), host, loop, err);
}

}  // namespace velto::platform
