#pragma once
// A child process for tests that need another process: forked from the test, so running the test's own
// program, until its body execs another.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace velto::test {

// A process forked from this one, so running this very program: `body` takes its stand, tells the test a
// pid through `tell`, and the process then waits to be ended (by itself after 30 s at the latest).
struct Forked {
    pid_t pid = -1;
    pid_t told = -1;

    explicit Forked(const std::function<void(const std::function<void(pid_t)>& tell)>& body) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            ::alarm(30);
            body([&](pid_t p) { (void)!::write(ends[1], &p, sizeof p); });
            for (;;) ::pause();
        }
        ::close(ends[1]);
        if (pid > 0 && ::read(ends[0], &told, sizeof told) != sizeof told) told = -1;
        ::close(ends[0]);
    }
    ~Forked() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    bool running() const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    // Waits for the process to end; the signal that ended it, or 0.
    int endingSignal() {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        pid = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
};

}  // namespace velto::test
