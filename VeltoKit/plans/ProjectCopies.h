#pragma once
// All copies of one project on the user's computers, as "project.copies.read" reports them, with the
// words that sum them up, and the inputs of the copies' actions.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/CopyPlace.h"
#include "VeltoKit/plans/ProjectLease.h"

namespace velto::kit {

// One computer's view of its copy. Read only.
struct ProjectCopyView {
    std::string machine;
    CopyKind kind = CopyKind::unknown("");
    bool online = false;
    std::optional<std::string> folder;
    bool keep = false;
    status::Proof fresh = status::Proof::unknown;
    std::optional<std::string> why;
    std::optional<platform::Date> syncedAt;
    std::optional<platform::Date> checkedAt;
    std::optional<std::string> head;
    std::optional<bool> dirty;
    std::optional<std::int64_t> files;
    std::optional<double> bytes;
    std::optional<std::string> problem;
    std::optional<platform::Date> problemAt;

    // The main copy is always fresh.
    CopyPlace place() const;
    // None for main and own copies.
    std::optional<std::string> freshness(platform::Date now) const;

    // Fails without a text "machine".
    static ProjectCopyView read(const platform::json::Obj& o);
    bool operator==(const ProjectCopyView&) const = default;
};

// A file changed on two computers, both versions kept.
struct ProjectConflict {
    std::string path;
    std::optional<std::string> savedAs;
    std::string from;
    std::optional<platform::Date> at;

    // path|savedAs|from
    std::string id() const;

    static ProjectConflict read(const platform::json::Obj& o);
    bool operator==(const ProjectConflict&) const = default;
};

struct ProjectCopies {
    std::string project;
    std::optional<std::string> home;
    std::vector<ProjectCopyView> computers;
    std::optional<ProjectLease> lease;
    std::vector<ProjectConflict> conflicts;

    const ProjectCopyView* computer(const std::string& machine) const;
    // Main, copy, own, then other kinds; by machine within a kind.
    std::vector<ProjectCopyView> ordered() const;
    // "3 files changed on both — kept side by side", or none.
    std::optional<std::string> conflictWords() const;
    // "Main on studio · copy on mini, not up to date".
    std::string summary(platform::Date now) const;

    static ProjectCopies read(const platform::json::Obj& o);
    bool operator==(const ProjectCopies&) const = default;
};

// The reply of "project.copies.read".
struct ProjectCopiesList {
    std::vector<ProjectCopies> projects;
    static ProjectCopiesList read(const platform::json::Obj& o);
    bool operator==(const ProjectCopiesList&) const = default;
};

// The reply of "project.copies.relink", passed on as it came; strict.
struct RelinkAnswer {
    std::string state;
    std::optional<std::string> folder;
    std::optional<std::string> detail;
    static RelinkAnswer read(const platform::json::Obj& o);
    bool operator==(const RelinkAnswer&) const = default;
};

// The reply of "project.copies.keep": any JSON.
struct CopiesKept {
    static CopiesKept read(const platform::json::Val&) { return {}; }
    bool operator==(const CopiesKept&) const = default;
};

struct CopiesReadInput {
    std::optional<std::string> project;
    platform::json::Ordered toJson() const;
};

struct CopiesKeepInput {
    std::string project;
    std::string computer;
    bool on = false;
    std::string clientId;
    platform::json::Ordered toJson() const;
};

// A folder of none is sent as null.
struct CopiesRelinkInput {
    std::string project;
    std::string computer;
    std::optional<std::string> folder;
    std::string clientId;
    platform::json::Ordered toJson() const;
};

}  // namespace velto::kit
