#pragma once
// This application copy's own facts, and those of other copies found on disk through the agents' jobs,
// with the rules for comparing their places.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto::connect {

struct ConnectIdentity {
    // The bundle's identifier; empty when it has none.
    std::string bundleID;
    std::optional<std::string> version;
    // Symbolic links resolved, trailing slashes removed.
    std::string bundlePath;
    std::optional<std::string> team;

    // The facts of the bundle at a path; the team is read by the caller (once per process).
    static ConnectIdentity of(const std::filesystem::path& bundle, std::optional<std::string> team);

    bool operator==(const ConnectIdentity&) const = default;
};

// Another copy of the application, found from a job's program or process.
struct CopyFacts {
    std::string app;
    std::optional<std::string> bundleID;
    std::optional<std::string> team;

    // The same team and identifier as this copy, lying where earlier copies are left.
    bool isEarlierCopy(const ConnectIdentity& identity) const;

    bool operator==(const CopyFacts&) const = default;
};

// The path with trailing slashes dropped; a lone "/" stays.
std::string withoutTrailingSlashes(std::string_view path);

// The application bundle within a path: "/" and the pieces up to the first one ending in ".app".
std::optional<std::string> appBundle(std::string_view path);

// In a Trash (".Trash", ".Trash-<uid>", or the freedesktop "Trash/files"), or set aside by an update
// ("Velto Updates/<id>/previous-<name>.app", or an "updates" folder of that shape).
bool isEarlierCopyPlace(std::string_view bundlePath);

}  // namespace velto::connect
