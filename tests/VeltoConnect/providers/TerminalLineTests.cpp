// The line that lets Terminal find a provider's program: its exact bytes, adding it once and safely, and
// the login shell's answer, with real bash and zsh login shells.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/dispatch/BackgroundPool.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "VeltoConnect/providers/TerminalLine.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

// Checks the profile line in three stages, from plain strings up to whole shells. The pure
// functions are compared with literal text, the ProfileFile tests let addPathLine write into a
// temporary home, and RealShell and FakeShell drive a ProviderSetup on a MainLoop. There, look has
// to finish before found or terminal is read. The later tests build the contents they expect with
// pathLineBlock, so only the first test pins that block's exact bytes.
TEST(TerminalLine, ProfileAndExportLine) {
    EXPECT_EQ(profileFile("/bin/bash", "/Users/me"), "/Users/me/.bash_profile");
    EXPECT_EQ(profileFile("/bin/zsh", "/Users/me"), "/Users/me/.zprofile");
    EXPECT_EQ(profileFile("/opt/homebrew/bin/fish", "/Users/me"), "/Users/me/.zprofile");
    EXPECT_EQ(pathExportLine("/Users/me/.local/bin", "/Users/me"), R"(export PATH="$HOME/.local/bin:$PATH")");
    EXPECT_EQ(pathExportLine("/Users/me", "/Users/me"), R"(export PATH="$HOME:$PATH")");
    // The home has to match as whole folders: replacing the bare prefix /Users/me would turn this
    // into $HOMEme/bin.
    EXPECT_EQ(pathExportLine("/Users/meme/bin", "/Users/me"), R"(export PATH="/Users/meme/bin:$PATH")");
    EXPECT_EQ(pathExportLine("/opt/homebrew/bin", "/Users/me"), R"(export PATH="/opt/homebrew/bin:$PATH")");
    // The block opens with a newline, so it starts on a line of its own even after a profile whose
    // last line is unfinished.
    EXPECT_EQ(pathLineBlock("codex", "/Users/me/.local/bin", "/Users/me"),
              "\n# Added by Velto Connect: lets Terminal find codex\nexport PATH=\"$HOME/.local/bin:$PATH\"\n");
}

TEST(TerminalLine, TheShellsAnswerLiesBetweenTheFirstTwoMarkers) {
    // Text before the first marker and after the second is dropped. An alias, nothing between the
    // markers, or a missing second marker counts as no answer.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"__velto_where__/a/codex__velto_where__", "/a/codex"},
        {"Welcome!\n__velto_where__/a/codex__velto_where__bye", "/a/codex"},
        {"__velto_where__alias codex='x'__velto_where__", std::nullopt},
        {"__velto_where____velto_where__", std::nullopt},
        {"__velto_where__/a/codex", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [output, path] : cases) EXPECT_EQ(whereAnswer(output), path) << output;
}

// The .local/bin folder itself is never made here, so adding a line mustn't depend on the folder
// being there.
struct ProfileFile : ::testing::Test {
    test::TempDir temp;
    std::string home = (temp / "home").string();
    ProfileFile() { std::filesystem::create_directories(temp / "home"); }
    std::string folder() const { return home + "/.local/bin"; }
};

TEST_F(ProfileFile, AMissingProfileIsMadeHoldingExactlyTheBlockAndASecondAddChangesNothing) {
    // The answer has two levels: the outer one says whether the add succeeded, the inner one
    // whether anything was written.
    auto added = addPathLine("codex", folder(), "/bin/zsh", home);
    ASSERT_TRUE(added);
    EXPECT_TRUE(*added);
    const std::string block = pathLineBlock("codex", folder(), home);
    EXPECT_EQ(temp.read("home/.zprofile"), block);
    // Another provider in the same folder needs no second line. The block keeps naming codex, so
    // the match can't rest on the provider's name.
    auto again = addPathLine("claude", folder(), "/bin/zsh", home);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    EXPECT_EQ(temp.read("home/.zprofile"), block);
}

TEST_F(ProfileFile, TheOldBytesStayAndTheModeIsKeptThroughALink) {
    // The last line has no newline and \xff isn't valid UTF-8, so the old content has to be
    // carried as raw bytes, not as lines or text.
    temp.write("dotfiles/bash_profile", "echo hi\n\xff odd bytes kept");
    ::chmod((temp / "dotfiles/bash_profile").c_str(), 0640);
    // Putting a new file in the profile's place would replace this link and leave the file it
    // points to without the line.
    std::filesystem::create_symlink(temp / "dotfiles/bash_profile", temp / "home/.bash_profile");
    ASSERT_TRUE(addPathLine("codex", folder(), "/bin/bash", home));
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "home/.bash_profile"));
    EXPECT_EQ(temp.read("dotfiles/bash_profile"), "echo hi\n\xff odd bytes kept" + pathLineBlock("codex", folder(), home));
    struct stat info {};
    ASSERT_EQ(::stat((temp / "dotfiles/bash_profile").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions to compare.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ProfileFile, UnsafeFoldersNamesAndUnreadableProfilesGetNoLine) {
    // Inside the double quotes of the export line, a quote, backslash, backtick or dollar sign
    // keeps a meaning for the shell, and a newline would break the line in two.
    for (const std::string& bad : {home + "/a\"b", home + "/a\\b", home + "/a`b", home + "/$x", home + "/a\nb"})
        EXPECT_FALSE(addPathLine("codex", bad, "/bin/zsh", home)) << bad;
    // The name goes into the block's comment line; after a newline in it, the rest, here "b",
    // would be run as a command.
    EXPECT_FALSE(addPathLine("a\nb", folder(), "/bin/zsh", home));
    EXPECT_FALSE(std::filesystem::exists(temp / "home/.zprofile"));
    std::filesystem::create_directories(temp / "home/.zprofile");  // there, but no file to read
    EXPECT_FALSE(addPathLine("codex", folder(), "/bin/zsh", home));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "home/.zprofile"));
}

