/*
 * Opens items, web addresses and applications by running the desktop's own helper programs. The
 * open calls pick a program and hand it to start(), which turns its exit status into a yes or no
 * told on the loop. Programs are looked up in the environment kept at construction, and run by an
 * injected starter or the default one built around launchDetached. openInTerminal() calls the
 * starter directly, and isRunning() starts nothing but reads the process folders.
 */
#include "Platform/workspace/Workspace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/ProgramPath.h"
#include "Platform/foundation/Text.h"

namespace velto::platform {

namespace fs = std::filesystem;

Workspace::Workspace(Environment environment, Starter start)
    : environment_(std::move(environment)), start_(std::move(start)) {
    if (!start_)
        start_ = [env = environment_](const std::string& program, const std::vector<std::string>& arguments, Ended ended) {
            // The opener's output is nobody's; only its end is kept. Whatever it starts runs on by itself.
            LaunchOptions launch{program, arguments, env};
            launch.output = LaunchOptions::Output::discard;
            // No loop waits on it; the shared reaper tells its end (handed to the loop when there is one).
            if (!launchDetached(launch, ended) && ended) ended(RunResult::couldNotStartStatus);
            // True even after a failed launch: when `ended` is set it has already been told, and
            // false here would make start() tell `opened` a second time.
            return true;
        };
}

Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

std::optional<std::string> Workspace::program(const std::string& name) const {
    if (auto found = findOnPath(environment_, name, "/usr/bin:/bin")) return found->string();
    return std::nullopt;
}

bool Workspace::start(const std::optional<std::string>& program, const std::vector<std::string>& arguments,
                      Opened opened) {
    Ended ended;
    if (opened && loop_) {
        // The lambda copies `opened` rather than moving it, because the failure path below still
        // has to call it.
        auto back = std::make_shared<LoopReturn<int>>(loop_->executor(),
                                                      [opened](int status) { opened(status == 0); });
        ended = [back](int status) { (*back)(status); };
    }
    // A program that wasn't found and a starter that returns false end alike: `opened` hears false
    // before this returns, with or without a loop.
    if (program && start_(*program, arguments, std::move(ended))) return true;
    if (opened) opened(false);
    return false;
}

bool Workspace::open(const fs::path& item, Opened opened) {
    return start(program("xdg-open"), {item.string()}, std::move(opened));
}

bool Workspace::openURL(const std::string& address, Opened opened) {
    // Anything else could be a file, or read as one of the opener's options.
    const auto lower = asciiLowercased(address.substr(0, 8));
    if (!lower.starts_with("https://") && !lower.starts_with("http://")) {
        if (opened) opened(false);
        return false;
    }
    return start(program("xdg-open"), {address}, std::move(opened));
}

bool Workspace::reveal(const fs::path& item, Opened opened) {
    // A bare name such as "notes.txt" has no parent path, so the item itself is opened then.
    fs::path folder = item.has_parent_path() ? item.parent_path() : item;
    return open(folder, std::move(opened));
}

std::optional<fs::path> Workspace::application(const std::string& id) const {
    std::vector<fs::path> roots;
    if (auto home = environment_.find("XDG_DATA_HOME"); home != environment_.end() && !home->second.empty() &&
                                                         home->second.front() == '/')
        roots.emplace_back(home->second);
    else
        roots.push_back(homeFolder(environment_) / ".local/share");
    auto dirs = environment_.find("XDG_DATA_DIRS");
    for (auto& r : searchFolders(dirs != environment_.end() && !dirs->second.empty() ? std::string_view(dirs->second)
                                                                                      : "/usr/local/share:/usr/share"))
        roots.push_back(r);
    // The user's folder was added first, so its entry wins over a system one with the same id.
    for (const auto& root : roots) {
        fs::path entry = root / "applications" / (id + ".desktop");
        std::error_code ec;
        if (fs::is_regular_file(entry, ec)) return entry;
    }
    return std::nullopt;
}

bool Workspace::openApplication(const fs::path& entry, Opened opened) {
    // gtk-launch is given the entry's name without ".desktop" ("org.demo" for
    // "/x/org.demo.desktop"), while gio is given the whole path.
    if (auto launch = program("gtk-launch")) return start(launch, {entry.stem().string()}, std::move(opened));
    return start(program("gio"), {"launch", entry.string()}, std::move(opened));
}

bool Workspace::isRunning(const std::string& bundleID) const {
    std::error_code ec;
    for (fs::directory_iterator it(proc, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The folder also holds entries such as "self" and "meminfo"; only names made wholly of
        // digits are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat facts {};
        // A process can end between the listing and this call, so a failure here skips that one
        // entry and the search goes on.
        if (::stat(it->path().c_str(), &facts) != 0 || facts.st_uid != ::getuid()) continue;
        std::error_code linkError;
        fs::path program = fs::read_symlink(it->path() / "exe", linkError);
        if (linkError) continue;
        fs::path bundle = bundlePathOf(program);
        if (bundle.extension() != ".app") continue;
        if (BundleFacts::at(bundle).identifier() == bundleID) return true;
    }
    return false;
}

std::optional<std::string> Workspace::terminal() const { return program("x-terminal-emulator"); }

bool Workspace::openInTerminal(const fs::path& script) {
    auto emulator = terminal();
    // The empty callback means nobody hears how the terminal ended; the result tells only whether
    // the starter took it.
    return emulator && start_(*emulator, {"-e", "/bin/zsh", script.string()}, {});
}

void Workspace::quit() {
    if (onQuit) onQuit();
}

}  // namespace velto::platform
