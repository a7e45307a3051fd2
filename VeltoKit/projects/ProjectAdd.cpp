/*
 * Turns orders for adding a project into JSON, reads the hub's replies, and sorts the outcome of
 * an attempt into one of six cases for the screen. The coroutines at the end send the orders
 * through HubAPI and hand back typed replies. ProjectAddResult::of then translates an answer that
 * arrived, while refused translates an error message with the help of the chosen computer's facts.
 * Both end in the small factories, which fill just the fields their case uses.
 */
#include "VeltoKit/projects/ProjectAdd.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

// These words go into the order's "kind" and are matched again by projectKindChoiceFromRaw; title
// is built from them too, so a change here shows up in all three places.
std::string_view rawValue(ProjectKindChoice kind) {
    switch (kind) {
    case ProjectKindChoice::code: return "code";
    case ProjectKindChoice::writing: return "writing";
    case ProjectKindChoice::research: return "research";
    case ProjectKindChoice::other: return "other";
    }
    return "other";
}

// Shifts the first letter to upper case by ASCII arithmetic: 'c' is 99, and 99 - 97 + 65 gives 67,
// 'C'. This needs a raw value that is not empty and starts with a to z, as all four do.
std::string title(ProjectKindChoice kind) {
    std::string t(rawValue(kind));
    t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
}

// The match is exact: "code" is found, the title "Code" is not.
std::optional<ProjectKindChoice> projectKindChoiceFromRaw(std::string_view text) {
    for (auto k : allProjectKindChoices)
        if (rawValue(k) == text) return k;
    return std::nullopt;
}

std::string_view rawValue(BringInMode mode) { return mode == BringInMode::use ? "use" : "copy"; }

std::optional<BringInMode> bringInModeFromRaw(std::string_view text) {
    if (text == "use") return BringInMode::use;
    if (text == "copy") return BringInMode::copy;
    return std::nullopt;
}

// Name and clientId are written even when empty. Mode isn't tied to fromFolder here;
// ProjectAddForm::order is what sets the two together.
Ordered NewProject::toJson() const {
    Ordered out = Ordered::object();
    out["name"] = name;
    platform::json::putOptional(out, "category", category);
    if (kind) out["kind"] = std::string(rawValue(*kind));
    platform::json::putOptional(out, "what", what);
    platform::json::putOptional(out, "computer", computer);
    platform::json::putOptional(out, "fromFolder", fromFolder);
    if (mode) out["mode"] = std::string(rawValue(*mode));
    out["clientId"] = clientId;
    return out;
}

Ordered MakeFolderOrder::toJson() const {
    Ordered out = Ordered::object();
    platform::json::putOptional(out, "computer", computer);
    out["clientId"] = clientId;
    return out;
}

ProjectCategories::Category ProjectCategories::Category::read(const Obj& o) {
    return Category{o.required<std::string>("name"), o.required<std::int64_t>("projects")};
}

// The connection is looked at first, so the folder flag has no effect on the words for a computer
// that isn't connected.
std::string ProjectCategories::Computer::words() const {
    if (!connected) return "not connected";
    return projectsFolder ? "connected, has the projects folder" : "connected, no projects folder yet";
}

ProjectCategories::Computer ProjectCategories::Computer::read(const Obj& o) {
    // The values are matched to the fields by position. The two flags have the same type, so
    // swapping them in the struct would still compile and mix up their meanings.
    return Computer{o.required<std::string>("name"), o.required<bool>("connected"), o.required<bool>("projectsFolder")};
}

// Gives back a copy, which stays valid without this object. Asking with no name does not fall back
// to defaultComputer.
std::optional<ProjectCategories::Computer> ProjectCategories::computer(const std::optional<std::string>& name) const {
    if (!name) return std::nullopt;
    for (const auto& c : computers)
        if (c.name == *name) return c;
    return std::nullopt;
}

ProjectCategories ProjectCategories::read(const Obj& o) {
    ProjectCategories c;
    c.categories = o.lenientList<Category>("categories");
    c.computers = o.lenientList<Computer>("computers");
    c.defaultComputer = o.lenient<std::string>("defaultComputer");
    // A reply without this key counts as not ready.
    c.ready = o.lenient<bool>("ready", false);
    c.why = o.lenient<std::string>("why");
    c.missingFolder = o.lenient<std::string>("missingFolder");
    c.notice = o.lenient<std::string>("notice");
    return c;
}

ProjectAddAnswer ProjectAddAnswer::read(const Obj& o) {
    ProjectAddAnswer a;
    const std::string state = o.lenient<std::string>("state", "");
    // Any other word, or none, leaves the state at unknown, which ProjectAddResult::of handles on
    // its own.
    if (state == "done") a.state = State::done;
    else if (state == "exists") a.state = State::exists;
    else if (state == "failed") a.state = State::failed;
    a.detail = o.lenient<std::string>("detail", "");
    a.project = o.lenient<std::string>("project");
    a.computer = o.lenient<std::string>("computer");
    return a;
}

