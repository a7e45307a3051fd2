/*
 * Turns each ending signal into a byte on a pipe, which a watch thread polls. The first byte
 * starts the grace period; that byte and later ones post `onEnding` to the loop. When the deadline
 * passes, the thread runs the last words and ends the process. The deadline's extension and the
 * last words are set from other threads, so both sit under one lock. A second pipe lets the
 * destructor end the thread, which it joins before it closes the descriptors.
 */
#include "Platform/dispatch/EndingSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

namespace {

constexpr int endings[] = {SIGTERM, SIGINT};

std::chrono::steady_clock::duration steadyTicks(Duration d) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(d.count()));
}

// The write end of the watch's pipe, for the handler.
std::atomic<int> heard{-1};

void onSignal(int signal) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = heard.load();
    const char byte = static_cast<char>(signal);
    if (fd >= 0) (void)::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

struct EndingSignals::Watch {
    MainLoop& loop;
    Options options;
    Mutex lock;
    // Said last, by whichever thread ends the program; set again from the main loop.
    std::function<void()> lastWords GUARDED_BY(lock);
    // When the last steps after the loop's end may run until.
    std::optional<std::chrono::steady_clock::time_point> lastSteps GUARDED_BY(lock);
    // The watch is ending the process.
    bool ending GUARDED_BY(lock) = false;
    int pipe[2] = {-1, -1};
    // Written by the destructor: the watch ends.
    int stop[2] = {-1, -1};
    struct sigaction before[2] = {};
    std::thread thread;

    Watch(MainLoop& loop, Options given) : loop(loop), options(std::move(given)), lastWords(options.lastWords) {}

    void run() {
        // The first ending signal, or the destructor.
        for (;;) {
            pollfd p[2] = {{pipe[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
            const int n = ::poll(p, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || (p[1].revents & POLLIN) != 0) return;
            // The byte stays in the pipe, so the next loop reads it and posts `onEnding` for the
            // first signal too.
            if ((p[0].revents & POLLIN) != 0) break;
        }
        const auto graceEnds = std::chrono::steady_clock::now() + steadyTicks(options.grace);
        std::function<void()> last;
        for (;;) {
            char byte = 0;
            while (::read(pipe[0], &byte, 1) == 1) {
                if (options.onEnding) loop.post(options.onEnding);
            }
            pollfd p[2] = {{pipe[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
            std::chrono::milliseconds left;
            {
                // Decided under the lock, so that last steps allowed a moment ago are never cut short.
                MutexLock guard(lock);
                // The later one wins: with a grace of 1.5 s, 5 s allowed at 1 s moves the end to 6
                // s.
                const auto until = lastSteps ? std::max(graceEnds, *lastSteps) : graceEnds;
                // Rounded up, so 0.4 ms left waits 1 ms instead of counting as passed.
                left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    ending = true;
                    // Copied so that it runs without the lock, which `setLastWords` and
                    // `allowLastSteps` also take.
                    last = lastWords;
                    break;
                }
            }
            // Capped to fit poll's int; waking early only goes round again.
            const int n = ::poll(p, 2, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1'000'000'000)));
            if (n < 0 && errno == EINTR) continue;
            if (n > 0 && (p[1].revents & POLLIN) != 0) return;
        }
        if (last) last();
        if (options.exit) options.exit(0);
        else std::_Exit(0);
    }
};

EndingSignals::EndingSignals(MainLoop& loop, Options options) : watch_(std::make_unique<Watch>(loop, std::move(options))) {
    Watch& w = *watch_;
    // Non-blocking, so a full pipe can't hold up the handler and the draining read stops once the
    // pipe is empty.
    if (::pipe2(w.pipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(w.stop, O_CLOEXEC) != 0) return;
    // Set before the handlers go in, so the first signal already finds the pipe.
    heard.store(w.pipe[1]);
    for (std::size_t i = 0; i < std::size(endings); ++i) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(endings[i], &action, &w.before[i]);
    }
    w.thread = std::thread([&w] { w.run(); });
}

EndingSignals::~EndingSignals() {
    Watch& w = *watch_;
    // Without a thread no handler was installed, so there is none to put back.
    if (w.thread.joinable()) {
        const char byte = 0;
        (void)::write(w.stop[1], &byte, 1);
        w.thread.join();
        for (std::size_t i = 0; i < std::size(endings); ++i) ::sigaction(endings[i], &w.before[i], nullptr);
    }
    heard.store(-1);
    for (int fd : {w.pipe[0], w.pipe[1], w.stop[0], w.stop[1]})
        if (fd >= 0) ::close(fd);
}

bool EndingSignals::allowLastSteps(Duration limit) {
    Watch& w = *watch_;
    const auto until = std::chrono::steady_clock::now() + steadyTicks(limit);
    MutexLock guard(w.lock);
    if (w.ending) return false;
    // Only ever moves later: a shorter limit doesn't cut an earlier, longer one.
    if (!w.lastSteps || *w.lastSteps < until) w.lastSteps = until;
    return true;
}

void EndingSignals::setLastWords(std::function<void()> lastWords) {
    MutexLock guard(watch_->lock);
    watch_->lastWords = std::move(lastWords);
}

}  // namespace velto::platform
