#include "Platform/workspace/Workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <thread>

#include "Platform/foundation/BundleFacts.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

// Starts the program detached from the caller's input and output, and reaps it when it ends.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments, const Environment& env) {
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environmentStrings(env);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::vector<fs::path> searchPath(const Environment& env, const char* name, const char* fallback) {
    auto it = env.find(name);
    std::string text = it != env.end() && !it->second.empty() ? it->second : fallback;
    std::vector<fs::path> out;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ':');)
        if (!piece.empty() && piece.front() == '/') out.emplace_back(piece);
    return out;
}

}  // namespace

Workspace::Workspace(Environment environment, Starter start)
    : environment_(std::move(environment)), start_(std::move(start)) {
    if (!start_)
        start_ = [env = environment_](const std::string& program, const std::vector<std::string>& arguments) {
            return startDetached(program, arguments, env);
        };
}

Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

std::optional<std::string> Workspace::program(const std::string& name) const {
    for (const auto& folder : searchPath(environment_, "PATH", "/usr/bin:/bin")) {
        fs::path candidate = folder / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

bool Workspace::open(const fs::path& item) {
    auto opener = program("xdg-open");
    return opener && start_(*opener, {item.string()});
}

bool Workspace::openURL(const std::string& address) {
    // Anything else could be a file, or read as one of the opener's options.
    auto lower = address.substr(0, 8);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.starts_with("https://") && !lower.starts_with("http://")) return false;
    auto opener = program("xdg-open");
    return opener && start_(*opener, {address});
}

bool Workspace::reveal(const fs::path& item) {
    fs::path folder = item.has_parent_path() ? item.parent_path() : item;
    return open(folder);
}

std::optional<fs::path> Workspace::application(const std::string& id) const {
    std::vector<fs::path> roots;
    if (auto home = environment_.find("XDG_DATA_HOME"); home != environment_.end() && !home->second.empty() &&
                                                         home->second.front() == '/')
        roots.emplace_back(home->second);
    else
        roots.push_back(homeFolder(environment_) / ".local/share");
    for (auto& r : searchPath(environment_, "XDG_DATA_DIRS", "/usr/local/share:/usr/share")) roots.push_back(r);
    for (const auto& root : roots) {
        fs::path entry = root / "applications" / (id + ".desktop");
        std::error_code ec;
        if (fs::is_regular_file(entry, ec)) return entry;
    }
    return std::nullopt;
}

bool Workspace::openApplication(const fs::path& entry) {
    if (auto launch = program("gtk-launch")) return start_(*launch, {entry.stem().string()});
    if (auto gio = program("gio")) return start_(*gio, {"launch", entry.string()});
    return false;
}

bool Workspace::isRunning(const std::string& bundleID) const {
    std::error_code ec;
    for (fs::directory_iterator it(proc, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat facts {};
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
    return emulator && start_(*emulator, {"-e", "/bin/zsh", script.string()});
}

void Workspace::quit() {
    if (onQuit) onQuit();
}

}  // namespace velto::platform
