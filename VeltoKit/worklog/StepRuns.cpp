/*
 * Arranges a turn's steps for showing and reads step links into screens. nestHelpers works on the
 * whole list of work items and moves helpers' steps out of it, while runs takes one list of steps
 * and groups it. Both runs and headlinePills build a StepView per step and let its headline flag
 * decide where the step goes. link and activityDetail stand apart: one parses an address inside
 * the app, the other picks a short line to go with a step. Nothing here keeps state between calls.
 */
#include "VeltoKit/worklog/StepRuns.h"

#include <set>

#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/links/ScreenLink.h"
#include "VeltoKit/links/ScreenPages.h"
#include "VeltoKit/worklog/StepText.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {

// A fold takes its id from its first step, so the id stays the same while later steps are added to
// its end.
std::string StepRun::id() const {
    if (const auto* h = std::get_if<Headline>(&value)) return h->step.id;
    const auto& fold = std::get<Fold>(value);
    return "fold-" + (fold.steps.empty() ? std::string() : fold.steps.front().id);
}

namespace Steps {

// Ordinary steps gather in the last run while that run is a fold; a headline step becomes a run of
// its own and so closes the fold before it. Steps a, b, headline c, then d give fold-a, c, fold-d.
std::vector<StepRun> runs(const std::vector<ToolStep>& steps, const StepContext& context) {
    std::vector<StepRun> out;
    for (const auto& s : steps) {
        StepView v = view(s, context);
        if (v.headline) {
            out.push_back(StepRun{StepRun::Headline{s, std::move(v)}});
            continue;
        }
        if (!out.empty())
            if (auto* fold = std::get_if<StepRun::Fold>(&out.back().value)) {
                fold->steps.push_back(s);
                continue;
            }
        out.push_back(StepRun{StepRun::Fold{{s}}});
    }
    return out;
}

// Works in two passes: the first collects the ids of helper steps over all items, so a child is
// moved even when it comes before its helper. The children map is flat: a helper that is itself a
// child sits in its parent's list, and its own steps stay under its own id.
Nested nestHelpers(const std::vector<WorkItem>& items) {
    std::set<std::string> helpers;
    for (const auto& item : items)
        if (const auto* tools = item.as<WorkItem::Tools>())
            for (const auto& s : tools->steps)
                if (s.toolName == "Agent" || s.toolName == "Task") helpers.insert(s.id);
    Nested out;
    if (helpers.empty()) {
        out.items = items;
        return out;
    }
    for (const auto& item : items) {
        const auto* tools = item.as<WorkItem::Tools>();
        if (!tools) {
            out.items.push_back(item);
            continue;
        }
        std::vector<ToolStep> kept;
        for (const auto& s : tools->steps) {
            // A step that names itself as parent, or a parent that is no known helper, stays where
            // it was, so it isn't lost from the list.
            if (s.parent && *s.parent != s.id && helpers.contains(*s.parent))
                out.children[*s.parent].push_back(s);
            else
                kept.push_back(s);
        }
        // An item whose steps have all moved would show as an empty group, so it is dropped.
        if (kept.empty()) continue;
        out.items.push_back(WorkItem{WorkItem::Tools{tools->id, std::move(kept)}});
    }
    return out;
}

// Pills keep the order of first appearance. Steps with a parent, steps that carry a card and
// questions are left out.
std::vector<StepView> headlinePills(const std::vector<WorkItem>& items, const StepContext& context) {
    std::vector<StepView> out;
    std::set<std::string> seen;
    for (const auto& item : items) {
        const auto* tools = item.as<WorkItem::Tools>();
        if (!tools) continue;
        for (const auto& s : tools->steps) {
            if (s.parent) continue;
            StepView v = view(s, context);
            if (!v.headline || v.card || v.kind == StepKind::ask) continue;
            // Two steps count as the same pill when kind and subject agree; without a subject the
            // finished words stand in for it.
            const std::string key = rawValue(v.kind) + " " + (v.subject ? *v.subject : v.done);
            if (seen.insert(key).second) out.push_back(std::move(v));
        }
    }
    return out;
}

std::string stepsWords(int64_t count) { return count == 1 ? "1 step" : std::to_string(count) + " steps"; }

namespace {

// Finds a page by name, provided the page exists in the given app; a page that only the other app
// has gives none.
std::optional<ScreenLink> pageLink(const std::string& name, ScreenApp app) {
    for (const auto& p : ScreenPages::all())
        if (p.name == name && (app == ScreenApp::mac ? p.mac : p.phone)) return ScreenLink::page(p);
    return std::nullopt;
}

}  // namespace

// Splits the raw text first and decodes the pieces afterwards. A bad percent sequence in a path
// piece or query item makes the whole link unreadable, even when that piece would not have been
// used.
std::optional<ScreenLink> link(const std::optional<std::string>& href, ScreenApp app) {
    if (!href || !href->starts_with("#/")) return std::nullopt;
    std::string_view rest = std::string_view(*href).substr(2);
    // The fragment goes before the query is looked for, so a "?" inside the fragment doesn't start
    // a query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    // Path pieces and query values are read decoded, so an encoded "/", "?" or "#" stays in its value.
    std::vector<std::string> parts;
    std::size_t from = 0;
    bool first = true;
    // The end position is included, so an empty path still gives one piece.
    while (from <= rest.size()) {
        std::size_t slash = rest.find('/', from);
        if (slash == std::string_view::npos) slash = rest.size();
        auto piece = platform::percentDecodeStrictUtf8(rest.substr(from, slash - from));
        if (!piece) return std::nullopt;
        // Empty pieces are dropped except the first, so parts[0] exists below. "chat//x" gives
        // "chat" and "x"; "chat/" gives "chat" alone and so no link.
        if (!piece->empty() || first) parts.push_back(std::move(*piece));
        first = false;
        from = slash + 1;
    }
    std::map<std::string, std::string> values;
    for (std::size_t at = 0; at < query.size();) {
        std::size_t amp = query.find('&', at);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view item = query.substr(at, amp - at);
        const std::size_t eq = item.find('=');
        auto name = platform::percentDecodeStrictUtf8(item.substr(0, eq));
        auto value =
            eq == std::string_view::npos ? std::optional<std::string>("") : platform::percentDecodeStrictUtf8(item.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        // emplace keeps the first value when a name is repeated.
        values.emplace(std::move(*name), std::move(*value));
        at = amp + 1;
    }
    auto q = [&](const char* key) -> std::optional<std::string> {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
    const std::string& head = parts[0];
    if (head == "routines") {
        if (auto r = q("routine")) return ScreenLink::named(ScreenLink::Kind::routine, *r);
        return pageLink("routines", app);
    }
    if (head == "tasks") {
        if (auto t = q("task")) return ScreenLink::named(ScreenLink::Kind::task, *t);
        return pageLink("tasks", app);
    }
    if (head == "chat") {
        if (parts.size() >= 2) return ScreenLink::named(ScreenLink::Kind::chat, parts[1]);
        return std::nullopt;
    }
    if (head == "bots") {
        if (auto b = q("bot")) return ScreenLink::bot(BotID::fromRaw(*b));
        return pageLink("bots", app);
    }
    if (head == "library") {
        if (auto s = q("skill")) return ScreenLink::named(ScreenLink::Kind::skill, *s);
        // A section other than "connectors", or none, means the skills page; when this app lacks
        // the chosen page, the library page is tried.
        if (auto page = pageLink(q("section") == "connectors" ? "connectors" : "skills", app)) return page;
        return pageLink("library", app);
    }
    return pageLink(head, app);
}

// Takes the first source there is: the view's note, its chips joined together, then the
// description from the step's input. When that gives nothing new, a run step falls back to its
// program's name and a skill step to fixed words.
std::optional<std::string> activityDetail(const ToolStep& step, const StepView& v) {
    std::optional<std::string> source = v.note;
    if (!source) {
        std::string chips;
        for (const auto& c : v.chips) chips += (chips.empty() ? "" : " · ") + c.text;
        const std::string_view trimmed = platform::trimWhitespace(chips);
        source = !trimmed.empty() ? std::optional<std::string>(trimmed) : step.input.description;
    }
    auto detail = cut(firstLine(source), 160);
    // Text equal to the subject would be shown twice, so it is passed over.
    if (detail && (!v.subject || *detail != *v.subject)) return detail;
    if (v.kind == StepKind::run) {
        // The first word must be made of these characters up to white space or the end:
        // "/usr/bin/git status" gives "git", while a command starting with "A=1" gives none.
        static const worklog::Regex program(R"(^(?i)\s*([a-z0-9_./+-]+)(?=\s|$))");
        auto m = program.find(step.command.value_or(""));
        if (!m || !m->groups[0]) return std::nullopt;
        const std::string& path = *m->groups[0];
        const std::size_t slash = path.rfind('/');
        return cut(slash == std::string::npos ? path : path.substr(slash + 1), 48);
    }
    if (v.kind == StepKind::skill) return "Skill instructions";
    return std::nullopt;
}

}  // namespace Steps
}  // namespace velto::kit
