#pragma once
// One agent's job as the user's service manager shows it, and what is wrong with it measured against
// this application copy: not loaded, set up by another copy or an earlier copy of this one, or failing
// to start (spawn failed, start limit hit, a configuration exit).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "VeltoConnect/agents/ConnectAgent.h"
#include "VeltoConnect/agents/ConnectIdentity.h"

namespace velto::connect {

struct JobProblem {
    enum class Kind { otherBundle, earlierCopy, notLoaded, spawnFailed, penaltyBox, configError };

    Kind kind = Kind::notLoaded;
    // The words of otherBundle and earlierCopy.
    std::string text;
    // otherBundle: the other application's bundle path, when known.
    std::optional<std::string> app;

    static JobProblem otherBundle(std::string text, std::optional<std::string> app) {
        return {Kind::otherBundle, std::move(text), std::move(app)};
    }
    static JobProblem earlierCopy(std::string text) { return {Kind::earlierCopy, std::move(text), std::nullopt}; }
    static JobProblem of(Kind kind) { return {kind, {}, std::nullopt}; }

    // The words used in detail lines.
    std::string words() const;

    bool operator==(const JobProblem&) const = default;
};

struct LaunchJob {
    std::string label;
    bool loaded = false;
    std::optional<std::string> state;
    std::optional<std::int64_t> pid;
    std::optional<std::int64_t> lastExit;
    // The registering application's identifier and version, as its unit file names them.
    std::optional<std::string> parentIdentifier;
    std::optional<std::string> parentVersion;
    std::optional<std::string> program;
    // Held back after too many starts (the start limit was hit).
    bool penalty = false;
    std::optional<std::string> runningFrom;
    // Keyed by appBundle() of the program and the running path.
    std::map<std::string, CopyFacts> copies;

    // The properties `show` is asked for, in its -p form.
    static constexpr const char* shownProperties =
        "LoadState,ActiveState,SubState,Result,ExecMainStatus,ExecMainCode,NRestarts,FragmentPath,ExecStart,MainPID";

    // From the answer of `systemctl --user show -p <shownProperties> -- <unit>`. Never fails: anything but a
    // loaded unit shown with status 0 is a job that isn't loaded.
    static LaunchJob fromShow(std::string label, std::string_view output, std::int32_t status);
    // The unit's file as that answer shows it (FragmentPath), when it is an absolute path; the file names
    // the application that registered the unit (platform::unitParent).
    static std::optional<std::string> unitFile(std::string_view output);

    std::vector<JobProblem> problems(const ConnectIdentity& identity) const;
    // The problem of a program or process path outside this copy.
    JobProblem placeProblem(std::string words, std::string_view path, const ConnectIdentity& identity) const;

    bool operator==(const LaunchJob&) const = default;
};

// The integer at the start of a value ("78: EX_CONFIG" gives 78), or none.
std::optional<std::int64_t> leadingInteger(std::string_view value);

using JobReader = std::function<platform::Awaitable<LaunchJob>(std::string label)>;
using AgentProblems = std::map<ConnectAgent, std::vector<JobProblem>>;

// Reads each labelled agent's job, one after the other, and checks it.
platform::Awaitable<AgentProblems> jobProblems(ConnectIdentity identity, AgentLabels labels, JobReader read);

}  // namespace velto::connect
