/*
 * Gathers what happens in each project from chats and inbox rows, then filters, sorts and groups
 * projects for display. ProjectNow values keyed by project id feed both arranged and grouped, and
 * an id without an entry counts as having nothing going on. The sorts are stable, so projects that
 * tie on every test keep the order they were given in. The functions return new lists and leave
 * their inputs unchanged.
 */
#include "VeltoKit/projects/ProjectList.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#include "Platform/foundation/TextOrder.h"
#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/ProjectNow.h"
#include "VeltoKit/foundation/FirstMetGroups.h"

namespace velto::kit {
namespace {

// Indexed by the enum's number, as are the two tables below, so their entries must stay in the
// order in which ProjectSort and Moving declare their values.
constexpr std::string_view sortRaw[] = {"recent", "progress", "name"};
constexpr std::string_view sortTitle[] = {"Recent activity", "Progress", "Name"};
constexpr std::string_view movingRaw[] = {"any", "working", "asking"};

bool isAsk(const InboxRow& row) { return row.kind == InboxKind::question || row.kind == InboxKind::approval; }

// The reference can point into nows, so the map must outlive its use.
const ProjectNow& entry(const std::map<std::string, ProjectNow>& nows, const std::string& id) {
    auto it = nows.find(id);
    return it != nows.end() ? it->second : ProjectNow::nothing();
}

// Missing times count as the earliest.
double moment(const std::optional<platform::Date>& d) { return d ? d->sinceReference : -1e300; }

}  // namespace

ProjectNow nowIn(const ChatState& state, const std::string& project) {
    ProjectNow out;
    for (const auto& w : state.chatsAtWork()) {
        if (!w.chat.project || *w.chat.project != project) continue;
        // A chat at work counts once, as asking or as working, never as both. Two chats with one
        // question between them give asking 1 and working 1.
        if (w.question) ++out.asking;
        else ++out.working;
    }
    // Takes all chats of the project, at work or not, so this list can be longer than the two
    // counts together.
    for (const auto& c : state.chats)
        if (c.project && *c.project == project) out.chats.push_back(c);
    return out;
}

std::map<std::string, ProjectNow> nowsIn(const ChatState& state, const std::vector<std::string>& ids,
                                         const std::vector<InboxRow>& asks) {
    return ProjectNow::all(ids, state.chats, state.chatsAtWork(), asks);
}

std::vector<InboxRow> asksIn(const std::string& project, const std::vector<Chat>& chats, const std::vector<InboxRow>& rows) {
    std::set<std::string> ids;
    for (const auto& c : chats)
        if (c.project && *c.project == project) ids.insert(c.id);
    std::vector<InboxRow> out;
    // A row belongs here if it names the project or if its chat is one of the project's. The
    // second test also brings in rows that name no project or a different one.
    for (const auto& row : rows)
        if (isAsk(row) && ((row.project && *row.project == project) || (row.chatId && ids.count(*row.chatId))))
            out.push_back(row);
    // Rows without a time go last, and rows with equal times keep their given order.
    std::stable_sort(out.begin(), out.end(), [](const InboxRow& a, const InboxRow& b) { return moment(a.at) > moment(b.at); });
    return out;
}

std::vector<InboxRow> asksIn(const ChatState& state, const std::string& project, const std::vector<InboxRow>& rows) {
    return asksIn(project, state.chats, rows);
}

std::string_view rawValue(ProjectSort sort) { return sortRaw[static_cast<int>(sort)]; }
std::string_view title(ProjectSort sort) { return sortTitle[static_cast<int>(sort)]; }
std::optional<ProjectSort> projectSortFromRaw(std::string_view raw) {
    for (auto s : allProjectSorts)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

std::string_view ProjectFilter::rawValue(Moving m) { return movingRaw[static_cast<int>(m)]; }
std::optional<ProjectFilter::Moving> ProjectFilter::movingFromRaw(std::string_view raw) {
    // A new Moving value has to be added here too, or its raw word won't be read back.
    for (auto m : {Moving::any, Moving::working, Moving::asking})
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

bool ProjectFilter::shows(const status::ProjectInfo& project, const ProjectNow& now) const {
    // Exact match, case included. A category set to empty text is still a filter and shows just
    // the projects without a category.
    if (category && *category != project.category) return false;
    // A query of blanks trims to nothing and hides no project, although isOn reports the filter as
    // on.
    const std::string_view q = platform::trimBlanks(query);
    if (!q.empty()) {
        platform::CaseInsensitiveFinder finder(q);
        if (!finder.foundIn(project.name) && !finder.foundIn(project.category)) return false;
    }
    switch (moving) {
    case Moving::any: return true;
    // Asking counts as working here: a project with working 0 and asking 1 passes both this choice
    // and the next.
    case Moving::working: return now.working + now.asking > 0;
    case Moving::asking: return now.asking > 0;
    }
    return true;
}

std::vector<status::ProjectInfo> arranged(const std::vector<status::ProjectInfo>& projects, ProjectSort sort,
                                          const ProjectFilter& filter, const std::map<std::string, ProjectNow>& nows,
                                          const std::map<std::string, PlanCount>& progress) {
    std::vector<status::ProjectInfo> out;
    for (const auto& p : projects)
        if (filter.shows(p, entry(nows, p.id))) out.push_back(p);
    platform::LocalizedOrder order;
    auto byName = [&](const status::ProjectInfo& a, const status::ProjectInfo& b) { return order.compare(a.name, b.name) < 0; };
    switch (sort) {
    case ProjectSort::name: std::stable_sort(out.begin(), out.end(), byName); break;
    case ProjectSort::recent: {
        // Projects with a question come first, then those at work, then the rest. Asking 1 with
        // working 3 still ranks 0.
        auto rank = [&](const status::ProjectInfo& p) {
            const auto& n = entry(nows, p.id);
            return n.asking > 0 ? 0 : n.working > 0 ? 1 : 2;
        };
        // The later of the project's own change and its last chat; with neither it falls behind
        // every dated project of the same rank.
        auto last = [&](const status::ProjectInfo& p) {
            return std::max(moment(p.lastChanged), moment(entry(nows, p.id).lastChat()));
        };
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            if (rank(a) != rank(b)) return rank(a) < rank(b);
            if (last(a) != last(b)) return last(a) > last(b);
            return byName(a, b);
        });
        break;
    }
    case ProjectSort::progress: {
        // None when the count is missing or its total is not positive, which also avoids dividing
        // by zero. A count past its total is capped, so 7 of 5 ties with 5 of 5 and the name
        // decides.
        auto fraction = [&](const status::ProjectInfo& p) -> std::optional<double> {
            auto it = progress.find(p.id);
            if (it == progress.end() || it->second.total <= 0) return std::nullopt;
            return std::min(static_cast<double>(it->second.done) / static_cast<double>(it->second.total), 1.0);
        };
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            auto x = fraction(a), y = fraction(b);
            // Projects with a fraction go before those without, so 0 of 4 stands ahead of a
            // project that has no plan count.
            if (x.has_value() != y.has_value()) return x.has_value();
            if (x && *x != *y) return *x > *y;
            return byName(a, b);
        });
        break;
    }
    }
    return out;
}

