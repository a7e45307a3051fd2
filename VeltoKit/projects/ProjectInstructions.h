#pragma once
// A project's instructions files as the hub reads, previews and saves them (20 s each). The kit checks no
// hashes and opens no path; each reply goes to the caller as read, hub failures unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/SwitchState.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

struct ProjectInstructionFile {
    std::string name;
    std::string path;
    std::string text;
    std::string sha256;
    std::int64_t bytes = 0;
    bool truncated = false;
    std::optional<platform::Date> changedAt;

    const std::string& id() const { return name; }
    // Fails only without a text "name".
    static ProjectInstructionFile read(const platform::json::Obj& o);
    bool operator==(const ProjectInstructionFile&) const = default;
};

// The reply of "project.instructions.read".
struct ProjectInstructions {
    SwitchState state = SwitchState::unknown;
    std::string detail;
    std::string project;
    std::optional<std::string> computer;
    std::vector<ProjectInstructionFile> files;

    static ProjectInstructions read(const platform::json::Obj& o);
    bool operator==(const ProjectInstructions&) const = default;
};

// What a save would change.
struct InstructionsPlan {
    std::string file;
    std::vector<SwitchHunk> hunks;
    std::string hash;

    // Fails without a text "hash".
    static InstructionsPlan read(const platform::json::Obj& o);
    bool operator==(const InstructionsPlan&) const = default;
};

// The reply of preview and save; only a reply that isn't an object fails.
struct InstructionsEdit {
    SwitchState state = SwitchState::unknown;
    std::string detail;
    std::string project;
    std::optional<std::string> computer;
    std::string name;
    std::optional<InstructionsPlan> plan;
    std::optional<ProjectInstructionFile> file;

    static InstructionsEdit read(const platform::json::Obj& o);
    bool operator==(const InstructionsEdit&) const = default;
};

// "project.instructions.read" {project}.
PlanCall<ProjectInstructions> projectInstructions(HubAPI& api, std::string project);
// "project.instructions.preview" {project, name, text, computer?}.
PlanCall<InstructionsEdit> previewInstructions(HubAPI& api, std::string name, std::string project, std::string text,
                                               std::optional<std::string> computer);
// "project.instructions.save" {project, name, text, computer?, hash, clientId}.
PlanCall<InstructionsEdit> saveInstructions(HubAPI& api, std::string name, std::string project, std::string text,
                                            std::string hash, std::optional<std::string> computer,
                                            std::string clientId);

}  // namespace velto::kit
