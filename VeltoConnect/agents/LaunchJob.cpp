/*
 * Reads the text of a systemd `show` answer into a job and lists what is wrong with that job as
 * seen from this copy of the application. fromShow settles the state, process, last exit, program
 * and penalty; problems compares these, the parent facts and the running path with the identity.
 * The kind given to a problem decides what follows in HealPlan: an earlier copy's job can be
 * repaired outright, while another copy's is normally put to the user first. jobProblems does this
 * for one agent after another, waiting for each reading before starting the next.
 */
#include "VeltoConnect/agents/LaunchJob.h"

#include <charconv>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Text.h"

namespace velto::connect {

namespace {

// systemd's own exit statuses for a start that failed before the program ran (EXIT_CHDIR .. EXIT_*).
constexpr std::int64_t firstSpawnStatus = 200;
constexpr std::int64_t lastSpawnStatus = 243;
// ExecMainCode of a program that exited (CLD_EXITED), as opposed to one killed by a signal.
constexpr std::int64_t exitedCode = 1;
constexpr std::int64_t configExit = 78;

bool inside(std::string_view path, std::string_view bundle) {
    // The character after the prefix must be a slash, or "/opt/V.app2/x" would pass as lying
    // inside "/opt/V.app".
    return path == bundle || (path.size() > bundle.size() && path.starts_with(bundle) && path[bundle.size()] == '/');
}

// The program of an ExecStart value: "{ path=/x/y ; argv[]=/x/y a ; ... }".
std::optional<std::string> execPath(std::string_view value) {
    const auto at = value.find("path=");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = value.substr(at + 5);
    // Cutting at " ;" rather than at a space keeps paths that contain spaces. Without that mark
    // the whole rest is taken.
    rest = rest.substr(0, rest.find(" ;"));
    if (!rest.starts_with("/")) return std::nullopt;
    return std::string(rest);
}

}  // namespace

std::string JobProblem::words() const {
    switch (kind) {
        case Kind::otherBundle:
        case Kind::earlierCopy: return text;
        case Kind::notLoaded: return "not loaded in systemd";
        case Kind::spawnFailed: return "spawn failed";
        case Kind::penaltyBox: return "in the penalty box";
        case Kind::configError: return "last exit 78 (EX_CONFIG)";
    }
    return text;
}

// Reads "78 x" as 78. The run of digits and minus signs must be one whole number, so "1-2", a lone
// "-", an empty value and one too large for 64 bits all give none.
std::optional<std::int64_t> leadingInteger(std::string_view value) {
    std::size_t n = 0;
    while (n < value.size() && ((value[n] >= '0' && value[n] <= '9') || value[n] == '-')) ++n;
    const std::string_view run = value.substr(0, n);
    std::int64_t out = 0;
    auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), out);
    if (run.empty() || ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
    return out;
}

