/*
 * Runs set-up steps as script files and learns from other files how they ended. `start` removes
 * the bot's old status file, writes a new script, records the marker in `markers_` and only then
 * opens the script. `takeFinished` and `takeVanished` poll that map later and forget the bots they
 * report. The script from `terminalScript` deletes its pid file after leaving the status, and a
 * missing pid file doesn't count as a gone process, so a finished step isn't taken for a vanished
 * one.
 */
#include "VeltoConnect/providers/TerminalSteps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/PrivateFolder.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Uuid.h"

namespace velto::connect {

namespace fs = std::filesystem;

namespace {

std::optional<long long> decimal(std::string_view text) {
    return platform::readInteger(platform::trimAscii(text, platform::asciiWhitespace));
}

// Swaps only the last extension: `my.bot.finished` with `.pid` gives `my.bot.pid`, the path that
// `terminalScript` derives as well.
fs::path beside(const fs::path& marker, const char* extension) {
    fs::path out = marker;
    out.replace_extension(extension);
    return out;
}

// A new file only: an existing name or a link in its place fails rather than being written through.
bool writeNewScript(const fs::path& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        // A write may take only part of the text, so the loop goes on from `done`; an interrupted
        // call is repeated, and one that writes nothing counts as a failure.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The umask can clear bits of the mode given to `open`, so the mode is set again. Both calls
    // stand left of `&& ok`, so they run, and the descriptor is closed, after a failed write too.
    ok = ::fchmod(fd, 0700) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace

bool isStepName(std::string_view bot) {
    // With slashes refused below and no dot in front, neither ".." nor a hidden name gets through.
    // The length limit leaves room for the suffixes that `start` adds.
    if (bot.empty() || bot.front() == '.' || bot.size() > 128) return false;
    for (char c : bot)
        if (!(platform::isAsciiLetterOrDigit(c) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

bool stepProcessGone(const fs::path& marker) {
    auto text = platform::readFile(beside(marker, ".pid"), 64);
    // Without a pid file nothing is proved: the script may not have got that far, or may have
    // ended and removed it.
    if (!text) return false;
    auto pid = decimal(*text);
    // Zero and negative numbers would name process groups, not the script.
    if (!pid || *pid <= 0 || *pid > INT_MAX) return false;
    // Signal 0 sends nothing and only tests for the process. A failure with EPERM means that it
    // exists under another user, so ESRCH alone counts.
    return ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH;
}

std::optional<int> readStepStatus(const fs::path& marker) {
    auto text = platform::readFile(marker, 64);
    if (!text) return std::nullopt;
    auto value = decimal(*text);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

void pruneSteps(const fs::path& folder, platform::Date now, platform::Duration olderThan) {
    if (!platform::isPrivateFolder(folder)) return;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        // `lstat` takes the age of a link itself rather than of its target; an entry that has gone
        // meanwhile is skipped.
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        const double modified = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
        if (now.unixSeconds() - modified <= olderThan.count()) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

TerminalSteps::Start TerminalSteps::start(const SetupStep& step, const std::string& bot, bool running) {
    if (!setup_.withoutTerminal && !setup_.workspace.terminal()) return Start::notWritten;
    if (auto known = markers_.find(bot); running && known != markers_.end() && !stepProcessGone(known->second))
        return Start::stillRunning;  // raising its window has no stand-in here
    // The folder and the time are copied into the job, so it needs nothing of this object when it
    // runs. Entries older than 86400 seconds, one day, go.
    setup_.pool.post([folder = setup_.folder, now = setup_.clock.now()] { pruneSteps(folder, now, platform::Duration(86400)); });
    if (!isStepName(bot) || !setup_.script || !platform::makeOwnPrivateFolder(setup_.folder)) return Start::notWritten;
    const fs::path marker = setup_.folder / (bot + ".finished");
    std::error_code ignored;
    // A status left by an earlier run would make `takeFinished` report the new step as ended at
    // once.
    fs::remove(marker, ignored);
    // The random part gives each run a new name, which `writeNewScript` needs because it refuses
    // an existing one.
    const fs::path script = setup_.folder / (bot + "-" + platform::Uuid::random().text() + ".command");
    if (!writeNewScript(script, setup_.script(step, marker))) return Start::notWritten;
    auto next = markers_;
    next.insert_or_assign(bot, marker);
    assign(markers_, std::move(next));
    const bool opened = setup_.withoutTerminal ? runWithoutTerminal(script, bot) : setup_.workspace.openInTerminal(script);
    if (opened) return Start::started;
    forget(bot);
    return Start::notOpened;
}

bool TerminalSteps::runWithoutTerminal(const fs::path& script, const std::string& bot) const {
    platform::LaunchOptions launch{"/bin/zsh", {script.string()}, setup_.environment};
    launch.output = platform::LaunchOptions::Output::toFile;
    launch.outputFile = setup_.folder / (bot + ".text");
    launch.errors = true;
    // Not waited for by the model, but reaped by the shared reaper, or a finished script would look alive
    // to signal 0.
    return platform::launchDetached(launch);
}

std::vector<TerminalSteps::Finished> TerminalSteps::takeFinished() {
    std::vector<Finished> out;
    // Walks a copy, because `forget` erases from `markers_` inside the loop.
    const auto markers = markers_;
    for (const auto& [bot, marker] : markers) {
        std::error_code ec;
        // `symlink_status` doesn't follow links, so a dangling link counts as appeared too and is
        // cleared away.
        if (!fs::exists(fs::symlink_status(marker, ec))) continue;
        out.push_back(Finished{bot, readStepStatus(marker)});
        fs::remove(marker, ec);
        forget(bot);
    }
    return out;
}

std::vector<std::string> TerminalSteps::takeVanished(const std::function<bool(const std::string&)>& running) {
    std::vector<std::string> out;
    // A copy here as well, for the same reason as in `takeFinished`.
    const auto markers = markers_;
    for (const auto& [bot, marker] : markers)
        if (running(bot) && stepProcessGone(marker)) {
            forget(bot);
            out.push_back(bot);
        }
    return out;
}

void TerminalSteps::forget(const std::string& bot) {
    if (markers_.erase(bot)) changed();
}

}  // namespace velto::connect
