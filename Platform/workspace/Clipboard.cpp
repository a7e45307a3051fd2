#include "Platform/workspace/Clipboard.h"

#include <chrono>
#include <memory>
#include <vector>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/foundation/ProgramPath.h"

namespace velto::platform {
namespace {

// Hands the text to the program on its standard input and waits for it to finish (the clipboard
// programs hand the text to a server of their own and return). All of it within `limit`: past that the
// program's group is stopped, which ends a write it never read.
bool runWithInput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const Environment& env, std::string_view input, std::chrono::milliseconds limit) {
    LaunchOptions launch{program.string(), arguments, env};
    launch.output = LaunchOptions::Output::discard;
    launch.limit = std::chrono::duration_cast<Duration>(limit);
    // Stopped at the limit, it is gone before the next text is handed over.
    bool sent = false;
    const RunResult result = runAndWait(launch, std::string(input), true, &sent);
    return sent && !result.timedOut && result.status == 0;
}

}  // namespace

Clipboard::Clipboard(std::filesystem::path program, std::vector<std::string> arguments, Environment environment,
                     std::chrono::milliseconds limit)
    : program_(std::move(program)), arguments_(std::move(arguments)), environment_(std::move(environment)), limit_(limit) {}

Clipboard::~Clipboard() {
    {
        MutexLock lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::optional<Clipboard> Clipboard::forSession(const Environment& env) {
    if (env.count("WAYLAND_DISPLAY"))
        if (auto p = findOnPath(env, "wl-copy")) return std::optional<Clipboard>(std::in_place, *p, std::vector<std::string>{"--type", "text/plain"}, env);
    if (env.count("DISPLAY"))
        if (auto p = findOnPath(env, "xclip")) return std::optional<Clipboard>(std::in_place, *p, std::vector<std::string>{"-selection", "clipboard", "-in"}, env);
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
    MutexLock lock(mutex_);
    text_ = std::string(text);
    if (!program_) return;
    toHandOver_ = text_;
    if (!worker_.joinable()) worker_ = std::thread([this] { handOver(); });
    changed_.notify_all();
}

void Clipboard::handOver() {
    MutexLock lock(mutex_);
    for (;;) {
        lock.wait(changed_, [&]() REQUIRES(mutex_) { return ending_ || toHandOver_; });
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
    MutexLock lock(mutex_);
    lock.wait(changed_, [&]() REQUIRES(mutex_) { return !toHandOver_ && !handingOver_; });
}

std::optional<std::string> Clipboard::text() const {
    MutexLock lock(mutex_);
    return text_;
}

}  // namespace velto::platform