namespace {

// The properties of a `show` answer, the first value of each kept.
std::map<std::string, std::string, std::less<>> shownValues(std::string_view output) {
    std::map<std::string, std::string, std::less<>> shown;
    while (!output.empty()) {
        const auto end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        // Splitting at the first "=" leaves later ones in the value, which ExecStart needs for its
        // "path=" part. A repeated key doesn't replace the value already stored.
        shown.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    return shown;
}

}  // namespace

std::optional<std::string> LaunchJob::unitFile(std::string_view output) {
    const auto shown = shownValues(output);
    auto it = shown.find("FragmentPath");
    // An empty or relative value isn't a usable file path and counts as no unit file.
    if (it == shown.end() || !it->second.starts_with("/")) return std::nullopt;
    return it->second;
}

LaunchJob LaunchJob::fromShow(std::string label, std::string_view output, std::int32_t status) {
    LaunchJob job;
    job.label = std::move(label);
    const auto shown = shownValues(output);
    auto value = [&](std::string_view key) -> std::string_view {
        auto it = shown.find(key);
        return it == shown.end() ? std::string_view() : std::string_view(it->second);
    };
    // A failed command and a unit that isn't loaded end alike, with only the label filled in;
    // problems then reports the job as not loaded and nothing more.
    if (status != 0 || value("LoadState") != "loaded") return job;
    job.loaded = true;

    const std::string_view result = value("Result");
    const bool exited = leadingInteger(value("ExecMainCode")) == exitedCode;
    const auto mainStatus = leadingInteger(value("ExecMainStatus"));
    // The status is compared only after a normal exit, because for a killed program the same
    // property holds the signal number. An exit with 203 lies within 200 to 243 and counts as a
    // failed spawn, which then takes precedence over SubState.
    const bool spawnFailed =
        result == "resources" || (exited && mainStatus && *mainStatus >= firstSpawnStatus && *mainStatus <= lastSpawnStatus);
    if (spawnFailed)
        job.state = "spawn failed";
    else if (!value("SubState").empty())
        job.state = std::string(value("SubState"));
    // systemd gives 0 when there is no main process. It must not be stored, since problems takes
    // any process id as a sign that the job is running.
    if (auto pid = leadingInteger(value("MainPID")); pid && *pid > 0) job.pid = pid;
    if (exited) job.lastExit = mainStatus;
    job.program = execPath(value("ExecStart"));
    job.penalty = result == "start-limit-hit";
    return job;
}

JobProblem LaunchJob::placeProblem(std::string words, std::string_view path, const ConnectIdentity& identity) const {
    const auto app = appBundle(path);
    if (app) {
        auto copy = copies.find(*app);
        // Only a copy whose facts are known can be recognised as an earlier one. A path in no
        // bundle, or in one not listed, falls through to another copy's problem.
        if (copy != copies.end() && copy->second.isEarlierCopy(identity)) return JobProblem::earlierCopy(std::move(words));
    }
    return JobProblem::otherBundle(std::move(words), app);
}

std::vector<JobProblem> LaunchJob::problems(const ConnectIdentity& identity) const {
    // The remaining checks would have nothing to compare, so this problem stands alone.
    if (!loaded) return {JobProblem::of(JobProblem::Kind::notLoaded)};
    std::vector<JobProblem> out;
    if (parentIdentifier && *parentIdentifier != identity.bundleID)
        out.push_back(JobProblem::otherBundle("it belongs to " + *parentIdentifier + ", not " + identity.bundleID, std::nullopt));

    const bool running = pid.has_value() || state == "running";
    // A running job whose program path is unknown gets the benefit of the doubt. Together with the
    // next check, a job registered by version 1.0 but running from inside this 1.1 bundle isn't
    // reported for its version, while a stopped one is.
    const bool runsFromHere = running && (!runningFrom || inside(*runningFrom, identity.bundlePath));
    if (parentVersion && identity.version && *parentVersion != *identity.version && !runsFromHere)
        out.push_back(JobProblem::earlierCopy("its parent bundle version is " + *parentVersion + ", this app's is " +
                                              *identity.version));
    if (program && !inside(*program, identity.bundlePath))
        out.push_back(placeProblem("it starts " + *program + ", not a program inside " + identity.bundlePath, *program,
                                   identity));
    // Checked apart from the unit's program, because a process can outlive a change of its unit.
    // One job can therefore report both.
    if (running && runningFrom && !inside(*runningFrom, identity.bundlePath))
        out.push_back(placeProblem("it is running " + *runningFrom + ", not a program inside " + identity.bundlePath,
                                   *runningFrom, identity));
    // Finds the words that fromShow puts in the state, whatever their case.
    if (platform::asciiLowercased(state.value_or("")).find("spawn failed") != std::string::npos)
        out.push_back(JobProblem::of(JobProblem::Kind::spawnFailed));
    if (penalty) out.push_back(JobProblem::of(JobProblem::Kind::penaltyBox));
    // An old exit status says nothing against a job that is running again.
    if (lastExit == configExit && !running) out.push_back(JobProblem::of(JobProblem::Kind::configError));
    return out;
}

asio::awaitable<AgentProblems> jobProblems(ConnectIdentity identity, AgentLabels labels, JobReader read) {
    AgentProblems out;
    for (ConnectAgent agent : allAgents) {
        auto label = labels.find(agent);
        // An agent without a label gets no entry at all, whereas a healthy one gets an empty list;
        // heal relies on that difference.
        if (label == labels.end()) continue;
        auto reading = read(label->second);
        const LaunchJob job = co_await std::move(reading);
        out[agent] = job.problems(identity);
    }
    co_return out;
}

}  // namespace velto::connect
