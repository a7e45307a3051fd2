// Runs the real launcher as a child process, with a temp HOME, an explicit environment and
// small /bin/sh agents in temp roots.

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velto::test::readWholeFile;
using velto::test::TempDir;

namespace {

// Compared byte for byte with the launcher's standard error, so a change of wording there needs
// the same change here and in the two message builders below.
const std::string usage =
    "Velto Connect Helper starts one of Connect's agents: give its name, like helper or runner.\n";

std::string notInstalled(const std::string& path) {
    return "Velto Connect Helper: " + path + " isn't installed yet (the install writes it).\n";
}

// What was found, then the spawn call's own error number.
std::string couldNotStart(const std::string& path, const std::string& found, int error) {
    return "Velto Connect Helper couldn't start " + path + ": " + found + " (error " + std::to_string(error) + ")\n";
}

// Both paths come from macros that the build has to define; the tests start these programs as they
// were built.
fs::path launcherProgram() { return VELTO_HELPER_PROGRAM; }
fs::path probeProgram() { return VELTO_HELPER_PROBE_PROGRAM; }

// The condition is checked before the clock, so it runs at least once and a result that turns true
// during the last sleep still counts. The steady clock keeps the limit right when the wall clock
// is set.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// One launcher process. It gets a process group of its own, which the agent shares, so that
// whatever is left of either is killed when the test is over.
class Launched {
public:
    Launched(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const fs::path& outputs) {
        // Counts the launches of the whole test process, so that several runs in one test, which
        // share the outputs folder, keep separate files.
        static int runs = 0;
        ++runs;
        out_ = outputs / ("run-" + std::to_string(runs) + ".out");
        err_ = outputs / ("run-" + std::to_string(runs) + ".err");

        std::string programText = program.string();
        std::vector<char*> argv{programText.data()};
        // posix_spawn takes pointers to writable strings. argv and envp point into these copies,
        // which must stay alive and unchanged until the spawn call has returned.
        std::vector<std::string> argsCopy = args;
        for (auto& a : argsCopy) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envCopy = env;
        std::vector<char*> envp;
        for (auto& e : envCopy) envp.push_back(e.data());
        // The child gets exactly the given entries; nothing from the test's own environment
        // reaches it.
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Output goes to files rather than pipes: a test can read what has been written so far
        // while the launcher is still running, and no full pipe can block the child.
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t stops;
        sigemptyset(&stops);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&stops, s);
        // A signal mask and ignored signals survive into a new program. Clearing the mask and
        // resetting the four stop signals to their default makes the child start alike, whatever
        // the test runner was started with.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &stops);
        // Group 0 means a new group numbered like the child's own pid, which is what lets the
        // destructor address the group as -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
        // Without its flag each of the three attributes set above would be ignored.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // The error number is the return value, not errno. After a failure pid_ is set back to -1,
        // the value by which the destructor, poll and running know that there is no child.
        int failure = posix_spawn(&pid_, programText.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (failure != 0) {
            ADD_FAILURE() << "couldn't run " << programText << ": " << std::strerror(failure);
            pid_ = -1;
        }
    }

