/*
 * Reads the hub's replies about a project's files into plain values and sends the four file
 * actions. A request is built as an ordered JSON object, goes out through actionAs(), and its
 * reply is parsed by the matching read(). Missing optional fields fall back to defaults, so a
 * sparse reply still gives a usable value. The actions are coroutines that take the HubAPI by
 * reference, so the caller must keep it alive until they finish.
 */
#include "VeltoKit/projects/ProjectFiles.h"

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/PathName.h"
#include "VeltoKit/foundation/ByteCount.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

// These words are matched against the hub's reply in ProjectFile::read(), so changing one makes
// files of that kind read as other.
std::string_view rawValue(ProjectFileKind kind) {
    switch (kind) {
    case ProjectFileKind::image: return "image";
    case ProjectFileKind::document: return "document";
    case ProjectFileKind::text: return "text";
    case ProjectFileKind::other: return "other";
    }
    return "other";
}

// The word sent to the hub as "kind"; title() has the wording for the screen, and the two differ,
// as in "images" and "Pictures".
std::string_view rawValue(ProjectFileFilter filter) {
    switch (filter) {
    case ProjectFileFilter::all: return "all";
    case ProjectFileFilter::images: return "images";
    case ProjectFileFilter::documents: return "documents";
    case ProjectFileFilter::text: return "text";
    }
    return "all";
}

std::string_view title(ProjectFileFilter filter) {
    switch (filter) {
    case ProjectFileFilter::all: return "All";
    case ProjectFileFilter::images: return "Pictures";
    case ProjectFileFilter::documents: return "Documents";
    case ProjectFileFilter::text: return "Notes and code";
    }
    return "All";
}

std::string ProjectFile::size() const { return byteCountWords(bytes); }

std::string ProjectFile::maker() const { return madeBy.value_or("In the folder"); }

ProjectFile ProjectFile::read(const Obj& o) {
    ProjectFile f;
    // The path is required because it also serves as the file's id and as the name's source:
    // without a name, "notes/plan.md" is called "plan.md".
    f.path = o.required<std::string>("path");
    f.name = o.lenient<std::string>("name").value_or(platform::lastPathComponent(f.path));
    const std::string kind = o.lenient<std::string>("kind", "");
    // A kind that matches none of the known words leaves the default, other.
    for (auto k : allProjectFileKinds)
        if (rawValue(k) == kind) f.kind = k;
    f.bytes = o.lenient<std::int64_t>("bytes", 0);
    f.modifiedAt = o.lenientTime("modifiedAt");
    // Compared as an optional, so a missing state simply means not too big.
    f.tooBig = o.lenient<std::string>("state") == std::optional<std::string>("too big");
    f.computer = o.lenient<std::string>("computer", "");
    f.madeBy = o.lenient<std::string>("madeBy");
    f.hasPreview = o.lenient<bool>("thumbnail", false);
    return f;
}

ProjectFilesList ProjectFilesList::make(SwitchState state, std::string detail, std::string project,
                                        std::optional<std::string> computer, std::vector<ProjectFile> files,
                                        std::optional<std::int64_t> total, bool truncated,
                                        std::optional<std::string> signature, std::optional<platform::Date> checkedAt) {
    ProjectFilesList l;
    l.state = state;
    l.detail = std::move(detail);
    l.project = std::move(project);
    l.computer = std::move(computer);
    // Must come before files is moved on the next line, or a missing total would count an emptied
    // list. A given total is kept as it is, so 40 files may come with a total of 200.
    l.total = total.value_or(static_cast<std::int64_t>(files.size()));
    l.files = std::move(files);
    l.truncated = truncated;
    l.signature = std::move(signature);
    l.checkedAt = checkedAt;
    return l;
}

// Copies the pictures among the files held here, in list order; files that total counts but the
// reply left out aren't included.
std::vector<ProjectFile> ProjectFilesList::images() const {
    std::vector<ProjectFile> out;
    for (const auto& f : files)
        if (f.kind == ProjectFileKind::image) out.push_back(f);
    return out;
}

ProjectFilesList ProjectFilesList::read(const Obj& o) {
    // The total is passed on as an optional with no default, so that make() can tell a missing
    // total from a real 0.
    return make(o.lenient<SwitchState>("state", SwitchState::unknown), o.lenient<std::string>("detail", ""),
                o.lenient<std::string>("project", ""), o.lenient<std::string>("computer"),
                o.lenientList<ProjectFile>("files"), o.lenient<std::int64_t>("total"), o.lenient<bool>("truncated", false),
                o.lenient<std::string>("signature"), o.lenientTime("checkedAt"));
}

ProjectFilePreview ProjectFilePreview::read(const Obj& o) {
    ProjectFilePreview p;
    p.state = o.lenient<SwitchState>("state", SwitchState::unknown);
    p.detail = o.lenient<std::string>("detail", "");
    p.path = o.lenient<std::string>("path", "");
    const std::string type = o.lenient<std::string>("type", "");
    // An unknown or missing type stays none. The type doesn't decide what is read below: data and
    // text are each taken when present.
    if (type == "image") p.type = Kind::image;
    else if (type == "text") p.type = Kind::text;
    // The picture travels as base64 text and is kept decoded.
    if (auto data = o.lenient<std::string>("data")) p.data = platform::base64Decode(*data);
    p.text = o.lenient<std::string>("text");
    p.truncated = o.lenient<bool>("truncated", false);
    p.hash = o.lenient<std::string>("hash");
    return p;
}

namespace {

Ordered filesProjectOnly(std::string project) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    return input;
}

}  // namespace

// The strings are taken by value, so they live in the coroutine's frame and the caller's own may
// go before the reply arrives.
PlanCall<ProjectFilesList> projectFiles(HubAPI& api, std::string project, ProjectFileFilter filter,
                                        std::int64_t limit) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    input["kind"] = std::string(rawValue(filter));
    input["limit"] = limit;
    co_return co_await api.actionAs<ProjectFilesList>("project.files.list", std::move(input));
}

// Here the path comes before the project, while the other actions take the project first. Both are
// strings, so swapped arguments still compile.
PlanCall<ProjectFilePreview> projectFilePreview(HubAPI& api, std::string path, std::string project,
                                                std::optional<std::int64_t> chars) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    input["path"] = std::move(path);
    // Without chars the key is left out of the request.
    platform::json::putOptional(input, "chars", chars);
    co_return co_await api.actionAs<ProjectFilePreview>("project.files.preview", std::move(input));
}

PlanCall<platform::Done> watchProjectFiles(HubAPI& api, std::string project) {
    // The reply is checked for failure and its content dropped, so Done says that the hub accepted
    // the call, not that anything in the files changed.
    auto reply = co_await api.actionAs<ActionDone>("project.files.watch", filesProjectOnly(std::move(project)));
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

PlanCall<platform::Done> refreshProjectFiles(HubAPI& api, std::string project) {
    auto reply = co_await api.actionAs<ActionDone>("project.files.refresh", filesProjectOnly(std::move(project)));
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

}  // namespace velto::kit
