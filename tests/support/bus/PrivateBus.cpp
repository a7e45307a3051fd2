/*
 * Runs a dbus-daemon of the test's own, with its configuration, socket, service files and log in a
 * temporary folder. The constructor starts it and waits for the address it prints on a pipe; if a
 * step fails, problem_ says why. A positive pid_ marks a child still to be reaped, by kill or by
 * the destructor.
 */
#include "tests/support/bus/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace velto::test {

namespace {

constexpr const char* daemonProgram = "/usr/bin/dbus-daemon";

// The policy lets any connection own any name, send to any destination and see messages meant for
// others. The paths go into the XML unescaped.
std::string configuration(const std::filesystem::path& socket, const std::filesystem::path& services) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" + socket.string() + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <servicedir>" + services.string() + "</servicedir>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

}  // namespace

PrivateBus::PrivateBus(const std::vector<Activatable>& activatable) {
    if (::access(daemonProgram, X_OK) != 0) {
        problem_ = std::string(daemonProgram) + " is not installed";
        return;
    }
    std::filesystem::create_directories(folder_ / "services");
    // A service named "a.b" with exec "/bin/x" becomes services/a.b.service, holding Name=a.b and
    // Exec=/bin/x.
    for (const auto& service : activatable)
        folder_.write("services/" + service.name + ".service",
                      "[D-BUS Service]\nName=" + service.name + "\nExec=" + service.exec + "\n");
    auto config = folder_.write("bus.conf", configuration(folder_ / "bus", folder_ / "services"));
    int out[2];
    // Both ends close when the daemon is executed; only the copy made on its descriptor 1 stays
    // open there.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        problem_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Its complaints (it can't raise its file limit when run as root) stay out of the test's output.
    auto complaints = folder_ / "daemon.log";
    posix_spawn_file_actions_addopen(&actions, 2, complaints.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv points into these strings, so they must not change before the spawn. --nofork keeps the
    // daemon in the process whose pid is stored.
    std::vector<std::string> arguments = {daemonProgram, "--config-file=" + config.string(), "--nofork",
                                          "--print-address=1"};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // An empty environment, so the daemon inherits none of the test's variables.
    char* envp[] = {nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, daemonProgram, &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        // posix_spawn returns its error number, so errno isn't used here.
        problem_ = std::string("couldn't start dbus-daemon: ") + std::strerror(spawned);
        return;
    }
    pid_ = pid;
    // The daemon prints its address once it listens.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string line;
    // The address may come in pieces, so reading goes on to a newline, the deadline or the end of
    // the pipe. That end shows only because this process has closed its own writing end.
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buffer[512];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // An empty first line counts as no address; anything after the newline is dropped.
    if (auto end = line.find('\n'); end != std::string::npos && end > 0) {
        address_ = line.substr(0, end);
    } else {
        problem_ = "dbus-daemon gave no address: " + folder_.read("daemon.log");
        // Resets pid_ too, leaving the destructor nothing to do.
        kill();
    }
}

// Waits for the daemon to exit before the members, the folder with its socket among them, are
// destroyed.
PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Ends the bus abruptly, with no chance to shut down, and returns once the process is reaped. A
// second call does nothing.
void PrivateBus::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the pid may be reused by another process, so it must not be signalled again.
    pid_ = -1;
}

}  // namespace velto::test
