/*
 * Runs a player program as a detached child and tracks its end through a state object shared with
 * the exit callback. Starting a sound first stops the previous one. Stopping signals the process
 * group, then waits for the callback to report the end.
 */
#include "Platform/notifications/SoundPlayer.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

struct SoundPlayer::Playing {
    std::shared_ptr<RunControl> control = std::make_shared<RunControl>();
    Mutex lock;
    std::condition_variable ended;
    bool done GUARDED_BY(lock) = false;
};

namespace {

// A file that can't be opened or holds fewer than four bytes fails the read and counts as no CAF
// file.
bool isCaf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::string_view(magic, 4) == "caff";
}

}  // namespace

SoundPlayer::SoundPlayer(std::string program, Environment environment, std::function<void()> beep)
    : program_(std::move(program)), environment_(std::move(environment)), beep_(std::move(beep)) {}

SoundPlayer::~SoundPlayer() { stop(); }

bool SoundPlayer::play(const std::filesystem::path& file) {
    stop();
    if (::access(program_.c_str(), X_OK) != 0 || !isCaf(file)) return false;
    auto playing = std::make_shared<Playing>();
    {
        MutexLock g(lock_);
        playing_ = playing;
    }
    // Nobody waits on a loop for it: the shared reaper tells its end.
    LaunchOptions launch{program_, {"--volume=65536", file.string()}, environment_};
    launch.output = LaunchOptions::Output::discard;
    // The callback holds its own reference, so the state outlives a stop() that gave up waiting.
    auto ended = [playing](int32_t) {
        MutexLock g(playing->lock);
        playing->done = true;
        playing->ended.notify_all();
    };
    // A failed launch is marked as ended here, or the next stop() would wait its full five
    // seconds.
    if (!launchDetached(launch, ended, playing->control)) ended(RunResult::couldNotStartStatus);
    return true;
}

void SoundPlayer::stop() {
    std::shared_ptr<Playing> playing;
    {
        MutexLock g(lock_);
        // Moving the pointer out leaves it null, so a second stop() returns at once, and the wait
        // below runs without holding lock_.
        playing = std::move(playing_);
    }
    if (!playing) return;
    stopProcessGroup(*playing->control);
    // The next sound starts only once this one is silent (SIGKILL follows 2 s after SIGTERM).
    MutexLock g(playing->lock);
    g.waitFor(playing->ended, std::chrono::seconds(5), [&]() REQUIRES(playing->lock) { return playing->done; });
}

void SoundPlayer::beep() {
    if (beep_) beep_();
}

}  // namespace velto::platform
