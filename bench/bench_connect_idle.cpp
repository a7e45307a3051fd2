// Measures the release velto-connect on a private X server over the sample home (scripts/sample-connect):
// the time from exec to the panel's picture written ("--picture", the test desktop), then, running as
// usual, its resident memory once the panel shows, then, after one "Check for updates…" that fails (a
// loopback update address answering 404) and its notice answered with real clicks, its CPU time and
// wake-ups per second over 30 s of idling with the panel shown and again with it closed, read from
// /proc. Prints the figures beside the targets (first panel under 150 ms, idle CPU under 0.1 %).
//
//   bench_connect_idle [program] [seconds of idle]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tests/support/display/XPointer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
            int displayPipe = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (displayPipe >= 0) posix_spawn_file_actions_adddup2(&actions, displayPipe, 3);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> texts;
    for (const auto& [name, value] : environment) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& t : texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(pid_t pid) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A private X server; its display number, read from -displayfd.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                    {{"PATH", "/usr/bin:/bin"}}, fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~Xvfb() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            waitFor(pid);
        }
    }
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// CPU time in nanoseconds and context switches (wake-ups) of every thread of a process.
struct Usage {
    std::uint64_t cpuNs = 0;
    std::uint64_t switches = 0;
};

Usage usageOf(pid_t pid) {
    Usage out;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::istringstream sched(slurp(task.path() / "schedstat"));
        std::uint64_t ns = 0;
        sched >> ns;
        out.cpuNs += ns;
        std::istringstream status(slurp(task.path() / "status"));
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                out.switches += std::stoull(line.substr(line.find(':') + 1));
        }
    }
    return out;
}