// The providers model with a real login shell, and a program in ~/.local/bin that the shell's usual PATH
// doesn't hold.
struct RealShell : ::testing::TestWithParam<const char*> {
    test::TempDir temp;
    // The clock and the pool hold on to the loop, so it is declared before them and destroyed
    // after them.
    platform::MainLoop loop;
    platform::SystemClock clock{loop};
    platform::BackgroundPool pool{loop, 2};
    std::string home = (temp / "home").string();

    // Takes a function that makes the awaitable, so the work is created inside the coroutine on
    // the loop. The result of make is dropped, and the true only gives runOnLoop something to
    // return.
    template <class F>
    void await(F make) {
        test::runOnLoop(loop, [](F make) -> asio::awaitable<bool> {
            co_await make();
            co_return true;
        }(std::move(make)));
    }
};

TEST_P(RealShell, NeedsFixThenAddItThenWorks) {
    const std::string shell = GetParam();
    if (::access(shell.c_str(), X_OK) != 0) GTEST_SKIP() << shell << " isn't installed";
    temp.write("home/.local/bin/codex", "#!/bin/sh\necho codex 1.0.0\n", true);
    // An interactive zsh that finds no startup file can begin its new-user questions; an empty one
    // prevents that without touching PATH.
    temp.write("home/.zshrc", "");
    // HOME is the temporary one, so the profile written is not the user's own, and /nowhere gives
    // no help in finding codex.
    ProviderSetup setup(loop, clock, pool,
                        {{"HOME", home}, {"SHELL", shell}, {"VELTO_PROGRAM_PATH", "/nowhere"}}, temp / "connect");
    await([&] { return setup.look(std::vector<std::string>{"codex"}); });
    ASSERT_EQ(setup.found().count("codex"), 1u);
    EXPECT_EQ(setup.terminal().at("codex"), TerminalState::needsFix);
    setup.askTerminalFix("codex");
    await([&] { return setup.addTerminalLine("codex"); });
    // No second look comes in between: adding the line has to bring the state up to date by
    // itself.
    EXPECT_EQ(setup.terminal().at("codex"), TerminalState::works);
    const std::string profile = shell.ends_with("bash") ? "home/.bash_profile" : "home/.zprofile";
    EXPECT_EQ(temp.read(profile), pathLineBlock("codex", home + "/.local/bin", home));
    await([&] { return setup.addTerminalLine("codex"); });
    EXPECT_EQ(temp.read(profile), pathLineBlock("codex", home + "/.local/bin", home)) << "written twice";
}

INSTANTIATE_TEST_SUITE_P(LoginShells, RealShell, ::testing::Values("/bin/bash", "/bin/zsh"));

struct FakeShell : ::testing::Test {
    test::TempDir temp;
    platform::MainLoop loop;
    platform::SystemClock clock{loop};
    platform::BackgroundPool pool{loop, 2};
    std::string home = (temp / "home").string();

    // Puts a script that prints shellOutput in the login shell's place and returns the state look
    // arrives at. The text sits between single quotes in that script, so it can't contain one
    // itself. Each call makes a new ProviderSetup, so no state in memory passes from one check to
    // the next.
    TerminalState checkWith(const std::string& shellOutput) {
        temp.write("bin/codex", "#!/bin/sh\necho 1.0\n", true);
        temp.write("shell", "#!/bin/sh\nprintf '%s' '" + shellOutput + "'\n", true);
        ProviderSetup setup(loop, clock, pool,
                            {{"HOME", home}, {"SHELL", (temp / "shell").string()}, {"VELTO_PROGRAM_PATH", (temp / "bin").string()}},
                            temp / "connect");
        test::runOnLoop(loop, [](ProviderSetup& s) -> asio::awaitable<bool> {
            std::vector<std::string> ids{"codex"};
            co_await s.look(std::move(ids));
            co_return true;
        }(setup));
        return setup.terminal().at("codex");
    }
};

TEST_F(FakeShell, GreetingsAliasesAndLinks) {
    const std::string program = (temp / "bin/codex").string();
    std::filesystem::create_directories(temp / "elsewhere");
    // This path differs from the program found in bin but leads to the same file, so comparing the
    // two as text would wrongly ask for a fix.
    std::filesystem::create_symlink(temp / "bin/codex", temp / "elsewhere/codex");
    EXPECT_EQ(checkWith("Good morning\n__velto_where__" + program + "__velto_where__\nbye"), TerminalState::works);
    EXPECT_EQ(checkWith("__velto_where__alias codex=x__velto_where__"), TerminalState::needsFix);
    EXPECT_EQ(checkWith("__velto_where__" + (temp / "elsewhere/codex").string() + "__velto_where__"), TerminalState::works);
    EXPECT_EQ(checkWith("__velto_where__/usr/bin/other__velto_where__"), TerminalState::needsFix);
}

}  // namespace
}  // namespace velto::connect