    ~Launched() {
        // The group is killed even when the launcher has already ended, since an agent may have
        // outlived it.
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        // No status yet means that the launcher hasn't been waited for. It is killed and reaped
        // here so that no zombie stays behind; once poll has reaped it, a second wait would have
        // no child to wait for.
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    // The launcher's wait status once it has ended, or nothing when it is still running.
    std::optional<int> poll() {
        // The system hands out a child's status only once, so the first one found is kept and
        // given again on later calls.
        if (status_ || pid_ <= 0) return status_;
        int status = 0;
        // With WNOHANG waitpid gives 0 while the child still runs, which leaves status_ empty.
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_;
    }

    std::optional<int> finish(std::chrono::milliseconds limit = 10s) {
        // The result of the wait isn't needed: status_ is still empty when the limit passed first.
        waitUntil([this] { return poll().has_value(); }, limit);
        return status_;
    }

    // Exit code when it exited normally; -1 when it was killed or is still running.
    int exitCode(std::chrono::milliseconds limit = 10s) {
        auto status = finish(limit);
        if (!status) {
            ADD_FAILURE() << "the launcher is still running";
            return -1;
        }
        // A launcher that dies of a signal is told apart from one that exits with 128 plus its
        // agent's signal number: a shell would show both as 143 for SIGTERM, but only the second
        // passes here.
        if (!WIFEXITED(*status)) {
            ADD_FAILURE() << "the launcher itself died of signal " << WTERMSIG(*status);
            return -1;
        }
        return WEXITSTATUS(*status);
    }

    // Asks the system through poll, so a launcher that has just ended is reaped by this call and
    // its status kept for exitCode.
    bool running() { return pid_ > 0 && !poll().has_value(); }
    void signal(int s) const { ::kill(pid_, s); }
    std::string out() const { return readWholeFile(out_); }
    std::string err() const { return readWholeFile(err_); }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    fs::path out_;
    fs::path err_;
};

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(launcherProgram())) << launcherProgram();
        fs::create_directories(home);
    }

    std::vector<std::string> environment(std::optional<std::string> veltoRoot = std::nullopt) const {
        // HOME is read at each call, so a test that replaces home gets the new one. PATH lets the
        // agents' scripts find commands such as sleep. Without an argument VELTO_ROOT is left
        // unset, which brings in the default rule.
        std::vector<std::string> env{"HOME=" + home.string(), "PATH=/usr/bin:/bin"};
        if (veltoRoot) env.push_back("VELTO_ROOT=" + *veltoRoot);
        return env;
    }

    // An agent at root/agents/name that runs body under /bin/sh.
    fs::path agent(const fs::path& root, const std::string& name, const std::string& body) const {
        fs::path p = root / "agents" / name;
        fs::create_directories(p.parent_path());
        // The write goes through tmp, which is given the path relative to its own folder, so root
        // has to lie inside tmp. The last argument makes the script executable.
        tmp.write(fs::relative(p, tmp.path()).string(), "#!/bin/sh\n" + body + "\n", true);
        return p;
    }

    // An agent that reports its path, its argument count and its HOME on standard output.
    fs::path reportingAgent(const fs::path& root, const std::string& name = "helper") const {
        // A run from root /r with home /h prints "/r/agents/helper|0|/h": $0 is the path the
        // launcher started, and 0 says that no argument was passed on.
        return agent(root, name, "printf '%s|%s|%s\\n' \"$0\" \"$#\" \"$HOME\"");
    }

    Launched launch(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const fs::path& program = launcherProgram()) const {
        // Launched can be neither copied nor moved; returning it unnamed builds it directly in the
        // caller's variable, so its destructor runs once, at the end of the caller's scope.
        return Launched(program, args, env, tmp.path());
    }

    void touch(const std::string& relativeToHome) const {
        tmp.write(fs::relative(home / relativeToHome, tmp.path()).string(), "{}\n");
    }

    // Has to stay before home and absRoot, which are built from it in the order of declaration.
    TempDir tmp;
    fs::path home = tmp / "home";
    fs::path absRoot = tmp / "abs-root";
};

// ---- the name ----

struct NameCase {
    const char* label;
    std::vector<std::string> args;
    bool accepted;
};

