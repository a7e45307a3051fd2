// Every test program starts from the same environment, whatever machine or desktop runs it: a home, a
// runtime folder and buses of its own, no display, one locale and one time zone. A test that needs a
// display, a bus or a program on the search path makes its own.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool isDesktopVariable(const std::string& name) {
    static const char* const prefixes[] = {"XDG_", "LC_", "VELTO_", "DBUS_", "GTK_", "QT_", "GNOME_", "KDE_", "GIO_"};
    for (const char* prefix : prefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    static const char* const names[] = {"DISPLAY",        "WAYLAND_DISPLAY", "XAUTHORITY", "LANGUAGE", "LANG",
                                        "TZ",             "BROWSER",         "TERMINAL",   "EDITOR",   "VISUAL",
                                        "SSH_AUTH_SOCK",  "PULSE_SERVER",    "DESKTOP_SESSION", "SESSION_MANAGER"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Where the tests find their own sources and build; the only variables of ours a test run keeps.
bool kept(const std::string& name) { return name == "VELTO_BINARY_DIR" || name == "VELTO_SOURCE_DIR"; }

fs::path makeHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "velto-test-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> drop;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        if (isDesktopVariable(name) && !kept(name)) drop.push_back(name);
    }
    for (const auto& name : drop) ::unsetenv(name.c_str());

    const fs::path home = makeHome();
    if (!home.empty()) {
        const fs::path runtime = home / "run";
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // Buses that nobody answers on, so no library finds the desktop's own.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (runtime / "no-session-bus").string()).c_str(), 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (runtime / "no-system-bus").string()).c_str(), 1);
    }
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("TZ", "UTC", 1);

    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (!home.empty()) {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    return status;
}
