// Finding a provider's program and its version, and the search pass that fills the providers model.

#include <gtest/gtest.h>

#include "Platform/dispatch/BackgroundPool.h"
#include "VeltoConnect/providers/ProgramSearch.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "VeltoConnect/providers/TerminalLine.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using Strings = std::vector<std::string>;

// With the override set, PATH is ignored and the empty entry in "/a::/b" is skipped. The home
// folder's .local/bin still comes first. An override that is set but empty counts as well and
// leaves that one folder.
TEST(ProgramFolders, TheOverrideReplacesTheList) {
    EXPECT_EQ(programFolders("/h", {{"VELTO_PROGRAM_PATH", "/a::/b"}, {"PATH", "/usr/bin"}}),
              (Strings{"/h/.local/bin", "/a", "/b"}));
    EXPECT_EQ(programFolders("/h", {{"VELTO_PROGRAM_PATH", ""}}), (Strings{"/h/.local/bin"}));
}

// Node versions are compared as numbers: as text, v9.8.0 would sort above v20.11.0, but here it
// comes last. A folder that appears twice keeps its first place, so /usr/local/bin from PATH isn't
// repeated after the usual folders.
TEST(ProgramFolders, UsualFoldersThenNvmNewestFirstThenPathEachOnce) {
    // Takes the place of reading the disk, so the order can be checked without real folders. No
    // value means that the folder can't be listed.
    auto list = [](const std::string& folder) -> std::optional<Strings> {
        if (folder == "/h/.nvm/versions/node") return Strings{"v18.19.1", "v9.8.0", "v20.11.0"};
        return std::nullopt;
    };
    const Strings expected{"/h/.local/bin", "/h/.claude/local", "/h/.bun/bin", "/h/.volta/bin", "/h/.npm-global/bin",
                           "/h/.asdf/shims", "/h/.local/share/mise/shims", "/opt/homebrew/bin", "/usr/local/bin",
                           "/h/.nvm/versions/node/v20.11.0/bin", "/h/.nvm/versions/node/v18.19.1/bin",
                           "/h/.nvm/versions/node/v9.8.0/bin", "/usr/bin", "/bin"};
    EXPECT_EQ(programFolders("/h", {{"PATH", "/usr/bin::/usr/local/bin:/bin:/usr/bin"}}, list), expected);
    auto none = [](const std::string&) -> std::optional<Strings> { return std::nullopt; };
    // Nine is the number of usual folders in the expected list above, before the nvm ones.
    EXPECT_EQ(programFolders("/h", {}, none).size(), 9u) << "no nvm folder and no PATH add nothing";
}

// No listing function is passed here, so the default one reads the disk. The nvm folders follow
// the nine usual ones, which puts them at positions 9 and 10.
TEST(ProgramFolders, TheRealNvmFolderIsListed) {
    test::TempDir temp;
    // The empty files are there only to make their bin folders exist.
    temp.write("home/.nvm/versions/node/v20.1.0/bin/x", "");
    temp.write("home/.nvm/versions/node/v8.0.0/bin/x", "");
    const std::string home = (temp / "home").string();
    auto folders = programFolders(home, {});
    ASSERT_EQ(folders.size(), 11u);
    EXPECT_EQ(folders[9], home + "/.nvm/versions/node/v20.1.0/bin");
    EXPECT_EQ(folders[10], home + "/.nvm/versions/node/v8.0.0/bin");
}

// The folders are tried in order. The first holds a directory called codex and the second a file
// that can't be executed, so both are passed over. The third gives the answer, and the fourth,
// which would also do, is never reached.
TEST(LocateProgram, TheFirstExecutableFileWinsAndUnsafeNamesFindNothing) {
    test::TempDir temp;
    temp.write("one/codex", "text", false);
    temp.write("two/codex", "#!/bin/sh\n", true);
    temp.write("three/codex", "#!/bin/sh\n", true);
    std::filesystem::create_directories(temp / "four/codex");
    const Strings folders{(temp / "four").string(), (temp / "one").string(), (temp / "two").string(),
                          (temp / "three").string()};
    EXPECT_EQ(locateProgram("codex", folders), (temp / "two/codex").string());
    EXPECT_EQ(locateProgram("claude", folders), std::nullopt);
    // This program sits one level above the searched folder, so "../x" would reach it if the name
    // were simply joined to the path. Only the check on the name keeps it from being found.
    temp.write("x", "#!/bin/sh\n", true);
    for (const char* bad : {"../x", "a\nb", "x; claude auth login", "", "Codex", "-x", "1x", "a/b"})
        EXPECT_EQ(locateProgram(bad, {(temp / "two").string()}), std::nullopt) << bad;
}