std::vector<std::string> categories(const std::vector<status::ProjectInfo>& projects) {
    std::vector<std::string> out;
    // The views point into the strings of projects, which stay put during the loop. Views into out
    // would dangle when it grows.
    std::unordered_set<std::string_view> seen;
    for (const auto& p : projects)
        if (!p.category.empty() && seen.insert(p.category).second) out.push_back(p.category);
    platform::LocalizedOrder order;
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return order.compare(a, b) < 0; });
    return out;
}

std::vector<ProjectGroup> grouped(const std::vector<status::ProjectInfo>& projects,
                                  const std::map<std::string, ProjectNow>& nows) {
    // Projects without a category share one group under the empty key, unlike in categories, which
    // drops them.
    auto byCategory = firstMetGroups(projects, [](const status::ProjectInfo& p) { return p.category; });
    std::stable_sort(byCategory.begin(), byCategory.end(),
                     [](const auto& a, const auto& b) { return platform::compareText(a.key, b.key) < 0; });
    auto moving = [&](const status::ProjectInfo& p) {
        auto it = nows.find(p.id);
        return it != nows.end() && (it->second.working > 0 || it->second.asking > 0);
    };
    std::vector<ProjectGroup> out;
    for (auto& category : byCategory) {
        ProjectGroup group{std::move(category.key), std::move(category.rows)};
        // Recency here is the project's own change alone; arranged also weighs the last chat.
        std::stable_sort(group.projects.begin(), group.projects.end(), [&](const auto& a, const auto& b) {
            if (moving(a) != moving(b)) return moving(a);
            return moment(a.lastChanged) > moment(b.lastChanged);
        });
        out.push_back(std::move(group));
    }
    return out;
}

std::vector<ProjectGroup> grouped(const std::vector<status::ProjectInfo>& projects, const ChatState& state) {
    std::vector<std::string> ids;
    for (const auto& p : projects) ids.push_back(p.id);
    // No inbox rows are passed on, so the grouping rests on the state's chats alone.
    return grouped(projects, ProjectNow::all(ids, state.chats, state.chatsAtWork(), {}));
}

}  // namespace velto::kit
