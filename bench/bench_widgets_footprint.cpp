// The widget extension's footprint: peak resident memory of the release velto-widgets for each kind and
// family, drawing a whole timeline (13 entries) and a gallery preview, under a private X server against
// the fake hub. The same run without a display stops before any window or GL driver is loaded, so the
// difference is what drawing costs. Target: under 30 MB.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fakes/FakeHub.h"
#include "tests/support/display/XvfbServer.h"

#ifndef VELTO_WIDGETS_PROGRAM
#error "VELTO_WIDGETS_PROGRAM names the program to measure"
#endif

namespace fs = std::filesystem;

namespace {

struct Peak {
    // Stays -1 when the program couldn't be started or waited for, so a run that never happened
    // can't pass for a success with 0 KB.
    int status = -1;
    long kilobytes = 0;
};

// Runs the program to its end and reads its peak resident set from the kernel's accounting.
Peak measure(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    // The pointers borrow from `args` and `environment`, which outlive the child because this
    // function waits for it. Both arrays need the closing null that posix_spawn looks for.
    std::vector<char*> argv{const_cast<char*>(VELTO_WIDGETS_PROGRAM)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The child gets these variables alone and inherits none, so a DISPLAY set for the benchmark
    // itself can't reach the run meant to have no display.
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Peak peak;
    if (posix_spawn(&pid, VELTO_WIDGETS_PROGRAM, &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child. RUSAGE_CHILDREN would give the largest of all
        // children so far, and a small run after a large one would show the large one's peak.
        if (wait4(pid, &status, 0, &usage) == pid) {
            // A death by signal becomes 128 plus its number, as in a shell, so signal 9 gives 137
            // and is never mistaken for exit code 0.
            peak.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            peak.kilobytes = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    return peak;
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

int main() {
    const auto& server = velto::test::sharedXvfb();
    if (!server.running()) {
        std::fprintf(stderr, "No X server for the footprint: %s\n", server.problem().c_str());
        return 1;
    }
    // Has to exist before install.json is written, since the file carries its port, and lives
    // until main returns, past the last run.
    velto::test::FakeHub hub;
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/velto-widgets-footprint-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    write(dir / "root/install.json", "{\"port\":" + std::to_string(hub.port()) + "}");
    write(dir / "root/keys/app", "vk_footprint_key\n");
    fs::create_directories(dir / "home");
    const std::vector<std::string> base{"VELTO_ROOT=" + (dir / "root").string(), "HOME=" + (dir / "home").string(),
                                        "XDG_CONFIG_HOME=" + (dir / "config").string(), "PATH=/usr/bin:/bin"};
    std::vector<std::string> withDisplay = base;
    withDisplay.push_back("DISPLAY=" + server.display());

    struct Widget {
        const char* kind;
        const char* family;
    } widgets[] = {{"plan-limits", "small"}, {"plan-limits", "medium"}, {"project-progress", "small"},
                   {"project-progress", "medium"}, {"project-progress", "large"}};
    std::printf("%-18s %-7s %14s %14s %16s\n", "kind", "family", "13 entries MB", "preview MB", "no window MB");
    bool within = true;
    for (const auto& w : widgets) {
        const std::string out = (dir / "out").string();
        std::vector<std::string> run{"run", "--kind", w.kind, "--family", w.family, "--out", out};
        std::vector<std::string> preview = run;
        preview.push_back("--preview");
        Peak timeline = measure(run, withDisplay);
        Peak gallery = measure(preview, withDisplay);
        // The run without a display is there for comparison: its exit status affects neither the
        // failure note nor the verdict.
        Peak headless = measure(run, base);
        std::printf("%-18s %-7s %14.1f %14.1f %16.1f%s\n", w.kind, w.family, timeline.kilobytes / 1024.0,
                    gallery.kilobytes / 1024.0, headless.kilobytes / 1024.0,
                    timeline.status == 0 && gallery.status == 0 ? "" : "  (a run failed)");
        // One miss makes the verdict false for good, yet the remaining widgets are still measured.
        // The limit is 30,720 KB and must be undercut: a peak of 30,719 KB passes although the
        // table rounds it to 30.0.
        within = within && timeline.status == 0 && gallery.status == 0 && timeline.kilobytes < 30 * 1024 &&
                 gallery.kilobytes < 30 * 1024;
    }
    std::error_code ec;
    // With an error code given, a failed clean-up neither throws nor changes the result.
    fs::remove_all(dir, ec);
    std::printf("%s\n", within ? "Every run stayed under 30 MB." : "Some run went over 30 MB or failed.");
    return within ? 0 : 1;
}
