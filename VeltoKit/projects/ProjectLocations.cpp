/*
 * Lists, adds, removes and imports the places where projects are kept, through four hub actions
 * that share one reply type. Each action fills an order struct, turns it into JSON and awaits the
 * hub, whose reply is read into rows and an optional registry. Reading is mostly lenient: an
 * unknown word for a state, kind or source leaves that field at its default. The Row methods then
 * turn a row into the words shown for it.
 */
#include "VeltoKit/projects/ProjectLocations.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/PathName.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

std::string ProjectLocations::Row::title() const {
    // The home folder would otherwise be titled "~"; "~/Code/app" gives "app".
    if (shown == "~") return "Home";
    return platform::lastPathComponent(shown);
}

std::string ProjectLocations::Row::kindWords() const {
    // Tested before the kind, so the folder from Settings gets these words whatever its kind.
    if (source == Source::setting) return "Your Projects folder, set in Settings";
    if (kind == Kind::project) return source == Source::inPlace ? "A project kept where it is" : "A project folder";
    return "A projects folder";
}

std::string ProjectLocations::Row::line() const {
    // Comes before the count, so a missing place is reported as missing even if the row still
    // carries projects and names.
    if (!exists) return "Not on this computer right now. It stays on the list until you remove it.";
    if (projects == 0) return kind == Kind::project ? "No project here." : "No projects in it yet.";
    std::string out = projects == 1 ? "1 project: " : std::to_string(projects) + " projects: ";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    // The hub may name fewer projects than it counts. With projects 4, names a and b and clashes
    // 1, the line reads "4 projects: a, b and 2 more. 1 left out because another place has one
    // with the same name."
    if (projects > static_cast<std::int64_t>(names.size()))
        out += " and " + std::to_string(projects - static_cast<std::int64_t>(names.size())) + " more";
    out += ".";
    if (clashes >= 1)
        out += " " + std::to_string(clashes) + " left out because another place has one with the same name.";
    return out;
}

ProjectLocations::Row ProjectLocations::Row::read(const Obj& o) {
    Row r;
    r.path = o.lenient<std::string>("path", "");
    // Falls back to the path, which is why path has to be read first.
    r.shown = o.lenient<std::string>("shown").value_or(r.path);
    if (o.lenient<std::string>("kind") == std::optional<std::string>("project")) r.kind = Kind::project;
    const std::string source = o.lenient<std::string>("source", "");
    if (source == "setting") r.source = Source::setting;
    else if (source == "in-place") r.source = Source::inPlace;
    // True when the key is absent, so a reply that doesn't mention it isn't shown as a place gone
    // from the computer.
    r.exists = o.lenient<bool>("exists", true);
    r.projects = o.lenient<std::int64_t>("projects", 0);
    r.names = o.lenient<std::vector<std::string>>("names", {});
    r.clashes = o.lenient<std::int64_t>("clashes", 0);
    r.removable = o.lenient<bool>("removable", true);
    return r;
}

ProjectLocations::RegistryEntry ProjectLocations::RegistryEntry::read(const Obj& o) {
    RegistryEntry e;
    e.path = o.lenient<std::string>("path", "");
    e.shown = o.lenient<std::string>("shown").value_or(e.path);
    const std::string state = o.lenient<std::string>("state", "");
    // The hub's word "new" is a C++ keyword, so the enum calls it fresh.
    if (state == "new") e.state = State::fresh;
    else if (state == "already") e.state = State::already;
    else if (state == "missing") e.state = State::missing;
    e.note = o.lenient<std::string>("note", "");
    return e;
}

std::int64_t ProjectLocations::Registry::fresh() const {
    std::int64_t n = 0;
    // The comparison adds 1 or 0: entries new, already, new give 2.
    for (const auto& e : entries) n += e.state == RegistryEntry::State::fresh;
    return n;
}

ProjectLocations::Registry ProjectLocations::Registry::read(const Obj& o) {
    // Both keys are required, so a registry lacking either fails as a whole instead of passing for
    // an empty one. The reply below reads its registry leniently.
    return Registry{o.required<std::string>("file"), o.required<std::vector<RegistryEntry>>("entries")};
}

ProjectLocations ProjectLocations::read(const Obj& o) {
    ProjectLocations l;
    const std::string state = o.lenient<std::string>("state", "");
    if (state == "done") l.state = State::done;
    else if (state == "exists") l.state = State::exists;
    else if (state == "failed") l.state = State::failed;
    else if (state == "preview") l.state = State::preview;
    l.detail = o.lenient<std::string>("detail", "");
    l.computer = o.lenient<std::string>("computer");
    l.locations = o.lenientList<Row>("locations");
    l.projects = o.lenientList<std::string>("projects");
    l.registry = o.lenient<Registry>("registry");
    return l;
}

Ordered LocationsOrder::toJson() const {
    Ordered out = Ordered::object();
    // Without a computer the key is left out rather than sent as null; the same holds for the
    // other orders and for the import's file.
    platform::json::putOptional(out, "computer", computer);
    return out;
}

Ordered LocationAddOrder::toJson() const {
    Ordered out = Ordered::object();
    platform::json::putOptional(out, "computer", computer);
    out["path"] = path;
    out["kind"] = kind;
    out["clientId"] = clientId;
    return out;
}

Ordered LocationRemoveOrder::toJson() const {
    Ordered out = Ordered::object();
    platform::json::putOptional(out, "computer", computer);
    out["path"] = path;
    out["clientId"] = clientId;
    return out;
}

Ordered RegistryImportOrder::toJson() const {
    Ordered out = Ordered::object();
    platform::json::putOptional(out, "computer", computer);
    platform::json::putOptional(out, "file", file);
    // Sent even when false, so the hub is told outright whether to make changes or just try the
    // import.
    out["dryRun"] = dryRun;
    out["clientId"] = clientId;
    return out;
}

PlanCall<ProjectLocations> projectLocations(HubAPI& api, std::optional<std::string> computer) {
    // Made apart from the await: g++ 12 destroys a braced temporary twice in a statement that awaits.
    Ordered input = LocationsOrder{std::move(computer)}.toJson();
    co_return co_await api.actionAs<ProjectLocations>("project.locations.list", std::move(input));
}

PlanCall<ProjectLocations> addProjectLocation(HubAPI& api, std::string path, bool projectsFolder,
                                              std::optional<std::string> computer, std::string clientId) {
    // The flag becomes the hub's word for the kind, and "project" is the same word Row::read looks
    // for. The order is a named local, which keeps its braces out of the awaiting statement, as in
    // the two functions below.
    auto input = LocationAddOrder{std::move(computer), std::move(path), projectsFolder ? "folder" : "project",
                                  std::move(clientId)};
    co_return co_await api.actionAs<ProjectLocations>("project.locations.add", input.toJson());
}

PlanCall<ProjectLocations> removeProjectLocation(HubAPI& api, std::string path, std::optional<std::string> computer,
                                                 std::string clientId) {
    auto input = LocationRemoveOrder{std::move(computer), std::move(path), std::move(clientId)};
    co_return co_await api.actionAs<ProjectLocations>("project.locations.remove", input.toJson());
}

PlanCall<ProjectLocations> importRegistry(HubAPI& api, std::optional<std::string> file, bool dryRun,
                                          std::optional<std::string> computer, std::string clientId) {
    // The fields are filled by position: computer and file are both optional strings, so swapping
    // them would still compile and send each under the other's key.
    auto input = RegistryImportOrder{std::move(computer), std::move(file), dryRun, std::move(clientId)};
    co_return co_await api.actionAs<ProjectLocations>("project.locations.import", input.toJson());
}

}  // namespace velto::kit
