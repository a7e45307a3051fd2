/*
 * Reads the hub's whole snapshot and answers small questions about it. decoded takes the raw
 * bytes, and Status::read hands each part to the read of its own type, with the rows of computers,
 * checks and add-ons defined elsewhere in the library. Nothing here changes a snapshot in place:
 * adding returns a copy, and visible and hiddenOnes return new lists.
 */
#include "VeltoKit/status/Status.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"

namespace velto::kit::status {

using platform::Date;
using platform::json::Obj;

ProjectInfo ProjectInfo::read(const Obj& o) {
    ProjectInfo p;
    // The id, name and category are required, so a project lacking one of them loses its row while
    // the other projects stay.
    p.id = o.required<std::string>("id");
    p.name = o.required<std::string>("name");
    p.category = o.required<std::string>("category");
    p.lastChanged = o.optional<Date>("lastChanged");
    p.description = o.optional<std::string>("description");
    p.hidden = o.lenient<bool>("hidden", false);
    return p;
}

Status::Hub Status::Hub::read(const Obj& o) {
    return Hub{o.lenient<std::string>("machine", ""), o.lenientTime("startedAt")};
}

Status::Health Status::Health::read(const Obj& o) {
    // A missing state is an empty optional, which never equals the word, so it counts as no
    // problem.
    return Health{o.lenient<std::string>("state") == "problem", o.lenient<std::string>("headline", ""),
                  o.lenientList<Problem>("problems")};
}

Status::Totals Status::Totals::read(const Obj& o) {
    return Totals{o.lenient<std::int64_t>("passing", 0), o.lenient<std::int64_t>("checked", 0),
                  o.lenient<std::int64_t>("machinesUp", 0), o.lenient<std::int64_t>("machines", 0),
                  o.lenient<std::int64_t>("cleanup", 0)};
}

Status::AddOnsList Status::AddOnsList::read(const Obj& o) {
    return AddOnsList{o.lenient<std::string>("machine", ""), o.lenientTime("at"), o.lenient<bool>("stale", false)};
}

Status Status::read(const Obj& o) {
    Status s;
    s.generatedAt = o.lenientTime("generatedAt");
    // The hub, health, totals and addOnsList have no default: each stays empty when it can't be
    // read, so a reader can tell missing totals from totals of zero.
    s.hub = o.lenient<Hub>("hub");
    s.health = o.lenient<Health>("health");
    s.totals = o.lenient<Totals>("totals");
    s.machines = o.lenientList<Machine>("machines");
    s.checks = o.lenientList<Check>("checks");
    s.attention = o.lenientList<AttentionGroup>("attention");
    s.attentionAt = o.lenientTime("attentionAt");
    s.addOns = o.lenientList<AddOn>("addOns");
    s.addOnsList = o.lenient<AddOnsList>("addOnsList");
    s.changes = o.lenientList<Change>("changes");
    s.autoAllow = o.lenientList<AutoAllowEntry>("autoAllow");
    s.mapUpdated = o.lenient<std::string>("mapUpdated");
    s.projects = o.lenientList<ProjectInfo>("projects");
    return s;
}

platform::Result<Status, platform::json::DecodeError> Status::decoded(std::string_view bytes) {
    return platform::json::decode<Status>(bytes);
}

namespace {

// ICU compares its own UTF-16 strings, hence the conversion. The piece's length is an int32_t, so
// the text must be shorter than 2 GiB.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Category and name of a folder path: leading slashes skipped, the first piece up to the next slash,
// the rest kept whole; no pieces at all gives the path itself as the name.
std::pair<std::string, std::string> categoryAndName(const std::string& path) {
    // For "/Work/site/blog" start is 1 and slash is 5, which gives the category "Work" and the
    // name "site/blog".
    const auto start = path.find_first_not_of('/');
    // Covers an empty path as well as one made only of slashes: "//" is its own name.
    if (start == std::string::npos) return {"", path};
    const auto slash = path.find('/', start);
    // A lone piece has no category, and one trailing slash is cut: "Work/" gives the name "Work".
    // Without a slash the count is huge, and substr stops at the end of the text.
    if (slash == std::string::npos || slash + 1 == path.size()) return {"", path.substr(start, slash - start)};
    return {path.substr(start, slash - start), path.substr(slash + 1)};
}

}  // namespace

Status Status::adding(const std::string& project, Date now) const {
    // Converted once, ahead of the loop, as it is compared with every row.
    const icu::UnicodeString wanted = unicode(project);
    // Case folding goes beyond plain lowercase: "Straße" and "STRASSE" count as the same id, so
    // the second adds no row.
    for (const auto& row : projects)
        if (unicode(row.id).caseCompare(wanted, U_FOLD_CASE_DEFAULT) == 0) return *this;
    auto [category, name] = categoryAndName(project);
    Status copy = *this;
    // The id keeps the path as given, leading slashes included. The name comes before the category
    // here, the reverse of the pair above, because the values fill ProjectInfo by position.
    copy.projects.push_back(ProjectInfo{project, std::move(name), std::move(category), now, std::nullopt, false});
    return copy;
}

HubState Status::autoAllowState() const {
    // The first check of that name decides if there are several.
    auto found = std::find_if(checks.begin(), checks.end(), [](const Check& c) { return c.name == "Auto-allow"; });
    return found == checks.end() ? HubState::unknown : found->state;
}

namespace {
// Both public lists come from this one test, so a project is in exactly one of them.
std::vector<ProjectInfo> hiddenAs(const std::vector<ProjectInfo>& projects, bool hidden) {
    std::vector<ProjectInfo> out;
    std::copy_if(projects.begin(), projects.end(), std::back_inserter(out),
                 [hidden](const ProjectInfo& p) { return p.hidden == hidden; });
    return out;
}
}  // namespace

std::vector<ProjectInfo> visible(const std::vector<ProjectInfo>& projects) { return hiddenAs(projects, false); }
std::vector<ProjectInfo> hiddenOnes(const std::vector<ProjectInfo>& projects) { return hiddenAs(projects, true); }

}  // namespace velto::kit::status
