/*
 * Condenses the records about one project into a card of ready values. The constructor does all
 * the filtering, counting and sorting against the one `now` it is given, so `numbers()` only
 * formats stored fields and nothing is refreshed later. Runs and files are wrapped in one variant
 * type whose shared id, time and chat accessors let both be sorted in a single list. A second
 * constructor first reduces a chat state to the project's current activity and then delegates to
 * the first.
 */
#include "VeltoKit/projects/ProjectOverview.h"

#include <algorithm>
#include <set>

#include "Platform/foundation/TextOrder.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/projects/PlanPage.h"
#include "VeltoKit/projects/ProjectList.h"
#include "VeltoKit/foundation/UsageWords.h"

namespace velto::kit {
namespace {

constexpr double thirtyDays = 2'592'000;

// Gives none for blank text as well as for none, so callers can fall back with a single test. The
// view points into `text` and is copied before returning.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view t = platform::trimWhitespace(*text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

}  // namespace

std::string ProjectRecent::id() const {
    // The prefixes keep a run and a file apart even when the run's id equals the file's path.
    if (auto* run = std::get_if<ActivityRun>(&value)) return "run:" + run->id;
    return "file:" + std::get<BotFile>(value).path;
}

platform::Date ProjectRecent::at() const {
    if (auto* run = std::get_if<ActivityRun>(&value)) return run->at();
    return std::get<BotFile>(value).at;
}

const std::string& ProjectRecent::chatID() const {
    if (auto* run = std::get_if<ActivityRun>(&value)) return run->chatID;
    return std::get<BotFile>(value).chatID;
}

ProjectOverview::ProjectOverview(const std::string& project, const std::optional<status::ProjectInfo>& info,
                                 const std::optional<ProjectProfile>& profile, const std::optional<PlanCount>& plan,
                                 const ProjectNow& moving, const std::vector<Routine>& routines,
                                 const std::vector<ActivityRun>& runs, const std::vector<BotFile>& files,
                                 const std::vector<status::Check>& checks, platform::Date now, int64_t recentLimit)
    : project(project), name(info ? info->name : projectName(project)), look(ProjectLook::of(project, profile)) {
    // A profile description that is missing or only white space falls through to the one in the
    // project info.
    description = trimmed(profile ? profile->description : std::nullopt);
    if (!description && info) description = trimmed(info->description);
    // A plan without steps counts as no plan, which keeps a "0 of 0" row out of `numbers()`.
    if (plan && plan->total > 0) steps = plan;
    chats = static_cast<int64_t>(moving.chats.size());
    workingNow = moving.working;
    askingNow = moving.asking;
    routinesOn = std::count_if(routines.begin(), routines.end(),
                               [&](const Routine& r) { return r.project && *r.project == project && r.enabled; });

    // The window's start is inclusive, and it limits files only; runs of any age can enter the
    // recent list.
    const platform::Date windowStart = now - platform::Duration(thirtyDays);
    std::vector<const BotFile*> recentFiles;
    // Counts distinct paths, while `recentFiles` keeps every record: three touches of one file
    // inside the window give `filesTouched` 1 but three recent entries.
    std::set<std::string> paths;
    for (const auto& f : files)
        if (f.project && *f.project == project && f.at >= windowStart) {
            recentFiles.push_back(&f);
            paths.insert(f.path);
        }
    filesTouched = static_cast<int64_t>(paths.size());

    if (info) {
        lastCommitAt = info->lastChanged;
        // The age is turned into words here, relative to `now`, so it does not advance while the
        // object lives.
        if (info->lastChanged) lastCommit = readingAge(*info->lastChanged, now);
    }
    if (!project.empty())
        for (const auto& c : checks)
            if (c.state == status::HubState::down && isInProject(c, project)) checksDown.push_back(c);

    for (const auto& r : runs)
        if (r.project && *r.project == project) recent.push_back(ProjectRecent{r});
    for (const auto* f : recentFiles) recent.push_back(ProjectRecent{*f});
    // Newest first. At equal times the larger id goes first, so the order of entries with
    // different ids does not depend on the order of the input.
    std::stable_sort(recent.begin(), recent.end(), [](const ProjectRecent& a, const ProjectRecent& b) {
        if (a.at() != b.at()) return a.at() > b.at();
        return platform::compareText(a.id(), b.id()) > 0;
    });
    // A negative limit becomes 0 and empties the list. Taking the smaller size matters because
    // `resize` would otherwise pad a short list with blank entries.
    recent.resize(std::min(recent.size(), static_cast<std::size_t>(std::max<int64_t>(recentLimit, 0))));
}

ProjectOverview::ProjectOverview(const std::string& project, const std::optional<status::ProjectInfo>& info,
                                 const std::optional<ProjectProfile>& profile, const std::optional<PlanCount>& plan,
                                 const ChatState& chats, const std::vector<Routine>& routines,
                                 const std::vector<ActivityRun>& runs, const std::vector<BotFile>& files,
                                 const std::vector<status::Check>& checks, platform::Date now, int64_t recentLimit)
    : ProjectOverview(project, info, profile, plan, nowIn(chats, project), routines, runs, files, checks, now,
                      recentLimit) {}

// Steps, asking and commit rows appear only when there is something to tell; the other four are
// shown even at zero, so the result has four to seven rows.
std::vector<ProjectNumber> ProjectOverview::numbers() const {
    std::vector<ProjectNumber> out;
    if (steps) out.push_back({"steps", "Steps", std::to_string(steps->done) + " of " + std::to_string(steps->total)});
    out.push_back({"chats", "Chats", std::to_string(chats)});
    out.push_back({"working", "Working now", std::to_string(workingNow)});
    if (askingNow > 0) out.push_back({"asking", "Asking", std::to_string(askingNow)});
    out.push_back({"routines", "Routines on", std::to_string(routinesOn)});
    out.push_back({"files", "Files in 30 days", std::to_string(filesTouched)});
    if (lastCommit) out.push_back({"commit", "Last commit", *lastCommit});
    return out;
}

// `busy` holds chat ids. Chats without a computer name are skipped, and names are compared
// exactly, so two spellings that differ in case both stay.
std::vector<std::string> ProjectComputers::working(const std::vector<Chat>& chats, const std::vector<std::string>& busy) {
    std::vector<std::string> out;
    for (const auto& c : chats)
        if (std::find(busy.begin(), busy.end(), c.id) != busy.end() && c.machine && !c.machine->empty() &&
            std::find(out.begin(), out.end(), *c.machine) == out.end())
            out.push_back(*c.machine);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return platform::compareText(a, b) < 0; });
    return out;
}

}  // namespace velto::kit