// A number counts only with a digit on both sides of a dot. "version 7" has no dot, and "12." is
// skipped in favour of 3.4.5.6. A leading "v" is left out, and "1..2" gives nothing.
TEST(VersionNumber, TheFirstDottedNumber) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"claude 2.1.37 (Claude Code)\n", "2.1.37"}, {"codex-cli 0.46.0", "0.46.0"}, {"version 7", std::nullopt},
        {"v1.2", "1.2"}, {"build 12. then 3.4.5.6 x", "3.4.5.6"}, {"", std::nullopt}, {"1..2", std::nullopt},
    };
    for (auto [text, version] : cases) EXPECT_EQ(versionNumber(text), version) << text;
}

// A providers model over a temp home whose programs are found along VELTO_PROGRAM_PATH, and whose login
// shell is a fake that answers with a fixed path.
struct SearchPass : ::testing::Test {
    test::TempDir temp;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    platform::BackgroundPool pool{loop, 2};
    std::string home = (temp / "home").string();
    std::string bin = (temp / "bin").string();
    // Built by make() rather than with the fixture, so a test can write its programs and shell
    // first. Declared last, it is destroyed before the loop, clock and pool it uses.
    std::unique_ptr<ProviderSetup> setup;

    SearchPass() { std::filesystem::create_directories(temp / "home"); }

    // A program that notes each run and prints `output` for "--version".
    void program(const std::string& name, const std::string& output = "tool 1.2.3") {
        // The output is placed between single quotes in the script, so it must not contain one.
        temp.write("bin/" + name, "#!/bin/sh\necho run >> \"" + (temp / (name + ".runs")).string() + "\"\nprintf '%s\\n' '" +
                                      output + "'\n",
                   true);
    }
    // Each run adds one line, so counting line breaks counts runs. A program that never ran has no
    // such file, and the tests rely on that counting as 0.
    int runs(const std::string& name) {
        std::string text = temp.read(name + ".runs");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    // The login shell answers that it finds `answer` (or nothing), and notes that it ran.
    void shell(const std::string& answer) {
        // The marker stands on both sides of the answer, so the path can be told apart from
        // anything else a login shell prints. An empty answer leaves two markers side by side,
        // which means not found.
        temp.write("shell", "#!/bin/sh\necho run >> \"" + (temp / "shell.runs").string() + "\"\nprintf '%s' '" +
                                std::string(whereMarker) + answer + std::string(whereMarker) + "'\n",
                   true);
    }
    // The override limits the search to the temp home's .local/bin and the temp bin folder, so
    // programs installed on the machine running the tests can't be picked up.
    ProviderSetup& make() {
        setup = std::make_unique<ProviderSetup>(
            loop, clock, pool,
            platform::Environment{{"HOME", home}, {"VELTO_PROGRAM_PATH", bin}, {"SHELL", (temp / "shell").string()}},
            temp / "connect");
        return *setup;
    }
    // Runs one search pass to its end. The lambda captures nothing and takes the setup and ids as
    // parameters, because a coroutine keeps its parameters but not the captures of a lambda that
    // is already gone.
    void look(Strings ids) { test::runOnLoop(loop, [](ProviderSetup& s, Strings ids) -> asio::awaitable<bool> {
                                 co_await s.look(std::move(ids));
                                 co_return true;
                             }(*setup, std::move(ids))); }
};

TEST_F(SearchPass, FindsVersionsOnceAndChecksTerminalOncePerPath) {
    program("codex", "codex-cli 0.46.0");
    shell(bin + "/codex");
    auto& s = make();
    look({"codex", "claude"});
    EXPECT_EQ(s.found().at("codex"), (FoundProgram{bin + "/codex", "0.46.0"}));
    EXPECT_EQ(s.terminal().at("codex"), TerminalState::works);
    EXPECT_FALSE(s.found().count("claude"));
    // The second pass has both answers already, so neither counter may go above 1.
    look({"codex"});
    EXPECT_EQ(runs("codex"), 1) << "a known path with its version starts no child";
    EXPECT_EQ(runs("shell"), 1) << "the Terminal check runs once per path";
}

// The version is asked for again on each pass until there is one, hence two runs after two passes.
// The shell's empty answer means Terminal can't find the program, so it needs a fix.
TEST_F(SearchPass, AProgramWithoutAVersionIsAskedAgainAndAGoneOneTakesItsTerminalStateAlong) {
    program("codex", "no number here");
    shell("");
    auto& s = make();
    look({"codex"});
    EXPECT_EQ(s.found().at("codex").version, std::nullopt);
    EXPECT_EQ(s.terminal().at("codex"), TerminalState::needsFix);
    look({"codex"});
    EXPECT_EQ(runs("codex"), 2);
    // Once the file is gone, all three records must go with it. A leftover entry among the checked
    // paths could make a program that returns to the same place look already checked.
    std::filesystem::remove(temp / "bin/codex");
    look({"codex"});
    EXPECT_TRUE(s.found().empty());
    EXPECT_TRUE(s.terminal().empty());
    EXPECT_TRUE(s.terminalChecked().empty());
}

TEST_F(SearchPass, WhileAskingANewPathIsNotChecked) {
    program("codex");
    shell(bin + "/codex");
    auto& s = make();
    // The question is open before the program is first found. The shell would answer that Terminal
    // works, so a state that stays on asking, with no shell run, shows that the check was held
    // back.
    s.askTerminalFix("codex");
    look({"codex"});
    EXPECT_EQ(s.terminal().at("codex"), TerminalState::asking);
    EXPECT_EQ(runs("shell"), 0);
}

// bin/x exists and can be executed, so "../bin/x" would lead to it from the bin folder. The file
// called ran would give away any attempt to start it.
TEST_F(SearchPass, UnsafeIdsAreNeverSearchedRunOrChecked) {
    temp.write("bin/x", "#!/bin/sh\necho ran > \"" + (temp / "ran").string() + "\"\n", true);
    shell(bin + "/x");
    auto& s = make();
    look({"../x", "a\nb", "x; claude auth login", "../bin/x"});
    EXPECT_TRUE(s.found().empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "ran"));
    EXPECT_EQ(runs("shell"), 0);
}

