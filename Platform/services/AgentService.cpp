/*
 * Manages a background agent as a systemd user unit generated from a property list in the bundle.
 * The list's Label gives the unit name, so status, registration and removal all begin by reading
 * the list. Registration writes the unit file, reloads the manager and then enables the unit;
 * removal disables it, deletes the file and reloads. Answers from systemctl pass through one test
 * that tells a missing service manager from an ordinary refusal, because the two lead to different
 * results and clean-up. No state is kept between calls beyond the list's name and the place.
 */
#include "Platform/services/AgentService.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <asio/awaitable.hpp>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Text.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* agentsFolder = "Contents/Library/LaunchAgents";

// Leading blank lines are dropped first, so "\nFailed\nmore" gives "Failed"; text without a line
// break is returned whole.
std::string firstLine(std::string_view text) {
    text = trimAsciiStart(text, "\n ");
    return std::string(text.substr(0, text.find('\n')));
}

// A change that systemctl refused or couldn't make, in words for the log and the note.
std::optional<Error> changeFailure(const SystemctlAnswer& answer, std::string_view what) {
    // Tested before the status, so a run that timed out (124) or never started (-1) gives the
    // fixed reason and not a bare number.
    if (noServiceManager(answer)) return Error{noServiceManagerReason};
    if (answer.status == 0) return std::nullopt;
    std::string line = firstLine(answer.output);
    return Error{"systemctl --user " + std::string(what) + " failed (status " + std::to_string(answer.status) + ")" +
                 (line.empty() ? std::string() : ": " + line)};
}

enum class Entry { none, file, other };

// lstat doesn't follow links, so a masked unit, which is a link to /dev/null, is seen as other and
// not as the file it points to.
Entry entryAt(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Entry::none;
    return S_ISREG(st.st_mode) ? Entry::file : Entry::other;
}

}  // namespace

bool noServiceManager(const SystemctlAnswer& answer) {
    // These two statuses decide without looking at the text, and status 0 rules the case out
    // whatever was printed. Other statuses are judged by the messages below, since systemctl uses
    // the same exit codes for ordinary refusals.
    if (answer.status == -1 || answer.status == 124) return true;
    if (answer.status == 0) return false;
    const std::string_view out = answer.output;
    // A session bus that couldn't start the user's manager names it and why.
    const bool notStarted = out.find("org.freedesktop.systemd1") != std::string_view::npos &&
                            (out.find("exited with status") != std::string_view::npos ||
                             out.find("was not provided by any .service files") != std::string_view::npos);
    return (out.find("Failed to connect to") != std::string_view::npos && out.find("bus") != std::string_view::npos) ||
           out.find("System has not been booted with systemd") != std::string_view::npos || notStarted;
}

asio::awaitable<bool> serviceManagerAnswers(const SystemctlRun& systemctl) {
    std::vector<std::string> question{"show", "-p", "Version"};
    auto asking = systemctl(std::move(question), systemctlQuickLimit);
    const SystemctlAnswer answer = co_await std::move(asking);
    co_return !noServiceManager(answer);
}

// A relative or empty XDG_CONFIG_HOME is ignored: "conf" falls back to ~/.config/systemd/user,
// while "/data/conf" gives /data/conf/systemd/user.
fs::path userUnitFolder(const Environment& environment) {
    auto config = environment.find("XDG_CONFIG_HOME");
    fs::path base = config != environment.end() && !config->second.empty() && config->second.front() == '/'
                        ? fs::path(config->second)
                        : homeFolder(environment) / ".config";
    return base / "systemd" / "user";
}

AgentService::AgentService(std::string plistName, Place place) : plistName_(std::move(plistName)), place_(std::move(place)) {}

fs::path AgentService::plistPath() const { return place_.bundle / agentsFolder / plistName_; }

std::optional<std::string> AgentService::unit() const {
    auto job = readAgentJob(plistPath());
    if (!job) return std::nullopt;
    // readAgentJob only returns a list whose Label is present and names a unit, so the label can
    // be dereferenced here and in registerService.
    return unitName(*job->text("Label"));
}

asio::awaitable<ServiceStatus> AgentService::status() const {
    auto name = unit();
    if (!name) co_return ServiceStatus::notFound;
    // Without an entry in the unit folder the answer is known, and systemctl isn't run.
    if (entryAt(place_.unitFolder / *name) == Entry::none) co_return ServiceStatus::notRegistered;
    std::vector<std::string> question{"is-enabled", "--", *name};
    auto asking = place_.systemctl(std::move(question), systemctlQuickLimit);
    const SystemctlAnswer answer = co_await std::move(asking);
    if (noServiceManager(answer)) co_return ServiceStatus::notRegistered;
    std::string_view rest = answer.output;
    // The output has errors mixed in, so lines that aren't a known state are passed over and the
    // first known one decides. A warning followed by "enabled" gives enabled; "static" alone
    // matches nothing and ends as other.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = trimAsciiEnd(rest.substr(0, end), " \r");
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line == "enabled") co_return ServiceStatus::enabled;
        if (line == "masked" || line == "masked-runtime") co_return ServiceStatus::requiresApproval;
        if (line == "disabled") co_return ServiceStatus::notRegistered;
    }
    co_return ServiceStatus::other;
}

