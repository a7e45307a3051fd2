#include "Platform/dispatch/EndingSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

namespace {

constexpr int endings[] = {SIGTERM, SIGINT};

// The write end of the watch's pipe, for the handler.
std::atomic<int> heard{-1};

void onSignal(int signal) {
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
            if ((p[0].revents & POLLIN) != 0) break;
        }
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(options.grace.count()));
        for (;;) {
            char byte = 0;
            while (::read(pipe[0], &byte, 1) == 1) {
                if (options.onEnding) loop.post(options.onEnding);
            }
            pollfd p[2] = {{pipe[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int n = ::poll(p, 2, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            if (n > 0 && (p[1].revents & POLLIN) != 0) return;
        }
        std::function<void()> last;
        {
            MutexLock guard(lock);
            last = lastWords;
        }
        if (last) last();
        if (options.exit) options.exit(0);
        else std::_Exit(0);
    }
};

EndingSignals::EndingSignals(MainLoop& loop, Options options) : watch_(std::make_unique<Watch>(loop, std::move(options))) {
    Watch& w = *watch_;
    if (::pipe2(w.pipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(w.stop, O_CLOEXEC) != 0) return;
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

void EndingSignals::setLastWords(std::function<void()> lastWords) {
    MutexLock guard(watch_->lock);
    watch_->lastWords = std::move(lastWords);
}

}  // namespace velto::platform