TEST_F(SearchPass, AHugeOrHangingVersionAnswerIsBounded) {
    // A million characters come before the version, on the same line. Keeping only the start of
    // the output would lose it; the space sets the number apart from the text.
    temp.write("bin/codex", "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' 'x'\necho ' 9.9.9'\n", true);
    // Prints its version, then creates a file to say so, then hangs. With exec, the sleep replaces
    // the shell instead of running beside it.
    temp.write("bin/hermes", "#!/bin/sh\necho 'hermes 1.0.0'\n: > \"" + (temp / "hermes.up").string() + "\"\nexec sleep 60\n",
               true);
    shell("");
    auto& s = make();
    std::optional<bool> done;
    // Spawned rather than run with look(), which would wait for the end of a pass that can't
    // finish until this test advances the clock.
    auto task = platform::spawn(loop, [](ProviderSetup& s, std::optional<bool>& done) -> asio::awaitable<void> {
        Strings ids{"codex", "hermes"};  // gcc 12 can't hold a braced list across a co_await
        co_await s.look(std::move(ids));
        done = true;
    }(s, done));
    // Codex appears while hermes is still hanging, so each program is recorded as soon as it has
    // answered and a slow one doesn't hold back the rest.
    ASSERT_TRUE(loop.runUntil([&] { return s.found().count("codex") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(s.found().at("codex").version, "9.9.9") << "the output's end is kept";
    // The file shows that the version line is out, and the timer that a limit is armed. Advancing
    // earlier could stop hermes before it had printed anything.
    ASSERT_TRUE(loop.runUntil([&] { return std::filesystem::exists(temp / "hermes.up") && clock.pendingTimers() > 0; },
                              std::chrono::seconds(20)));
    clock.advance(ProviderSetup::versionLimit);
    ASSERT_TRUE(loop.runUntil([&] { return s.found().count("hermes") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(s.found().at("hermes").version, "1.0.0") << "what it printed before the limit is read";
    // The coroutine refers to locals of this test, so it has to finish before they go out of
    // scope.
    ASSERT_TRUE(loop.runUntil([&] { return done.has_value(); }, std::chrono::seconds(20)));
}

}  // namespace
}  // namespace velto::connect