asio::awaitable<Result<Done>> AgentService::registerService() const {
    auto job = readAgentJob(plistPath());
    if (!job) co_return Error{"its property list " + plistName_ + " is missing or can't be read"};
    const std::string name = *unitName(*job->text("Label"));
    const auto facts = BundleFacts::at(place_.bundle);
    // The text is built before the disk is touched, so a job that can't be expressed as a unit
    // changes nothing.
    auto text = unitText(*job, place_.bundle, UnitParent{facts.identifier(), facts.version()});
    if (!text) co_return text.error();

    const fs::path path = place_.unitFolder / name;
    const Entry before = entryAt(path);
    if (before == Entry::other)
        co_return Error{name + " is masked or isn't a plain file, so it was left as it is"};
    // What was there before, so that a registration no service manager hears of leaves nothing behind.
    std::optional<std::string> earlier;
    if (before == Entry::file) {
        earlier = readFile(path);
        // Without the earlier text a rollback couldn't restore the file, so an unreadable one
        // stops the registration before it is overwritten.
        if (!earlier) co_return Error{"couldn't read " + path.string() + ", so it was left as it is"};
    }
    std::vector<fs::path> madeFolders;
    // Collects the folders that don't exist yet, deepest first. If only ~/.config exists, the list
    // is ~/.config/systemd/user, then ~/.config/systemd. The root is its own parent, which the
    // break catches.
    for (fs::path folder = place_.unitFolder; !folder.empty() && entryAt(folder) == Entry::none;
         folder = folder.parent_path()) {
        madeFolders.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    std::error_code ec;
    fs::create_directories(place_.unitFolder, ec);
    if (auto written = writeFileAtomically(path, *text, WriteOptions{0644, false}); !written) co_return written.error();

    // The manager must reload before the enable below, or it would start the unit from the text it
    // had loaded earlier.
    std::vector<std::string> reload{"daemon-reload"};
    auto reloading = place_.systemctl(std::move(reload), systemctlLimit);
    const SystemctlAnswer reloaded = co_await std::move(reloading);
    if (auto failed = changeFailure(reloaded, "daemon-reload")) {
        // Only a missing manager undoes the write, putting back the earlier text or deleting the
        // new file. After any other reload failure the new unit file stays.
        if (noServiceManager(reloaded)) {
            if (earlier) {
                (void)writeFileAtomically(path, *earlier, WriteOptions{0644, false});
            } else {
                ::unlink(path.c_str());
                // rmdir removes only empty folders, so the deepest-first order lets a parent go
                // after its child, and a folder that has gained other content is kept.
                for (const fs::path& folder : madeFolders) ::rmdir(folder.c_str());  // only while empty
            }
        }
        co_return *failed;
    }
    // A failure from here on returns the error and leaves the unit file in place, so status() asks
    // systemctl about it next time.
    std::vector<std::string> enable{"enable", "--now", "--", name};
    auto enabling = place_.systemctl(std::move(enable), systemctlLimit);
    const SystemctlAnswer enabled = co_await std::move(enabling);
    if (auto failed = changeFailure(enabled, "enable --now")) co_return *failed;
    co_return Done{};
}

asio::awaitable<Result<Done>> AgentService::unregisterService() const {
    auto name = unit();
    if (!name) co_return Error{"its property list " + plistName_ + " is missing or can't be read"};
    std::vector<std::string> disable{"disable", "--now", "--", *name};
    auto disabling = place_.systemctl(std::move(disable), systemctlLimit);
    const SystemctlAnswer disabled = co_await std::move(disabling);
    // The first error is remembered but doesn't end the removal: the file is still deleted and the
    // manager still reloaded, and the caller then gets that first error. So with no service
    // manager the unit file goes all the same.
    std::optional<Error> first = changeFailure(disabled, "disable --now");
    const fs::path path = place_.unitFolder / *name;
    // Only a plain file is deleted; a mask is a link and stays.
    if (entryAt(path) == Entry::file && ::unlink(path.c_str()) != 0 && !first)
        first = Error{"couldn't remove " + path.string() + ": " + std::strerror(errno)};
    // Reloading after the deletion makes the manager drop the unit it had loaded from that file.
    std::vector<std::string> reload{"daemon-reload"};
    auto reloading = place_.systemctl(std::move(reload), systemctlLimit);
    const SystemctlAnswer reloaded = co_await std::move(reloading);
    if (!first) first = changeFailure(reloaded, "daemon-reload");
    if (first) co_return *first;
    co_return Done{};
}

}  // namespace velto::platform