std::optional<long> residentKiB(pid_t pid) {
    std::istringstream status(slurp("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return std::nullopt;
}

// Milliseconds from exec until the picture file is closed after writing.
std::optional<double> timeToPicture(const std::string& program, const std::map<std::string, std::string>& environment,
                                    const fs::path& folder) {
    const fs::path png = folder / "panel.png";
    fs::remove(png);
    int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE);
    const auto start = Clock::now();
    pid_t pid = spawn({program, "--picture", png.string()}, environment);
    std::optional<double> out;
    char buffer[4096];
    pollfd p{watch, POLLIN, 0};
    while (!out && ::poll(&p, 1, 20000) > 0) {
        const auto seen = Clock::now();
        const ssize_t n = ::read(watch, buffer, sizeof(buffer));
        for (ssize_t at = 0; at < n;) {
            auto* event = reinterpret_cast<inotify_event*>(buffer + at);
            if (event->len && std::string(event->name) == "panel.png")
                out = std::chrono::duration<double, std::milli>(seen - start).count();
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    if (waitFor(pid) != 0) return std::nullopt;
    return out;
}

// Waits until the process has used no CPU time for a whole second (at most 20 s).
void untilStill(pid_t pid) {
    std::uint64_t last = 0;
    int still = 0;
    for (int i = 0; i < 200 && still < 10; ++i) {
        std::this_thread::sleep_for(100ms);
        const std::uint64_t now = usageOf(pid).cpuNs;
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

struct Idle {
    double cpuPercent = 0;
    double wakeups = 0;
};

Idle idleOver(pid_t pid, int seconds) {
    const Usage before = usageOf(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage after = usageOf(pid);
    return {static_cast<double>(after.cpuNs - before.cpuNs) / 1e9 / seconds * 100,
            static_cast<double>(after.switches - before.switches) / seconds};
}

// The first button of an alert is filled with the accent blue; the topmost run of it is the notice's.
std::optional<std::pair<int, int>> blueButton(const std::vector<std::uint32_t>& pixels, int width) {
    auto blue = [](std::uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return b > 190 && r < 90 && g > 60 && g < 170;
    };
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    for (int row = 0; row < height; ++row) {
        int first = -1, count = 0;
        for (int col = 0; col < width; ++col)
            if (blue(pixels[static_cast<std::size_t>(row * width + col)])) {
                if (first < 0) first = col;
                ++count;
            }
        if (count < 12) continue;
        int last = row;
        while (last + 1 < height && blue(pixels[static_cast<std::size_t>((last + 1) * width + first + count / 2)])) ++last;
        return std::pair{first + count / 2, (row + last) / 2};
    }
    return std::nullopt;
}

// Asks "Check for updates…" in the panel (the footer's row above "Quit") and answers the notice, whose
// button comes above any blue button the panel showed before.
bool failedCheck(const std::string& display) {
    velto::test::XPointer pointer(display);
    if (!pointer.connected()) return false;
    auto panel = pointer.find("Velto Connect");
    if (!panel) return false;
    const auto before = blueButton(pointer.pixels(*panel), panel->width);
    pointer.click(*panel, 60, panel->height - 44);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(100ms);
        panel = pointer.find("Velto Connect");
        if (!panel) return false;
        auto ok = blueButton(pointer.pixels(*panel), panel->width);
        if (ok && (!before || ok->second < before->second)) {
            pointer.click(*panel, ok->first, ok->second);
            std::this_thread::sleep_for(500ms);
            return true;
        }
    }
    return false;
}

// The agents keep "state.json" fresh while the computer is online; the sample is written once, so its
// stamp is moved an hour on to keep it online for the whole run.
void keepOnline(const fs::path& home) {
    const fs::path state = home / ".velto/run/connect/state.json";
    std::string text = slurp(state);
    const auto at = text.find("\"at\":\"");
    if (at == std::string::npos) return;
    const auto start = at + 6, end = text.find('"', start);
    const std::time_t later = std::time(nullptr) + 3600;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S.000Z", std::gmtime(&later));
    text.replace(start, end - start, stamp);
    std::ofstream(state) << text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 && *argv[1] ? argv[1] : VELTO_CONNECT_PROGRAM;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 30;
    Xvfb x;
    if (x.display.empty()) {
        std::fprintf(stderr, "Couldn't start Xvfb.\n");
        return 1;
    }
    char pattern[] = "/tmp/velto-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path home = folder / "home";
    if (waitFor(spawn({"/bin/bash", VELTO_SAMPLE_CONNECT, home.string()}, {{"PATH", "/usr/bin:/bin"}})) != 0) {
        std::fprintf(stderr, "Couldn't write the sample home.\n");
        return 1;
    }
    fs::create_directories(folder / "run");
    ::chmod((folder / "run").c_str(), 0700);
    keepOnline(home);
    // An update address that answers 404.
    httplib::Server updates;
    const int updatesPort = updates.bind_to_any_port("127.0.0.1");
    std::thread serving([&updates] { updates.listen_after_bind(); });
    fs::create_directories(folder / "config/velto/defaults");
    std::ofstream(folder / "config/velto/defaults/com.kestrelby.velto.connect.json")
        << "{\"updates.url\": \"http://127.0.0.1:" << updatesPort << "/manifest.json\"}\n";

    std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"},
                                                   {"HOME", home.string()},
                                                   {"XDG_RUNTIME_DIR", (folder / "run").string()},
                                                   {"XDG_CONFIG_HOME", (folder / "config").string()},
                                                   {"TMPDIR", folder.string()},
                                                   {"DISPLAY", x.display}};

    auto pictured = environment;
    pictured["VELTO_BOT_DESKTOP"] = "1";
    std::vector<double> launches;
    for (int i = 0; i < 7; ++i)
        if (auto ms = timeToPicture(program, pictured, folder)) launches.push_back(*ms);
    if (launches.empty()) {
        std::fprintf(stderr, "The program wrote no picture.\n");
        updates.stop();
        serving.join();
        return 1;
    }
    std::sort(launches.begin(), launches.end());

    // As usual: no test variables, one copy holding its place.
    pid_t pid = spawn({program}, environment);
    // The panel shows once the program stops working.
    untilStill(pid);
    const auto rss = residentKiB(pid);
    const bool checked = failedCheck(x.display);
    untilStill(pid);
    const Idle shown = idleOver(pid, idleSeconds);
    bool closed = false;
    {
        velto::test::XPointer pointer(x.display);
        if (auto panel = pointer.find("Velto Connect")) closed = pointer.close(*panel);
    }
    untilStill(pid);
    const Idle hidden = idleOver(pid, idleSeconds);
    const bool alive = ::kill(pid, 0) == 0;
    ::kill(pid, SIGTERM);
    const int status = waitFor(pid);
    updates.stop();
    serving.join();
    fs::remove_all(folder);

    std::printf("first panel (exec to picture written), %zu runs: median %.1f ms, best %.1f ms (target under 150 ms)\n",
                launches.size(), launches[launches.size() / 2], launches.front());
    std::printf("resident memory with the panel shown: %.1f MiB\n", rss ? static_cast<double>(*rss) / 1024 : -1.0);
    std::printf("after a failed update check%s:\n", checked ? "" : " (NOT DONE: the notice wasn't found)");
    std::printf("idle over %d s with the panel shown: CPU %.4f %% (target under 0.1 %%), %.2f wake-ups per second\n",
                idleSeconds, shown.cpuPercent, shown.wakeups);
    std::printf("idle over %d s with the panel closed%s: CPU %.4f %% (target under 0.1 %%), %.2f wake-ups per second\n",
                idleSeconds, closed ? "" : " (NOT CLOSED)", hidden.cpuPercent, hidden.wakeups);
    std::printf("ended by SIGTERM with status %d%s\n", status, alive ? "" : " (it had already ended)");
    return 0;
}