// Like the factories below, it sets only the fields of its case and leaves the rest at their
// defaults, so two results of one case compare equal when those fields do.
ProjectAddResult ProjectAddResult::added(std::string project, std::optional<std::string> computer, std::string detail) {
    ProjectAddResult r;
    r.kind = Case::added;
    r.project = std::move(project);
    r.computer = std::move(computer);
    r.detail = std::move(detail);
    return r;
}

ProjectAddResult ProjectAddResult::exists(std::string project, std::string detail) {
    ProjectAddResult r;
    r.kind = Case::exists;
    r.project = std::move(project);
    r.detail = std::move(detail);
    return r;
}

ProjectAddResult ProjectAddResult::noFolderYet(std::string computer) {
    ProjectAddResult r;
    r.kind = Case::noFolder;
    r.computer = std::move(computer);
    return r;
}

ProjectAddResult ProjectAddResult::folderGone(std::string computer, std::string path) {
    ProjectAddResult r;
    r.kind = Case::folderGone;
    r.computer = std::move(computer);
    r.path = std::move(path);
    return r;
}

ProjectAddResult ProjectAddResult::notConnected(std::string computer) {
    ProjectAddResult r;
    r.kind = Case::notConnected;
    r.computer = std::move(computer);
    return r;
}

ProjectAddResult ProjectAddResult::failed(std::string text) {
    ProjectAddResult r;
    r.kind = Case::failed;
    r.text = std::move(text);
    return r;
}

std::string_view ProjectAddResult::label() const {
    switch (kind) {
    case Case::added: return "Added";
    case Case::exists: return "Already exists";
    case Case::noFolder: return "No projects folder yet";
    case Case::folderGone: return "Projects folder is gone";
    case Case::notConnected: return "Not connected";
    case Case::failed: return "Didn't work";
    }
    return "Didn't work";
}

// A missing project name becomes an empty string and does not turn done or exists into a failure.
ProjectAddResult ProjectAddResult::of(const ProjectAddAnswer& answer) {
    switch (answer.state) {
    case ProjectAddAnswer::State::done: return added(answer.project.value_or(""), answer.computer, answer.detail);
    case ProjectAddAnswer::State::exists: return exists(answer.project.value_or(""), answer.detail);
    case ProjectAddAnswer::State::failed: return failed(answer.detail);
    case ProjectAddAnswer::State::unknown: break;
    }
    // An unknown state with a detail is shown as a failure with that text. Without one nothing
    // tells whether the hub acted, so the text leaves the outcome open and sends the user to look.
    if (!answer.detail.empty()) return failed(answer.detail);
    return failed("It may or may not have been added. Look at Projects in a minute.");
}

// An empty path counts as no path, so folderGone always has something to name.
ProjectAddResult ProjectAddResult::noFolder(const std::string& computer, const std::optional<std::string>& missing) {
    if (missing && !missing->empty()) return folderGone(computer, *missing);
    return noFolderYet(computer);
}

// The order of the tests matters: a lost connection outranks whatever the message says, and a
// computer that has its folder must have failed for another reason. Only then is the message
// searched, with case, for "projects folder". With a connected computer that lacks the folder, "no
// projects folder here" leads to noFolder and "name is taken" stays a plain failure.
ProjectAddResult ProjectAddResult::refused(const std::string& message,
                                           const std::optional<ProjectCategories::Computer>& computer,
                                           const std::optional<std::string>& missingFolder) {
    if (!computer) return failed(message);
    if (!computer->connected) return notConnected(computer->name);
    if (computer->projectsFolder) return failed(message);
    if (message.find("projects folder") == std::string::npos) return failed(message);
    return noFolder(computer->name, missingFolder);
}

PlanCall<ProjectCategories> projectCategories(HubAPI& api) {
    co_return co_await api.actionAs<ProjectCategories>("project.categories", Ordered::object());
}

// The order is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle once the call is suspended. The longer limit is passed explicitly.
PlanCall<ProjectAddAnswer> addProject(HubAPI& api, NewProject order) {
    co_return co_await api.actionAs<ProjectAddAnswer>("project.add", order.toJson(), platform::Duration(75));
}

// Both values are moved into a temporary order that is gone after this statement; only the
// finished JSON is kept for the call.
PlanCall<ProjectAddAnswer> makeProjectsFolder(HubAPI& api, std::optional<std::string> computer, std::string clientId) {
    auto input = MakeFolderOrder{std::move(computer), std::move(clientId)}.toJson();
    co_return co_await api.actionAs<ProjectAddAnswer>("project.folder.make", std::move(input));
}

}  // namespace velto::kit
