// Measures the release velto-connect on a private X server over the sample home (scripts/sample-connect):
// the first panel ("--picture", the test desktop) against a bare window (bare_panel, built beside this:
// Xlib, Cairo and Pango painting the panel's texts at the panel's size into the same kind of PNG), run
// alternately, each timed from exec to its picture written, with its CPU time and peak resident memory;
// then, running as usual, its resident memory once the panel shows, then, after one "Check for
// updates…" that fails (a loopback update address answering 404) and its notice answered with real
// clicks, its CPU time and wake-ups per second over 30 s of idling with the panel shown and again with
// it closed, read from /proc. Prints the figures beside the targets (first panel at most 1.25x the bare
// window's wall time, 2x its CPU time and 2x its memory; idle CPU under 0.1 %).
//
//   bench_connect_idle [program] [seconds of idle]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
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

int waitFor(pid_t pid, rusage* usage = nullptr) {
    int raw = 0;
    rusage ignored{};
    while (::wait4(pid, &raw, 0, usage ? usage : &ignored) < 0 && errno == EINTR) {}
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

// One start of a program that writes a picture and ends.
struct Run {
    double wallMs = 0;  // from exec until the picture file is closed after writing
    double cpuMs = 0;   // user and system time of the whole run
    double peakMiB = 0; // peak resident memory
};

std::optional<Run> timeToPicture(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
                                 const fs::path& png) {
    fs::remove(png);
    int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, png.parent_path().c_str(), IN_CLOSE_WRITE);
    const auto start = Clock::now();
    pid_t pid = spawn(command, environment);
    std::optional<double> wall;
    char buffer[4096];
    pollfd p{watch, POLLIN, 0};
    while (!wall && ::poll(&p, 1, 20000) > 0) {
        const auto seen = Clock::now();
        const ssize_t n = ::read(watch, buffer, sizeof(buffer));
        for (ssize_t at = 0; at < n;) {
            auto* event = reinterpret_cast<inotify_event*>(buffer + at);
            if (event->len && png.filename() == event->name)
                wall = std::chrono::duration<double, std::milli>(seen - start).count();
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    rusage usage{};
    if (waitFor(pid, &usage) != 0 || !wall) return std::nullopt;
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return Run{*wall, ms(usage.ru_utime) + ms(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024};
}

// The texts of a view tree's dump (`Text "..."` lines), unescaped.
std::vector<std::string> textsOf(const std::string& dump) {
    std::vector<std::string> out;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, 6, "Text \"") != 0) continue;
        std::string text;
        for (std::size_t i = at + 6; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                text += line[i] == 'n' ? '\n' : line[i];
            } else {
                text += line[i];
            }
        }
        out.push_back(std::move(text));
    }
    return out;
}

// A PNG's width and height, from its header.
std::optional<std::pair<int, int>> pngSize(const fs::path& png) {
    const std::string bytes = slurp(png);
    if (bytes.size() < 24) return std::nullopt;
    auto at = [&](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(bytes[i]) << 24 | static_cast<unsigned char>(bytes[i + 1]) << 16 |
                                static_cast<unsigned char>(bytes[i + 2]) << 8 | static_cast<unsigned char>(bytes[i + 3]));
    };
    return std::pair{at(16), at(20)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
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
    // The bare window paints what the panel shows, at its size.
    const fs::path panelPng = folder / "panel.png", barePng = folder / "bare.png";
    const auto first = timeToPicture({program, "--picture", panelPng.string()}, pictured, panelPng);
    const auto size = pngSize(panelPng);
    if (!first || !size) {
        std::fprintf(stderr, "The program wrote no picture.\n");
        updates.stop();
        serving.join();
        return 1;
    }
    std::vector<std::string> bare{BARE_PANEL_PROGRAM, barePng.string(), std::to_string(size->first),
                                  std::to_string(size->second)};
    for (auto& text : textsOf(slurp(fs::path(panelPng).replace_extension(".txt")))) bare.push_back(std::move(text));
    std::vector<Run> app, anchor;
    for (int i = 0; i < 9; ++i) {
        if (auto run = timeToPicture({program, "--picture", panelPng.string()}, pictured, panelPng)) app.push_back(*run);
        if (auto run = timeToPicture(bare, environment, barePng)) anchor.push_back(*run);
    }
    if (app.empty() || anchor.empty()) {
        std::fprintf(stderr, "%s wrote no picture.\n", app.empty() ? "The program" : "The bare window");
        updates.stop();
        serving.join();
        return 1;
    }
    auto medianOf = [](const std::vector<Run>& runs, double Run::*field) {
        std::vector<double> values;
        for (const auto& r : runs) values.push_back(r.*field);
        return median(values);
    };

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

    std::printf("first panel against a bare window painting its %zu texts at %dx%d, %zu and %zu runs, medians:\n",
                bare.size() - 4, size->first, size->second, app.size(), anchor.size());
    const struct {
        const char* name;
        double Run::*field;
        const char* unit;
        double target;
    } rows[] = {{"wall (exec to picture written)", &Run::wallMs, "ms", 1.25},
                {"CPU time", &Run::cpuMs, "ms", 2},
                {"peak resident memory", &Run::peakMiB, "MiB", 2}};
    for (const auto& row : rows) {
        const double mine = medianOf(app, row.field), theirs = medianOf(anchor, row.field);
        std::printf("  %-31s %7.1f %s against %7.1f %s: %.2fx (target at most %.2fx)\n", row.name, mine, row.unit, theirs,
                    row.unit, theirs > 0 ? mine / theirs : 0.0, row.target);
    }
    std::printf("resident memory with the panel shown: %.1f MiB\n", rss ? static_cast<double>(*rss) / 1024 : -1.0);
    std::printf("after a failed update check%s:\n", checked ? "" : " (NOT DONE: the notice wasn't found)");
    std::printf("idle over %d s with the panel shown: CPU %.4f %% (target under 0.1 %%), %.2f wake-ups per second\n",
                idleSeconds, shown.cpuPercent, shown.wakeups);
    std::printf("idle over %d s with the panel closed%s: CPU %.4f %% (target under 0.1 %%), %.2f wake-ups per second\n",
                idleSeconds, closed ? "" : " (NOT CLOSED)", hidden.cpuPercent, hidden.wakeups);
    std::printf("ended by SIGTERM with status %d%s\n", status, alive ? "" : " (it had already ended)");
    return 0;
}
