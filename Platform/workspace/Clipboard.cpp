#include "Platform/workspace/Clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace velto::platform {
namespace {

std::optional<std::filesystem::path> onPath(const Environment& env, std::string_view name) {
    auto it = env.find("PATH");
    if (it == env.end()) return std::nullopt;
    std::stringstream dirs(it->second);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty() || dir.front() != '/') continue;
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

// Writes the text to the program's standard input and waits for it a short while: the clipboard
// programs hand the text to a server of their own and return.
bool runWithInput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const Environment& env, std::string_view input) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    std::vector<std::string> argStore{program.string()};
    argStore.insert(argStore.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = environmentStrings(env);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        return false;
    }
    // A program that stops reading must not stop this one.
    struct sigaction ignore {}, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    const char* at = input.data();
    std::size_t left = input.size();
    while (left > 0) {
        ssize_t n = write(fds[1], at, left);
        if (n <= 0) break;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    close(fds[1]);
    sigaction(SIGPIPE, &old, nullptr);

    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return left == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

}  // namespace

Clipboard::Clipboard(std::filesystem::path program, std::vector<std::string> arguments, Environment environment)
    : program_(std::move(program)), arguments_(std::move(arguments)), environment_(std::move(environment)) {}

std::optional<Clipboard> Clipboard::forSession(const Environment& env) {
    if (env.count("WAYLAND_DISPLAY"))
        if (auto p = onPath(env, "wl-copy")) return std::optional<Clipboard>(std::in_place, *p, std::vector<std::string>{"--type", "text/plain"}, env);
    if (env.count("DISPLAY"))
        if (auto p = onPath(env, "xclip")) return std::optional<Clipboard>(std::in_place, *p, std::vector<std::string>{"-selection", "clipboard", "-in"}, env);
    return std::nullopt;
}

Clipboard& Clipboard::general() {
    static Clipboard* board = [] {
        auto session = forSession(processEnvironment());
        return session ? new Clipboard(*session->program_, session->arguments_, session->environment_) : new Clipboard();
    }();
    return *board;
}

void Clipboard::setText(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_ = std::string(text);
    if (program_) runWithInput(*program_, arguments_, environment_, text);
}

std::optional<std::string> Clipboard::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

}  // namespace velto::platform
