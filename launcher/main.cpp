// Velto Connect Helper: launchd starts it with an agent's name; it finds the install root,
// runs that agent as its child, passes stop signals on and ends with the agent's status.
//
// Kept deliberately small: one thread, no heap of its own, every path in a fixed stack buffer.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int exitUsage = 64;     // EX_USAGE
constexpr int exitSystem = 71;    // EX_OSERR
constexpr int exitNotYet = 75;    // EX_TEMPFAIL

constexpr std::size_t folderBuffer = 900;
constexpr std::size_t fileBuffer = 1024;
constexpr std::size_t longestName = 32;

constexpr unsigned notInstalledPause = 60;
constexpr unsigned couldNotStartPause = 10;

// Written by the main flow and by pass_on; both are single words.
volatile pid_t child = 0;
volatile sig_atomic_t caught = 0;

extern "C" void pass_on(int signal) {
    pid_t running = child;
    if (running > 0) {
        kill(running, signal);
    } else {
        caught = signal;
    }
}

// Formats into buf; false when the text would not fit (including its terminating zero).
template <std::size_t N>
bool format(char (&buf)[N], const char* pattern, auto... values) {
    int n = std::snprintf(buf, N, pattern, values...);
    return n >= 0 && static_cast<std::size_t>(n) < N;
}

bool validName(const char* name) {
    std::size_t length = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
        if (++length > longestName) return false;
    }
    return length > 0;
}

bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

bool isLink(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool isFolder(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Someone running the launcher by hand asking what it does, rather than naming an agent.
bool asksForHelp(const char* name) { return std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0; }

bool blank(char c) { return c == ' ' || c == '\t'; }

// The root named by VELTO_ROOT, into root; false when it is unset, blank or too long,
// in which case the default rule decides.
bool rootFromVariable(const char* home, char (&root)[folderBuffer]) {
    const char* value = std::getenv("VELTO_ROOT");
    if (value == nullptr) return false;
    while (blank(*value)) ++value;
    std::size_t length = std::strlen(value);
    while (length > 0 && blank(value[length - 1])) --length;
    if (length == 0) return false;
    // Anything this long cannot make a root that fits; this also keeps the length an int.
    if (length >= folderBuffer) return false;
    int size = static_cast<int>(length);

    if (value[0] == '/') return format(root, "%.*s", size, value);
    if (length == 1 && value[0] == '~') return format(root, "%s", home);
    if (length >= 2 && value[0] == '~' && value[1] == '/') {
        value += 2;
        size -= 2;
    }
    return format(root, "%s/%.*s", home, size, value);
}

// The default rule; false when one of its paths does not fit.
bool defaultRoot(const char* home, char (&root)[folderBuffer]) {
    char velto[folderBuffer];
    char install[fileBuffer];
    char share[folderBuffer];
    char settings[fileBuffer];
    if (!format(velto, "%s/.velto", home)) return false;
    if (!format(install, "%s/install.json", velto)) return false;
    if (!format(share, "%s/.local/share/velto", home)) return false;
    if (!format(settings, "%s/.config/velto/settings.json", home)) return false;

    const char* chosen = velto;
    if (exists(install)) {
        chosen = velto;
    } else if (exists(share) || exists(settings)) {
        chosen = share;
    }
    return format(root, "%s", chosen);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !validName(argv[1]) || asksForHelp(argv[1])) {
        std::fputs("Velto Connect Helper starts one of Connect's agents: give its name, like helper or runner.\n",
                   stderr);
        return exitUsage;
    }
    const char* name = argv[1];

    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') return exitSystem;
        // The agent must see the same home folder that the root was found from.
        if (setenv("HOME", entry->pw_dir, 1) != 0) return exitSystem;
        home = std::getenv("HOME");
        if (home == nullptr) return exitSystem;
    }

    char root[folderBuffer];
    if (!rootFromVariable(home, root) && !defaultRoot(home, root)) return exitSystem;

    char agent[fileBuffer];
    if (!format(agent, "%s/agents/%s", root, name)) return exitSystem;

    if (access(agent, X_OK) != 0) {
        // Says what was found, so a mistyped name or a broken install isn't taken for one still to come.
        char agents[fileBuffer];
        if (!format(agents, "%s/agents", root)) return exitSystem;
        char target[fileBuffer];
        ssize_t targetLength = 0;
        if (exists(agent)) {
            std::fprintf(stderr, "Velto Connect Helper: %s isn't executable, so it can't be started.\n", agent);
        } else if (isLink(agent) && (targetLength = readlink(agent, target, sizeof target - 1)) > 0) {
            // An install that linked the agent and then lost what it linked to.
            std::fprintf(stderr, "Velto Connect Helper: %s points to %.*s, which isn't there.\n", agent,
                         static_cast<int>(targetLength), target);
        } else if (isFolder(agents)) {
            std::fprintf(stderr, "Velto Connect Helper: there's no agent called %s in %s.\n", name, agents);
        } else {
            std::fprintf(stderr, "Velto Connect Helper: %s isn't installed yet (the install writes it).\n", agent);
        }
        // Keeps launchd from restarting us in a tight loop until the install lands.
        sleep(notInstalledPause);
        return exitNotYet;
    }

    // Installed before the spawn so that a stop request arriving now is held for the agent
    // rather than ending the launcher alone. No SA_RESTART: a passed-on signal must interrupt
    // the wait below.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = pass_on;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    const int stopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    for (int signal : stopSignals) {
        if (sigaction(signal, &action, nullptr) != 0) return exitSystem;
    }

#ifdef VELTO_RAISE_BEFORE_SPAWN
    // Test builds only: a stop request that lands before the agent exists.
    raise(VELTO_RAISE_BEFORE_SPAWN);
#endif

    if (isFolder(agent)) {
        // A folder passes the execute check but can never be spawned; its error number alone says nothing.
        std::fprintf(stderr, "Velto Connect Helper couldn't start %s: it's a folder, not a program.\n", agent);
        sleep(couldNotStartPause);
        return exitSystem;
    }

    char* const arguments[] = {agent, nullptr};
    pid_t pid = 0;
    int failure = posix_spawn(&pid, agent, nullptr, nullptr, arguments, environ);
    if (failure != 0) {
        // The two a person can mend themselves are named; any other keeps only its number.
        if (failure == ENOEXEC) {
            std::fprintf(stderr, "Velto Connect Helper couldn't start %s: it isn't a program (error %d)\n", agent, failure);
        } else if (failure == ENOENT) {
            // The agent itself is there (it passed the checks above): its interpreter or loader is not.
            std::fprintf(stderr, "Velto Connect Helper couldn't start %s: the program that runs it isn't there (error %d)\n",
                         agent, failure);
        } else {
            std::fprintf(stderr, "Velto Connect Helper couldn't start %s: error %d\n", agent, failure);
        }
        sleep(couldNotStartPause);
        return exitSystem;
    }

    child = pid;
    int held = caught;
    if (held != 0) kill(pid, held);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return exitSystem;
    }
    // Once reaped, the id may be handed to another process: stop passing signals to it.
    child = 0;

    if (WIFSTOPPED(status)) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return exitSystem;
}
