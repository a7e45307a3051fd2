#include "Platform/workspace/Clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

// Hands the text to the program on its standard input, a socket written with MSG_NOSIGNAL so that a
// program that stops reading gives an error here rather than a SIGPIPE for the whole process, and
// waits for it to finish (the clipboard programs hand the text to a server of their own and return).
// All of it within `limit`; past that the program is stopped.
bool runWithInput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const Environment& env, std::string_view input, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto msLeft = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(0, left.count()));
    };
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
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
    const char* at = input.data();
    std::size_t left = input.size();
    while (left > 0) {
        ssize_t n = send(fds[1], at, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fds[1], POLLOUT, 0};
            if (poll(&ready, 1, msLeft()) > 0) continue;
        }
        break;
    }
    close(fds[1]);

    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return left == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 || msLeft() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, msLeft())));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

}  // namespace

Clipboard::Clipboard(std::filesystem::path program, std::vector<std::string> arguments, Environment environment,
                     std::chrono::milliseconds limit)
    : program_(std::move(program)), arguments_(std::move(arguments)), environment_(std::move(environment)), limit_(limit) {}

Clipboard::~Clipboard() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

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
    if (!program_) return;
    toHandOver_ = text_;
    if (!worker_.joinable()) worker_ = std::thread([this] { handOver(); });
    changed_.notify_all();
}

void Clipboard::handOver() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return ending_ || toHandOver_; });
        if (!toHandOver_) return;
        std::string text = std::move(*toHandOver_);
        toHandOver_.reset();
        handingOver_ = true;
        lock.unlock();
        runWithInput(*program_, arguments_, environment_, text, limit_);
        lock.lock();
        handingOver_ = false;
        changed_.notify_all();
    }
}

void Clipboard::settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !toHandOver_ && !handingOver_; });
}

std::optional<std::string> Clipboard::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

}  // namespace velto::platform