TEST_F(LauncherTest, NameRules) {
    // 26 letters, a hyphen and 5 more letters make the longest accepted name, 32 bytes; the 1 is
    // the literal's closing zero.
    static_assert(sizeof("abcdefghijklmnopqrstuvwxyz-abcde") == 32 + 1);
    const NameCase cases[] = {
        {"no argument", {}, false},
        {"empty", {""}, false},
        {"33 bytes", {std::string(33, 'a')}, false},
        {"upper-case letter", {"Helper"}, false},
        {"digit", {"helper2"}, false},
        {"underscore", {"help_er"}, false},
        {"path", {"../helper"}, false},
        {"trailing space", {"helper "}, false},
        {"non-ASCII byte", {"h\xc3\xa9lper"}, false},
        {"asks for help", {"--help"}, false},
        {"asks for help briefly", {"-h"}, false},
        {"32 bytes of letters and hyphens", {"abcdefghijklmnopqrstuvwxyz-abcde"}, true},
        {"lone hyphen", {"-"}, true},
        {"runner", {"runner"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = c.args.empty() ? "" : c.args[0];
        // Rejected names get no agent, so their usage text and code 64 show that the name is
        // judged before anything is looked up; a lookup would give a message about the missing
        // agent instead.
        if (c.accepted) reportingAgent(absRoot, name);
        auto run = launch(c.args, environment(absRoot.string()));
        if (c.accepted) {
            EXPECT_EQ(run.exitCode(), 0);
            EXPECT_EQ(run.out(), (absRoot / "agents" / name).string() + "|0|" + home.string() + "\n");
            EXPECT_EQ(run.err(), "");
        } else {
            EXPECT_EQ(run.exitCode(), 64);
            EXPECT_EQ(run.err(), usage);
            EXPECT_EQ(run.out(), "");
        }
    }
}

TEST_F(LauncherTest, AgentGetsOnlyItsPathAndTheWholeEnvironment) {
    agent(absRoot, "helper", "printf '%s|%s|%s|%s|%s\\n' \"$0\" \"$#\" \"$FOO\" \"$VELTO_ROOT\" \"$HOME\"");
    auto env = environment(absRoot.string());
    env.push_back("FOO=bar baz");
    // The two extra arguments must be dropped: the agent still reports 0 arguments. The value of
    // FOO holds a space to show that an entry arrives whole.
    auto run = launch({"helper", "runner", "--more"}, env);
    EXPECT_EQ(run.exitCode(), 0);
    std::string path = (absRoot / "agents/helper").string();
    EXPECT_EQ(run.out(), path + "|0|bar baz|" + absRoot.string() + "|" + home.string() + "\n");
}

// ---- the root from VELTO_ROOT ----

struct RootCase {
    const char* value;     // "{abs}" stands for an absolute folder in the temp dir
    const char* expected;  // the root as the launcher forms it; "{home}" and "{abs}" as above
};

std::string fill(std::string text, const std::string& home, const std::string& abs) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{home}", home}, {"{abs}", abs}}) {
        // The search goes on behind the inserted text, so a value that itself held the placeholder
        // would not be replaced again without end.
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

TEST_F(LauncherTest, RootFromVariable) {
    // Blanks and tabs around the value are dropped. A "~" counts as the home folder only alone or
    // before a slash; "~velto" is an ordinary folder name, and like every other relative value it
    // is taken from the home folder.
    const RootCase cases[] = {
        {"{abs}", "{abs}"},
        {"\t  {abs}   ", "{abs}"},
        {"{abs}/", "{abs}/"},
        {"~", "{home}"},
        {" \t~\t ", "{home}"},
        {"~/", "{home}/"},
        {"~/data/velto", "{home}/data/velto"},
        {"data/velto", "{home}/data/velto"},
        {"~velto", "{home}/~velto"},
        {"~velto/x", "{home}/~velto/x"},
    };
    // A default install is present too: it must not be what runs.
    touch(".velto/install.json");
    reportingAgent(home / ".velto");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string root = fill(c.expected, home.string(), absRoot.string());
        reportingAgent(root);
        auto run = launch({"helper"}, environment(fill(c.value, home.string(), absRoot.string())));
        EXPECT_EQ(run.exitCode(), 0);
        // Joined as text, not with the path operator, because a trailing slash is kept: "{abs}/"
        // has to give "{abs}//agents/helper", where the operator would put only one slash.
        EXPECT_EQ(run.out(), root + "/agents/helper|0|" + home.string() + "\n");
        EXPECT_EQ(run.err(), "");
    }
}

TEST_F(LauncherTest, RootOf899BytesIsUsedAnd900BytesFallsBackToDefault) {
    // Brings the path to exactly 899 bytes with no component too long for the file system. From
    // 100 bytes, three steps of 201 give 703, the loop stops with 196 left, and a slash with 195
    // letters fills them.
    std::string deep = (tmp / "deep").string();
    while (899 - deep.size() > 210) deep += "/" + std::string(200, 'd');
    deep += "/" + std::string(899 - deep.size() - 1, 'e');
    ASSERT_EQ(deep.size(), 899u);
    reportingAgent(deep);
    touch(".velto/install.json");
    reportingAgent(home / ".velto");
    std::string fallback = (home / ".velto/agents/helper").string() + "|0|" + home.string() + "\n";

    {
        auto run = launch({"helper"}, environment(deep));
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_EQ(run.out(), deep + "/agents/helper|0|" + home.string() + "\n");
    }
    // Too long, absolute and relative to the home folder; and blank: the default rule, silently.
    const std::string relative900 = std::string(900 - home.string().size() - 1, 'r');
    // The limit holds for the finished root, not for the value: relative900 is shorter than 900
    // bytes itself, but home, a slash and it come to exactly 900, with or without "~/" in front.
    for (const std::string& value : {deep + "f", std::string(900, '/'), relative900, "~/" + relative900,
                                     std::string(""), std::string("   "), std::string(" \t \t")}) {
        SCOPED_TRACE(value.size());
        auto run = launch({"helper"}, environment(value));
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_EQ(run.out(), fallback);
        EXPECT_EQ(run.err(), "");
    }
}

// ---- the default rule ----

struct DefaultCase {
    const char* label;
    std::vector<std::string> files;  // under the home folder
    std::vector<std::string> agentRoots;
    const char* expectedRoot;  // under the home folder
    // When false, expectedRoot is the root that the not-installed message must name.
    bool runs;
};

TEST_F(LauncherTest, DefaultRoot) {
    // Together the cases fix an order: an install.json of whatever kind selects .velto, then an
    // existing share folder wins, then a settings file selects the share folder even though it
    // doesn't exist, and otherwise .velto is used. "settings only" has an agent ready in .velto,
    // so a wrong choice would run it.
    const DefaultCase cases[] = {
        {"install file wins over the share folder",
         {".velto/install.json"}, {".velto", ".local/share/velto"}, ".velto", true},
        {"install file that is a folder", {".velto/install.json/x"}, {".velto", ".local/share/velto"}, ".velto", true},
        {"share folder without install file", {}, {".velto", ".local/share/velto"}, ".local/share/velto", true},
        {"settings only", {".config/velto/settings.json"}, {".velto"}, ".local/share/velto", false},
        {"nothing but an agent in .velto", {}, {".velto"}, ".velto", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new home for each case, so that no file of an earlier one decides a later one. It is
        // declared before run and so outlives the launcher that uses it.
        TempDir caseHome;
        home = caseHome.path();
        for (const auto& f : c.files) caseHome.write(f, "{}\n");
        for (const auto& r : c.agentRoots)
            caseHome.write(r + "/agents/helper", "#!/bin/sh\nprintf '%s\\n' \"$0\"\n", true);
        auto run = launch({"helper"}, environment());
        std::string path = (home / c.expectedRoot / "agents/helper").string();
        if (c.runs) {
            EXPECT_EQ(run.exitCode(), 0);
            EXPECT_EQ(run.out(), path + "\n");
        } else {
            // The launcher pauses before it ends in this case, so the test waits for the message
            // rather than the exit code and leaves the ending to the destructor.
            ASSERT_TRUE(waitUntil([&] { return run.err() == notInstalled(path); })) << run.err();
        }
    }
}

TEST_F(LauncherTest, DefaultPathsThatDoNotFitEndWith71Silently) {
    // HOME + "/.local/share/velto" is the first to overflow its 899 bytes.
    for (std::size_t length : {881u, 893u, 3000u}) {
        SCOPED_TRACE(length);
        // 881 bytes and the 19 of "/.local/share/velto" make 900, one too many. At 893 the 7 bytes
        // of "/.velto" reach 900 as well, and 3000 is far beyond both.
        auto run = launch({"helper"}, {"HOME=/" + std::string(length - 1, 'h'), "PATH=/usr/bin:/bin"});
        EXPECT_EQ(run.exitCode(), 71);
        EXPECT_EQ(run.err(), "");
    }
    {
        // 880 bytes of home and 19 more make 899, which just fits. This home doesn't exist, so the
        // rule ends at .velto and the launcher reports the missing agent there.
        std::string fits = "/" + std::string(879, 'h');
        auto run = launch({"helper"}, {"HOME=" + fits, "PATH=/usr/bin:/bin"});
        EXPECT_TRUE(waitUntil([&] { return run.err() == notInstalled(fits + "/.velto/agents/helper"); }))
            << run.err();
    }
    {
        // With VELTO_ROOT set, the default paths are never formed.
        reportingAgent(absRoot);
        std::string longHome = "/" + std::string(2999, 'h');
        auto run = launch({"helper"}, {"HOME=" + longHome, "VELTO_ROOT=" + absRoot.string()});
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_EQ(run.out(), (absRoot / "agents/helper").string() + "|0|" + longHome + "\n");
    }
}

// ---- the home folder ----

TEST_F(LauncherTest, HomeFromPasswordDatabaseWhenUnsetOrNotAbsolute) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because getpwuid gives a pointer into storage that a later call may
    // overwrite.
    const std::string databaseHome = entry->pw_dir;
    reportingAgent(absRoot);
    // None of the values starts with a slash. The last one shows that a leading blank, which is
    // dropped from VELTO_ROOT, is not dropped from HOME.
    const std::optional<std::string> homes[] = {std::nullopt, "", "relative/home", "~/home", " /home/x"};
    for (const auto& value : homes) {
        SCOPED_TRACE(value.value_or("(unset)"));
        // Built by hand, since environment() always adds an absolute HOME.
        std::vector<std::string> env{"PATH=/usr/bin:/bin", "VELTO_ROOT=" + absRoot.string()};
        if (value) env.push_back("HOME=" + *value);
        auto run = launch({"helper"}, env);
        EXPECT_EQ(run.exitCode(), 0);
        // The agent itself must see the home from the database, so the launcher replaces HOME in
        // what it passes on and doesn't just use the right folder for itself.
        EXPECT_EQ(run.out(), (absRoot / "agents/helper").string() + "|0|" + databaseHome + "\n");
    }
}

// ---- not installed, couldn't start ----

// Each says what it found under the root, and each waits before ending as a not-yet-installed agent does.
TEST_F(LauncherTest, AMissingOrUnusableAgentSaysWhatItFoundAndWaits) {
    struct Case {
        const char* label;
        std::optional<std::string> veltoRoot;
        std::string name;
        std::string message;
        std::function<void()> prepare;
    };
    const std::string helperInAbs = (absRoot / "agents/helper").string();
    // The order matters, as the cases share one absRoot: the missing root has to come before the
    // first write into it, and the mistyped name and the link rely on the agents folder that
    // earlier cases leave behind.
    const Case cases[] = {
        {"nothing present", std::nullopt, "helper", notInstalled((home / ".velto/agents/helper").string()), [] {}},
        {"named root that is missing", absRoot.string(), "helper", notInstalled(helperInAbs), [] {}},
        {"agent not executable", absRoot.string(), "helper",
         "Velto Connect Helper: " + helperInAbs + " isn't executable, so it can't be started.\n",
         [&] { tmp.write("abs-root/agents/helper", "#!/bin/sh\nexit 0\n", false); }},
        {"a mistyped name beside installed agents", absRoot.string(), "helpr",
         "Velto Connect Helper: there's no agent called helpr in " + (absRoot / "agents").string() + ".\n",
         [&] { reportingAgent(absRoot, "runner"); }},
        {"a link to an agent that is gone", absRoot.string(), "linked",
         "Velto Connect Helper: " + (absRoot / "agents/linked").string() + " points to " + (absRoot / "app/linked").string() +
             ", which isn't there.\n",
         [&] { fs::create_symlink(absRoot / "app/linked", absRoot / "agents/linked"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Run just before its own launch; preparing all cases up front would put agents where the
        // first ones need none.
        c.prepare();
        auto run = launch({c.name}, environment(c.veltoRoot));
        ASSERT_TRUE(waitUntil([&] { return run.err() == c.message; })) << run.err();
        // A launcher that ended right after its message would be gone by now. The second look at
        // the text shows that it was written only once.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(run.running()) << "ended without its pause";
        EXPECT_EQ(run.err(), c.message);
    }
}

TEST_F(LauncherTest, CouldNotStartReportsTheSpawnErrorAndWaits) {
    struct Case {
        const char* label;
        const char* name;
        std::string message;
    };
    // Executable, but neither a binary nor a script with a #! line, so the spawn fails with
    // ENOEXEC. The length of 19 includes the literal's closing zero.
    tmp.write("abs-root/agents/garbage", std::string("\x7f\x01\x02 not a program\n", 19), true);
    // The script exists, yet the spawn gives ENOENT because of its interpreter. The message has to
    // say so instead of calling the agent not installed.
    tmp.write("abs-root/agents/lost", "#!/nonexistent/interpreter\n", true);
    fs::create_directories(absRoot / "agents/folder");
    // Spells the paths as the launcher does for this root, for use in the expected messages.
    auto path = [&](const char* name) { return (absRoot / "agents" / name).string(); };
    const Case cases[] = {
        {"executable with garbage content", "garbage", couldNotStart(path("garbage"), "it isn't a program", ENOEXEC)},
        {"interpreter missing", "lost", couldNotStart(path("lost"), "the program that runs it isn't there", ENOENT)},
        {"a folder", "folder",
         "Velto Connect Helper couldn't start " + path("folder") + ": it's a folder, not a program.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto run = launch({c.name}, environment(absRoot.string()));
        ASSERT_TRUE(waitUntil([&] { return run.err() == c.message; })) << run.err();
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(run.running()) << "ended without its pause";
    }
}

// ---- the agent's status ----

TEST_F(LauncherTest, EndsWithTheAgentsStatus) {
    // An exit code comes through unchanged, up to 255. An agent killed by a signal gives 128 plus
    // its number, so KILL, which is 9, becomes 137.
    struct Case {
        const char* body;
        int code;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -SEGV $$", 128 + SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        agent(absRoot, "helper", c.body);
        auto run = launch({"helper"}, environment(absRoot.string()));
        EXPECT_EQ(run.exitCode(), c.code);
    }
}

// ---- signals ----

// An agent that records each of the four signals it gets in a file and ends on those given.
std::string recordingAgent(const fs::path& record, const fs::path& ready, const std::vector<std::string>& ending) {
    std::string body;
    int code = 10;
    // The code grows for each signal, ending or not, so TERM is 10, INT 11, HUP 12 and QUIT 13 in
    // every script. An ending TERM gives the line: trap 'echo TERM >> "record"; exit 10' TERM.
    for (const char* s : {"TERM", "INT", "HUP", "QUIT"}) {
        bool ends = std::find(ending.begin(), ending.end(), s) != ending.end();
        body += "trap 'echo " + std::string(s) + " >> \"" + record.string() + "\"" +
                (ends ? "; exit " + std::to_string(code) : std::string()) + "' " + s + "\n";
        ++code;
    }
    // Written only after the traps are set. A test must wait for this file before it signals, or
    // the signal could meet the shell's default action and leave no record.
    body += ": > \"" + ready.string() + "\"\n";
    // Bounded, so that nothing outlives a failed test for long.
    body += "i=0\nwhile [ $i -lt 400 ]; do sleep 0.025; i=$((i+1)); done\nexit 99";
    return body;
}

TEST_F(LauncherTest, SignalsArePassedOnWhileWaiting) {
    struct Case {
        int signal;
        const char* name;
        int code;
    };
    const Case cases[] = {{SIGTERM, "TERM", 10}, {SIGINT, "INT", 11}, {SIGHUP, "HUP", 12}, {SIGQUIT, "QUIT", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Separate files per signal: a ready file left by the case before would end the wait too
        // early.
        fs::path record = tmp / (std::string("record-") + c.name);
        fs::path ready = tmp / (std::string("ready-") + c.name);
        agent(absRoot, "helper", recordingAgent(record, ready, {"TERM", "INT", "HUP", "QUIT"}));
        auto run = launch({"helper"}, environment(absRoot.string()));
        ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); }));
        // Goes to the launcher's pid alone, not to the group, so a line in the record proves that
        // the launcher passed it on; a second line would mean that it did so twice.
        run.signal(c.signal);
        EXPECT_EQ(run.exitCode(), c.code);
        EXPECT_EQ(readWholeFile(record), std::string(c.name) + "\n");
    }
}

TEST_F(LauncherTest, WaitingGoesOnAfterAPassedOnSignal) {
    fs::path record = tmp / "record";
    fs::path ready = tmp / "ready";
    agent(absRoot, "helper", recordingAgent(record, ready, {"TERM"}));
    auto run = launch({"helper"}, environment(absRoot.string()));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); }));

    run.signal(SIGHUP);
    // Each signal is awaited in the record before the next is sent, since two pending at once
    // could be handled in either order.
    ASSERT_TRUE(waitUntil([&] { return readWholeFile(record) == "HUP\n"; }));
    run.signal(SIGINT);
    ASSERT_TRUE(waitUntil([&] { return readWholeFile(record) == "HUP\nINT\n"; }));
    // Gives a launcher that wrongly stops after passing on a signal the time to end before the
    // check.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(run.running());

    run.signal(SIGTERM);
    EXPECT_EQ(run.exitCode(), 10);
    EXPECT_EQ(readWholeFile(record), "HUP\nINT\nTERM\n");
}

TEST_F(LauncherTest, StopRequestBeforeTheAgentStartsIsSentToTheAgent) {
    ASSERT_TRUE(fs::exists(probeProgram())) << probeProgram();
    // The held SIGTERM lands at once; whichever image it meets (the shell or sleep) dies of it.
    agent(absRoot, "helper", "exec sleep 5");
    // The test sends no signal of its own here; the SIGTERM comes with the probe program. Should
    // it get lost, the agent would end after 5 seconds with 0, within the 10 that exitCode waits,
    // and the comparison would fail.
    auto run = launch({"helper"}, environment(absRoot.string()), probeProgram());
    // The launcher itself lives on and ends with the agent's status.
    EXPECT_EQ(run.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(run.err(), "");
}

}  // namespace
