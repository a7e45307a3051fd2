// The set-up scripts as a newcomer meets them: each says what it needs and what it does, over fake
// programs on a search path of the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace velto::test {
namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string out, err;
};

class Scripts : public ::testing::Test {
protected:
    TempDir dir;

    // A search path of fakes: `name` answers with `body` (a shell script's lines).
    void fake(const std::string& name, const std::string& body) { dir.write("bin/" + name, "#!/bin/bash\n" + body + "\n", true); }
    // The real programs the scripts use besides the fakes.
    void SetUp() override {
        fs::create_directories(dir / "bin");
        for (const char* real : {"/bin/grep", "/usr/bin/dirname", "/bin/cat"})
            if (fs::exists(real)) fs::create_symlink(real, dir / "bin" / fs::path(real).filename());
    }

    Ran run(const std::string& script, std::vector<std::string> arguments) {
        return runFile(sourceDir() / "scripts" / script, std::move(arguments));
    }

    Ran runFile(const fs::path& script, std::vector<std::string> arguments, const fs::path& from = {}) {
        const fs::path out = dir / "out", err = dir / "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!from.empty()) posix_spawn_file_actions_addchdir_np(&actions, from.c_str());
        arguments.insert(arguments.begin(), {"/bin/bash", script.string()});
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"PATH=" + (dir / "bin").string(), "HOME=" + (dir / "home").string(), "LANG=C.UTF-8"};
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        Ran ran;
        if (::posix_spawn(&pid, "/bin/bash", &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ran.out = readWholeFile(out);
        ran.err = readWholeFile(err);
        return ran;
    }
};

// A user who isn't root, on a machine without sudo, with packages missing.
TEST_F(Scripts, InstallingWithoutRootOrSudoSaysWhatItNeeds) {
    fake("id", "if [ \"$1\" = -un ]; then echo newcomer; else echo 1000; fi");
    fake("dpkg-query", "exit 1");
    fake("locale", "exit 0");
    fake("apt-get", "echo \"apt-get $*\" >> \"" + (dir / "calls").string() + "\"");
    const Ran ran = run("install-deps", {});
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_NE(ran.err.find("Setting up this machine needs root or sudo, and sudo isn't installed."), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("Missing packages: g++ cmake"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("Missing locales: de_DE.UTF-8"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.find("command not found"), std::string::npos) << ran.err;
    // sudo alone lets nobody in: the advice names the group too, and the new login the group takes.
    EXPECT_NE(ran.err.find("apt-get install sudo && usermod -aG sudo newcomer"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("log in again"), std::string::npos) << ran.err;
    EXPECT_FALSE(fs::exists(dir / "calls"));

    // With sudo, it installs through it.
    fake("sudo", "echo \"sudo $*\" >> \"" + (dir / "calls").string() + "\"");
    fake("localedef", "exit 0");
    const Ran withSudo = run("install-deps", {});
    EXPECT_EQ(withSudo.status, 0) << withSudo.err;
    EXPECT_NE(readWholeFile(dir / "calls").find("sudo env DEBIAN_FRONTEND=noninteractive apt-get update"), std::string::npos)
        << readWholeFile(dir / "calls");
}

// Installing takes minutes: apt's own lines pass through, one or more a package, so a slow download
// reads as progress rather than as a hang.
TEST_F(Scripts, InstallingShowsAptsLineForEachPackage) {
    for (const char* real : {"/usr/bin/env", "/bin/sed"})
        if (fs::exists(real)) fs::create_symlink(real, dir / "bin" / fs::path(real).filename());
    fake("id", "echo 0");
    fake("dpkg-query", "exit 1");
    fake("locale", "exit 0");
    fake("localedef", "exit 0");
    // Speaks as apt does when its output isn't a terminal, and records how it was asked.
    fake("apt-get", "echo \"apt-get $* DEBIAN_FRONTEND=$DEBIAN_FRONTEND\" >> \"" + (dir / "calls").string() + "\"\n" +
                        "[ \"$1\" = update ] && { echo 'Get:1 http://deb.example stable InRelease'; exit 0; }\n"
                        "n=0; for p; do case $p in -*|install|Dpkg*) ;; *) n=$((n+1)); echo \"Get:$n http://deb.example $p\";; esac; done\n"
                        "for p; do case $p in -*|install|Dpkg*) ;; *) echo \"Setting up $p ...\";; esac; done");
    const Ran ran = run("install-deps", {});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out.rfind("Installing: g++ cmake", 0), 0u) << ran.out;
    for (const char* line : {"Get:1 http://deb.example stable InRelease", "http://deb.example clang-16", "Setting up g++ ...",
                             "Setting up clang-16 ...", "Setting up locales ..."})
        EXPECT_NE(ran.out.find(line), std::string::npos) << line << " is not shown:\n" << ran.out;
    const std::string calls = readWholeFile(dir / "calls");
    EXPECT_EQ(calls.find("-qq"), std::string::npos) << calls;
    // Nothing waits for an answer that nobody sees.
    EXPECT_NE(calls.find("apt-get install -y"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("DEBIAN_FRONTEND=\n"), std::string::npos) << calls;
    EXPECT_NE(ran.out.find("Making the locale de_DE.UTF-8"), std::string::npos) << ran.out;
}

TEST_F(Scripts, RunWithHelpSaysHowAndDoesNothingElse) {
    fake("cmake", "echo cmake >> \"" + (dir / "calls").string() + "\"");
    for (const char* help : {"--help", "-h"}) {
        const Ran ran = run("run", {help});
        EXPECT_EQ(ran.status, 0) << help << ran.err;
        EXPECT_EQ(ran.out.rfind("Usage: scripts/run [--picture FILE]", 0), 0u) << ran.out;
        // What --picture does differs with a display: the help tells both, as the README does.
        EXPECT_NE(ran.out.find("--picture FILE writes the sample's picture to FILE instead"), std::string::npos) << ran.out;
        EXPECT_NE(ran.out.find("With a display, --picture FILE pictures your"), std::string::npos) << ran.out;
        EXPECT_EQ(ran.out.find("on any display"), std::string::npos) << ran.out;
        EXPECT_TRUE(ran.err.empty()) << ran.err;
    }
    EXPECT_FALSE(fs::exists(dir / "calls")) << "nothing is set up or built";
}

// A build folder set up with a compiler that can't build the code is refused while it is configured, in
// words that say which compiler to use and how; nothing past the compiler check runs.
TEST_F(Scripts, ConfiguringWithACompilerThatFailsHereIsRefusedAtOnce) {
    struct Case {
        const char* c;
        const char* cxx;
        const char* why;
    };
    const Case cases[] = {
        {"/usr/bin/gcc", "/usr/bin/g++", "GCC fails to compile this code and miscompiles"},
        {"/usr/bin/clang-14", "/usr/bin/clang++-14", "clang before 16 is not what this code is built"},
    };
    const char* cmake = "/usr/bin/cmake";
    if (!fs::exists(cmake)) GTEST_SKIP() << "no cmake at " << cmake;
    int tried = 0;
    for (const auto& c : cases) {
        if (!fs::exists(c.cxx) || !fs::exists(c.c)) continue;
        ++tried;
        const fs::path build = dir / (std::string("build-") + fs::path(c.cxx).filename().string());
        // The compilers run their assembler and linker from the system's own folders.
        dir.write("configure", std::string("PATH=/usr/bin:/bin exec ") + cmake + " -S \"$1\" -B \"$2\" -G Ninja " +
                                   "-DCMAKE_C_COMPILER=" + c.c + " -DCMAKE_CXX_COMPILER=" + c.cxx + " 2>&1\n");
        const Ran ran = runFile(dir / "configure", {sourceDir().string(), build.string()});
        EXPECT_NE(ran.status, 0) << c.cxx << ": " << ran.out;
        // CMake wraps the message's lines; the words are checked with the line breaks taken out.
        std::string words;
        for (char ch : ran.out) {
            if (ch == '\n') ch = ' ';
            if (ch == ' ' && !words.empty() && words.back() == ' ') continue;
            words += ch;
        }
        for (const std::string& said : {std::string("Velto Connect builds with clang 16"), std::string(c.why),
                                       std::string("`cmake --preset dev`"), std::string("`cmake --preset release`"),
                                       std::string("-DCMAKE_CXX_COMPILER=clang++-16")})
            EXPECT_NE(words.find(said), std::string::npos) << c.cxx << " should say " << said << ":\n" << ran.out;
        EXPECT_EQ(ran.out.find("Build files have been written"), std::string::npos) << c.cxx << ": " << ran.out;
        EXPECT_FALSE(fs::exists(build / "build.ninja")) << c.cxx;
    }
    if (tried == 0) GTEST_SKIP() << "neither g++ nor clang++-14 is installed";
}

// A fresh machine has only what scripts/install-deps brings, with what those packages depend on, and
// Debian's essential packages. On a search path of just their programs, the usual `cmake -S . -B build`
// (Makefiles, the system's compiler) reaches the project's own refusal, which names clang 16 and the presets.
TEST_F(Scripts, ThePlainConfigureOnAFreshMachineReachesTheCompilerRefusal) {
    for (const char* tool : {"/usr/bin/dpkg-query", "/usr/bin/apt-cache", "/usr/bin/dpkg"})
        if (!fs::exists(tool)) GTEST_SKIP() << "not a Debian machine: no " << tool;
    // The programs of those packages, each by the name it is called by (an alternative's link too).
    dir.write("fresh",
              "PATH=/usr/bin:/bin\n"
              "set -eu\n"
              "src=$1 fresh=$2 build=$3\n"
              "mkdir -p \"$fresh\"\n"
              "wanted=$(bash \"$src/scripts/install-deps\" --list)\n"
              "for p in $wanted; do dpkg-query -W -f='${Status}' \"$p\" 2>/dev/null | grep -q 'install ok installed' ||\n"
              "  { echo \"missing $p\"; exit 3; }; done\n"
              "essential=$(dpkg-query -W -f='${Essential} ${Package}\\n' | awk '$1 == \"yes\" { print $2 }')\n"
              "apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \\\n"
              "  --no-replaces --no-enhances $wanted $essential 2>/dev/null | grep -v '^[ <]' | sort -u >\"$fresh.packages\"\n"
              "xargs dpkg -L <\"$fresh.packages\" 2>/dev/null | grep -E '^(/usr)?/s?bin/[^/]+$' | xargs realpath -m |\n"
              "  sort -u >\"$fresh.files\"\n"
              "ls -d /usr/bin/* /usr/sbin/* /bin/* /sbin/* >\"$fresh.present\"\n"
              "xargs realpath -m <\"$fresh.present\" | paste \"$fresh.present\" - |\n"
              "  awk -F'\\t' 'FNR == NR { ok[$1] = 1; next }\n"
              "    { n = $1; sub(/.*\\//, \"\", n); if (($2 in ok) && !(n in seen)) { seen[n] = 1; print $1 } }' \"$fresh.files\" - |\n"
              "  while read -r f; do ln -s \"$f\" \"$fresh/${f##*/}\"; done\n"
              "cd \"$src\"\n"
              "PATH=$fresh exec cmake -S . -B \"$build\" 2>&1\n");
    const Ran ran = runFile(dir / "fresh", {sourceDir().string(), (dir / "bin-fresh").string(), (dir / "build").string()});
    if (ran.status == 3) GTEST_SKIP() << "this machine wasn't set up by scripts/install-deps: " << ran.out;
    EXPECT_NE(ran.status, 0) << ran.out;
    std::string words;
    for (char ch : ran.out) {
        if (ch == '\n') ch = ' ';
        if (ch == ' ' && !words.empty() && words.back() == ' ') continue;
        words += ch;
    }
    EXPECT_EQ(words.find("unable to find a build program"), std::string::npos) << ran.out;
    for (const char* said : {"Velto Connect builds with clang 16", "`cmake --preset dev`", "-DCMAKE_CXX_COMPILER=clang++-16"})
        EXPECT_NE(words.find(said), std::string::npos) << "should say " << said << ":\n" << ran.out;
}

// The library check over a tree of its own: the script copied in, a git repository of untracked files,
// a configured build folder, and a cmake whose graph of targets holds the given links.
class LibraryFolders : public Scripts {
protected:
    void SetUp() override {
        Scripts::SetUp();
        for (const char* real : {"/usr/bin/git", "/usr/bin/awk", "/usr/bin/sed", "/usr/bin/sort", "/usr/bin/mktemp",
                                 "/usr/bin/rm", "/usr/bin/head"})
            if (fs::exists(real)) fs::create_symlink(real, dir / "bin" / fs::path(real).filename());
        fake("cmake", "for a; do case \"$a\" in --graphviz=*) cat graph.dot > \"${a#--graphviz=}\";; esac; done");
    }

    // `lists` are the folders' CMakeLists.txt contents; `links` are "from -> to" lines of the graph.
    Ran check(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lists,
              const std::vector<std::string>& links) {
        const fs::path tree = dir / name;
        dir.write(name + "/scripts/check-library-cycles", readWholeFile(sourceDir() / "scripts/check-library-cycles"), true);
        dir.write(name + "/build/CMakeCache.txt", "");
        std::string graph = "digraph targets {\n";
        for (std::size_t i = 0; i < links.size(); ++i)
            graph += "    \"node" + std::to_string(2 * i) + "\" -> \"node" + std::to_string(2 * i + 1) + "\"  // " + links[i] + "\n";
        dir.write(name + "/graph.dot", graph + "}\n");
        for (const auto& [folder, list] : lists) dir.write(name + "/" + folder + "/CMakeLists.txt", list + "\n");
        dir.write("init", "git init -q \"$1\"\n");
        EXPECT_EQ(runFile(dir / "init", {tree.string()}).status, 0);
        return runFile(tree / "scripts/check-library-cycles", {"build"}, tree);
    }
};

TEST_F(LibraryFolders, ALibraryInsideAnotherLibrarysFolderFailsSaveAPlatformBackendOfItsParent) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> lists;
        std::vector<std::string> links;
        const char* complaint;  // none when the tree passes
    };
    const std::string hub = "velto_library(velto_kit_hub DEPS velto_platform_net)";
    const std::string inner = "velto_library(velto_kit_inner DEPS velto_kit_hub)";
    const Case cases[] = {
        {"nested", {{"VeltoKit/hub", hub}, {"VeltoKit/hub/inner", inner}}, {"velto_kit_inner -> velto_kit_hub"},
         "VeltoKit/hub/inner/ (velto_kit_inner) is inside VeltoKit/hub/ (velto_kit_hub)"},
        {"deeper", {{"VeltoKit/hub", hub}, {"VeltoKit/hub/more/inner", inner}}, {},
         "VeltoKit/hub/more/inner/ (velto_kit_inner) is inside VeltoKit/hub/ (velto_kit_hub)"},
        {"application", {{"VeltoConnect/panel", "velto_library(velto_connect_panel)"},
                         {"VeltoConnect/panel/rows", "velto_library(velto_connect_rows)"}}, {},
         "VeltoConnect/panel/rows/ (velto_connect_rows) is inside VeltoConnect/panel/ (velto_connect_panel)"},
        {"beside", {{"VeltoKit/hub", hub}, {"VeltoKit/inner", inner}}, {"velto_kit_inner -> velto_kit_hub"}, nullptr},
        {"loaded", {{"Platform/net", "velto_library(velto_platform_net)\nadd_dependencies(velto_platform_net velto_platform_net_curl)"},
                    {"Platform/net/curl", "add_library(velto_platform_net_curl MODULE CurlTransport.cpp)"}}, {}, nullptr},
        {"built-on", {{"Platform/ui", "velto_library(velto_platform_ui)"},
                      {"Platform/ui/screen", "velto_library(velto_platform_ui_screen DEPS velto_platform_ui)"}},
         {"velto_platform_ui_screen -> velto_platform_ui"}, nullptr},
        {"unrelated", {{"Platform/ui", "velto_library(velto_platform_ui)"},
                       {"Platform/ui/extra", "velto_library(velto_platform_extra)"}}, {},
         "Platform/ui/extra/ (velto_platform_extra) is inside Platform/ui/ (velto_platform_ui)"},
        {"helpers", {{"tests/support", "velto_library(velto_test_support)"},
                     {"tests/support/bus", "velto_library(velto_test_bus)"}}, {}, nullptr},
    };
    for (const auto& c : cases) {
        const Ran ran = check(c.name, c.lists, c.links);
        if (c.complaint) {
            EXPECT_EQ(ran.status, 1) << c.name << ": " << ran.out << ran.err;
            EXPECT_NE(ran.out.find(c.complaint), std::string::npos) << c.name << ": " << ran.out << ran.err;
        } else {
            EXPECT_EQ(ran.status, 0) << c.name << ": " << ran.out << ran.err;
            EXPECT_EQ(ran.out.find("is inside"), std::string::npos) << c.name << ": " << ran.out;
        }
        EXPECT_EQ(ran.err.find("command not found"), std::string::npos) << c.name << ": " << ran.err;
    }
}

// The rooms' levels name each room once: the checks that compile a room's files alone or whole are no rooms.
TEST_F(LibraryFolders, TheRoomsAreListedOnceBesideTheirChecks) {
    const Ran ran = check("rooms",
                          {{"VeltoConnect/look", "velto_library(velto_connect_look)"},
                           {"VeltoConnect/home", "velto_library(velto_connect_home DEPS velto_connect_look)"}},
                          {"velto_connect_home -> velto_connect_look", "velto_connect_home_whole -> velto_connect_look",
                           "velto_connect_look_whole -> velto_platform_ui", "velto_connect_home_sources_alone -> velto_connect_look",
                           "velto_connect_home_headers_alone -> velto_connect_look"});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    const auto rooms = ran.out.find("Rooms of the application by level:\n");
    ASSERT_NE(rooms, std::string::npos) << ran.out;
    std::string table = ran.out.substr(rooms);
    table = table.substr(0, table.find("\n\n"));
    EXPECT_NE(table.find("  L1 home       -> look\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  L0 look       -> \n"), std::string::npos) << table;
    for (const char* check : {"_whole", "_alone"}) EXPECT_EQ(table.find(check), std::string::npos) << table;
}

// The rebuild cost counts the build's own objects: neither the precompiled headers' nor those of the checks
// that compile a target's files alone or whole, which no change to a header makes anyone wait for.
TEST_F(Scripts, TheRebuildCostCountsOnlyTheBuildsOwnObjects) {
    for (const char* real : {"/usr/bin/git", "/usr/bin/awk", "/usr/bin/sed", "/usr/bin/sort", "/usr/bin/mktemp", "/usr/bin/rm",
                             "/usr/bin/head", "/usr/bin/cut", "/usr/bin/uniq", "/usr/bin/wc", "/usr/bin/realpath",
                             "/usr/bin/xargs"})
        if (fs::exists(real)) fs::create_symlink(real, dir / "bin" / fs::path(real).filename());
    const fs::path tree = dir / "tree";
    dir.write("tree/scripts/rebuild-cost", readWholeFile(sourceDir() / "scripts/rebuild-cost"), true);
    dir.write("tree/VeltoKit/foundation/BotID.h", "struct BotID { static BotID read(const json::Val& v); };\n");
    dir.write("tree/build/dev/.ninja_deps", "");
    // Four objects of the build, one of which reads the record header: a quarter, at its limit. Each check
    // reads it too, and counted in they would put it over.
    std::string deps;
    auto object = [&](const std::string& name, bool reads) {
        deps += name + ": #deps 2, deps mtime 1 (VALID)\n    ../../VeltoKit/foundation/Other.cpp\n";
        if (reads) deps += "    " + (tree / "VeltoKit/foundation/BotID.h").string() + "\n";
    };
    object("VeltoKit/foundation/CMakeFiles/velto_kit_foundation.dir/velto_kit_foundation_batch_0.cpp.o", true);
    for (int i = 1; i < 4; ++i) object("VeltoKit/hub/CMakeFiles/velto_kit_hub.dir/batch_" + std::to_string(i) + ".cpp.o", false);
    for (const char* check : {"CMakeFiles/velto_kit_foundation_whole.dir/x_whole.cpp.o", "CMakeFiles/velto_kit_hub_whole.dir/y_whole.cpp.o",
                              "CMakeFiles/velto_kit_foundation_sources_alone.dir/a.cpp.o",
                              "CMakeFiles/velto_kit_foundation_headers_alone.dir/b.cpp.o", "CMakeFiles/velto_pch_all_library.dir/cmake_pch.hxx.o"})
        object(check, true);
    dir.write("deps", deps);
    fake("ninja", "cat \"" + (dir / "deps").string() + "\"");
    dir.write("init", "cd \"$1\" && git init -q . && git add -A\n");
    ASSERT_EQ(runFile(dir / "init", {tree.string()}).status, 0);
    const Ran ran = runFile(tree / "scripts/rebuild-cost", {}, tree);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("    1 of 4 objects ( 25%)  VeltoKit/foundation/BotID.h\n"), std::string::npos) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("over the target"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.err.find("command not found"), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace velto::test
