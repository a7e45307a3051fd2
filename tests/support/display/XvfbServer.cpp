/*
 * Starts an Xvfb process for tests and points DISPLAY at it. The constructor finds an executable,
 * spawns it with a pipe and blocks until the server writes its display number; a failure leaves
 * its reason in problem_ instead of throwing. sharedXvfb() builds one server on its first call and
 * returns that same one afterwards, while a UseDisplay swaps DISPLAY in the process environment
 * until it is destroyed. Check running() before making a UseDisplay, since display() is empty for
 * a server that didn't start.
 */
#include "tests/support/display/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Platform/foundation/Sanitizers.h"

#if defined(VELTO_LEAK_CHECK_AFTER_TESTS)
#include <gtest/gtest.h>
#if defined(VELTO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif
#endif

extern char** environ;

namespace velto::test {

namespace {

const char* const candidates[] = {"/usr/bin/Xvfb", "/bin/Xvfb", "/usr/local/bin/Xvfb"};

// Copies the text because a later setenv of the same name may invalidate the pointer getenv gave.
std::optional<std::string> getenvCopy(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// A variable that was unset before is removed again rather than left empty, since getenv tells the
// two apart.
void restore(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1); else ::unsetenv(name);
}

#if defined(VELTO_LEAK_CHECK_AFTER_TESTS)
// Looks for leaks once the tests are over, before the program's exit handlers run: what the display
// libraries' own exit handlers let go must not fail a program whose tests passed.
class LeakCheckBeforeExit : public ::testing::Environment {
public:
    void TearDown() override {
#if defined(VELTO_ADDRESS_SANITIZER)
        __lsan_do_leak_check();
#endif
    }
};
#endif

}  // namespace

XvfbServer::XvfbServer() {
    const char* program = nullptr;
    for (const char* c : candidates) {
        if (::access(c, X_OK) == 0) {
            program = c;
            break;
        }
    }
    if (!program) {
        problem_ = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = "couldn't make a pipe for Xvfb";
        return;
    }
    // Xvfb writes the display number it chose to the descriptor given by -displayfd.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{program, "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    // These pointers reach into the strings of args, so args must stay unchanged until the spawn
    // is done.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next, before any reading; while it stayed open, read could
    // not report end of file if Xvfb died early.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        problem_ = "couldn't start Xvfb";
        return;
    }
    pid_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Waits for the server itself to come up, not for a fixed time.
    while (::poll(&p, 1, 15000) > 0) {
        char buf[16];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
        // The number may come in pieces, so only the newline shows it is whole: "9" and then "9\n"
        // make 99.
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    if (number.empty() || number.find_first_of("0123456789") == std::string::npos) {
        problem_ = "Xvfb did not report a display";
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // Keeps the destructor from signalling a process id that has already been reaped.
        pid_ = -1;
        return;
    }
    display_ = std::atoi(number.c_str());
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

const XvfbServer& sharedXvfb() {
    static XvfbServer server;
#if defined(VELTO_LEAK_CHECK_AFTER_TESTS)
    // GoogleTest takes ownership of the environment, and the static makes the registration happen
    // once.
    [[maybe_unused]] static const auto* leakCheck = ::testing::AddGlobalTestEnvironment(new LeakCheckBeforeExit);
#endif
    return server;
}

UseDisplay::UseDisplay(const XvfbServer& server) {
    const std::pair<const char*, std::string> settings[] = {{"DISPLAY", server.display()}};
    for (const auto& [name, value] : settings) {
        old_.emplace_back(name, getenvCopy(name));
        ::setenv(name, value.c_str(), 1);
    }
}

// Nested objects must go in reverse order of creation, or an older DISPLAY overwrites the right
// one.
UseDisplay::~UseDisplay() {
    for (const auto& [name, value] : old_) restore(name.c_str(), value);
}

}  // namespace velto::test
