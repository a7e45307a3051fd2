/*
 * Reads the hub's report of where a project's copies are, sums it up in words and writes the
 * inputs of the copies' actions. Each computer's view words its own freshness, and the project's
 * summary joins those phrases after the main computer's name. Reports are read leniently apart
 * from a few required names, while the answer to a relink is read strictly. Sorting and wording
 * leave the stored lists as they came.
 */
#include "VeltoKit/plans/ProjectCopies.h"

#include <algorithm>
#include <set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {

// Sets the order of ordered(); every unknown kind shares the last rank, whatever its text.
int copyKindRank(const CopyKind& kind) {
    switch (kind.kind()) {
    case CopyKind::Case::main: return 0;
    case CopyKind::Case::copy: return 1;
    case CopyKind::Case::own: return 2;
    case CopyKind::Case::unknown: return 3;
    }
    return 3;
}

}  // namespace

CopyPlace ProjectCopyView::place() const {
    CopyPlace p;
    p.kind = kind;
    // The main copy is what the others are measured against, so the hub's `fresh` is passed over
    // for it: a main copy reported as unknown still gives yes.
    p.fresh = kind.kind() == CopyKind::Case::main ? status::Proof::yes : fresh;
    p.syncedAt = syncedAt;
    p.why = why;
    return p;
}

// Goes from kind to proof to time, and each step answers only what the next can't. A copy proven
// fresh says "Synced" with its time, or "Up to date" if no time came; a sync time never hides that
// a copy is out of date.
std::optional<std::string> ProjectCopyView::freshness(platform::Date now) const {
    switch (kind.kind()) {
    case CopyKind::Case::main:
    case CopyKind::Case::own: return std::nullopt;
    case CopyKind::Case::unknown: return "Can't tell";
    case CopyKind::Case::copy: break;
    }
    switch (fresh) {
    case status::Proof::no: return "Not up to date";
    case status::Proof::unknown: return "Can't tell if it's up to date";
    case status::Proof::yes: break;
    }
    if (!syncedAt) return "Up to date";
    return "Synced " + TimeShown::words(*syncedAt, now);
}

ProjectCopyView ProjectCopyView::read(const Obj& o) {
    ProjectCopyView v;
    v.machine = o.required<std::string>("machine");
    // Without a "kind" the view keeps its default, the unknown kind with empty text.
    if (auto kind = o.find("kind")) v.kind = CopyKind::read(*kind);
    v.online = o.lenient<bool>("online", false);
    v.folder = o.lenient<std::string>("folder");
    v.keep = o.lenient<bool>("keep", false);
    // A missing proof is unknown, not no, so a copy is never called out of date just because the
    // hub was silent.
    v.fresh = o.lenient<status::Proof>("fresh", status::Proof::unknown);
    v.why = o.lenient<std::string>("why");
    v.syncedAt = o.lenientTime("syncedAt");
    v.checkedAt = o.lenientTime("checkedAt");
    v.head = o.lenient<std::string>("head");
    v.dirty = o.lenient<bool>("dirty");
    v.files = o.lenient<std::int64_t>("files");
    v.bytes = o.lenient<double>("bytes");
    v.problem = o.lenient<std::string>("problem");
    v.problemAt = o.lenientTime("problemAt");
    return v;
}

// Without a saved name the middle stays empty: "a.txt||mini".
std::string ProjectConflict::id() const { return path + "|" + savedAs.value_or("") + "|" + from; }

ProjectConflict ProjectConflict::read(const Obj& o) {
    return ProjectConflict{o.required<std::string>("path"), o.lenient<std::string>("savedAs"),
                           o.lenient<std::string>("from", ""), o.lenientTime("at")};
}

// The pointer leads into `computers`, so it holds only while this object lives and that list isn't
// changed. The first match wins; no match gives null.
const ProjectCopyView* ProjectCopies::computer(const std::string& machine) const {
    for (const auto& c : computers)
        if (c.machine == machine) return &c;
    return nullptr;
}

std::vector<ProjectCopyView> ProjectCopies::ordered() const {
    std::vector<ProjectCopyView> out = computers;
    std::stable_sort(out.begin(), out.end(), [](const ProjectCopyView& a, const ProjectCopyView& b) {
        int ra = copyKindRank(a.kind), rb = copyKindRank(b.kind);
        if (ra != rb) return ra < rb;
        // Compares bytes, so "Studio" comes before "mini".
        return a.machine < b.machine;
    });
    return out;
}

std::optional<std::string> ProjectCopies::conflictWords() const {
    // A set, because one file can be in several conflicts: "a.txt" from two computers and "b.txt"
    // from one make "2 files".
    std::set<std::string> paths;
    for (const auto& c : conflicts) paths.insert(c.path);
    if (paths.empty()) return std::nullopt;
    std::string count = paths.size() == 1 ? "1 file" : std::to_string(paths.size()) + " files";
    return count + " changed on both \u2014 kept side by side";
}

std::string ProjectCopies::summary(platform::Date now) const {
    std::vector<std::string> phrases;
    // The main computer is taken from `home`, not from the list, so it is named even if the list
    // has no view of it.
    if (home) phrases.push_back("Main on " + *home);
    for (const auto& c : computers) {
        // Main, own and unknown copies are skipped; the rest follow in the order the hub sent, not
        // that of ordered().
        if (c.kind.kind() != CopyKind::Case::copy) continue;
        std::string phrase = "copy on " + c.machine;
        // Freshness begins with a capital for use on its own; after the comma it goes on in small
        // letters.
        if (auto f = c.freshness(now)) phrase += ", " + platform::lowercased(*f);
        phrases.push_back(std::move(phrase));
    }
    // Also the answer when computers are listed but none is a plain copy and no home is given.
    if (phrases.empty()) return "No computer has said it has this project";
    std::string out;
    for (const auto& p : phrases) out += (out.empty() ? "" : " \u00B7 ") + p;
    return out;
}

ProjectCopies ProjectCopies::read(const Obj& o) {
    ProjectCopies c;
    c.project = o.required<std::string>("project");
    c.home = o.lenient<std::string>("home");
    c.computers = o.lenientList<ProjectCopyView>("computers");
    c.lease = o.lenient<ProjectLease>("lease");
    c.conflicts = o.lenientList<ProjectConflict>("conflicts");
    return c;
}

ProjectCopiesList ProjectCopiesList::read(const Obj& o) {
    return ProjectCopiesList{o.lenientList<ProjectCopies>("projects")};
}

RelinkAnswer RelinkAnswer::read(const Obj& o) {
    // These use optional where the reports above use lenient, in keeping with the strict reading
    // of this reply.
    return RelinkAnswer{o.required<std::string>("state"), o.optional<std::string>("folder"),
                        o.optional<std::string>("detail")};
}

Ordered CopiesReadInput::toJson() const {
    Ordered out = Ordered::object();
    platform::json::putOptional(out, "project", project);
    return out;
}

Ordered CopiesKeepInput::toJson() const {
    Ordered out = Ordered::object();
    out["project"] = project;
    out["computer"] = computer;
    out["on"] = on;
    out["clientId"] = clientId;
    return out;
}

Ordered CopiesRelinkInput::toJson() const {
    Ordered out = Ordered::object();
    out["project"] = project;
    out["computer"] = computer;
    // Both sides are made Ordered first; beside a plain string, nullptr would be converted to a
    // string instead of becoming JSON null.
    out["folder"] = folder ? Ordered(*folder) : Ordered(nullptr);
    out["clientId"] = clientId;
    return out;
}

}  // namespace velto::kit
