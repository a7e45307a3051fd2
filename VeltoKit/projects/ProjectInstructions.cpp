/*
 * Reads, previews and saves a project's instructions files through three hub actions. Preview and
 * save build their input in one shared helper and get the same reply type, so they differ in the
 * action name and in the hash and clientId that a save adds. Replies are read leniently: few keys
 * are required, and a state that is absent becomes unknown.
 */
#include "VeltoKit/projects/ProjectInstructions.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

// The name is required because id() returns it; the other keys fall back to empty, zero, false or
// none. An empty text can therefore also mean that the reply carried no text.
ProjectInstructionFile ProjectInstructionFile::read(const Obj& o) {
    ProjectInstructionFile f;
    f.name = o.required<std::string>("name");
    f.path = o.lenient<std::string>("path", "");
    f.text = o.lenient<std::string>("text", "");
    f.sha256 = o.lenient<std::string>("sha256", "");
    f.bytes = o.lenient<std::int64_t>("bytes", 0);
    f.truncated = o.lenient<bool>("truncated", false);
    f.changedAt = o.lenientTime("changedAt");
    return f;
}

ProjectInstructions ProjectInstructions::read(const Obj& o) {
    // Braces fill the fields by position, so this list has to follow the order in which the struct
    // declares them.
    return ProjectInstructions{o.lenient<SwitchState>("state", SwitchState::unknown),
                               o.lenient<std::string>("detail", ""), o.lenient<std::string>("project", ""),
                               o.lenient<std::string>("computer"), o.lenientList<ProjectInstructionFile>("files")};
}

InstructionsPlan InstructionsPlan::read(const Obj& o) {
    InstructionsPlan p;
    p.file = o.lenient<std::string>("file", "");
    p.hunks = o.lenientList<SwitchHunk>("hunks");
    // Required, unlike the file name and hunks. A plan without it fails here, yet InstructionsEdit
    // reads its plan leniently, so the reply around it still comes through.
    p.hash = o.required<std::string>("hash");
    return p;
}

InstructionsEdit InstructionsEdit::read(const Obj& o) {
    return InstructionsEdit{o.lenient<SwitchState>("state", SwitchState::unknown),
                            o.lenient<std::string>("detail", ""),
                            o.lenient<std::string>("project", ""),
                            o.lenient<std::string>("computer"),
                            o.lenient<std::string>("name", ""),
                            o.lenient<InstructionsPlan>("plan"),
                            o.lenient<ProjectInstructionFile>("file")};
}

namespace {

// Project comes before name here, while the public functions take name first. Both are strings, so
// the compiler won't notice a swap at a call.
Ordered instructionsInput(std::string project, std::string name, std::string text, std::optional<std::string> computer,
                          std::optional<std::string> hash, std::optional<std::string> clientId) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    input["name"] = std::move(name);
    input["text"] = std::move(text);
    // An optional that is none leaves its key out of the input, so a preview carries neither hash
    // nor clientId.
    platform::json::putOptional(input, "computer", computer);
    platform::json::putOptional(input, "hash", hash);
    platform::json::putOptional(input, "clientId", clientId);
    return input;
}

}  // namespace

PlanCall<ProjectInstructions> projectInstructions(HubAPI& api, std::string project) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    co_return co_await api.actionAs<ProjectInstructions>("project.instructions.read", std::move(input));
}

PlanCall<InstructionsEdit> previewInstructions(HubAPI& api, std::string name, std::string project, std::string text,
                                               std::optional<std::string> computer) {
    co_return co_await api.actionAs<InstructionsEdit>(
        "project.instructions.preview",
        instructionsInput(std::move(project), std::move(name), std::move(text), std::move(computer), {}, {}));
}

PlanCall<InstructionsEdit> saveInstructions(HubAPI& api, std::string name, std::string project, std::string text,
                                            std::string hash, std::optional<std::string> computer,
                                            std::string clientId) {
    // The hash goes out as given, with no comparison on this side; a preview's plan has a hash
    // field to take it from.
    co_return co_await api.actionAs<InstructionsEdit>(
        "project.instructions.save", instructionsInput(std::move(project), std::move(name), std::move(text),
                                                       std::move(computer), std::move(hash), std::move(clientId)));
}

}  // namespace velto::kit
