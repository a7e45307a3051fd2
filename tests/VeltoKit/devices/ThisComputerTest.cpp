/*
 * Checks how the machine's name is read from state.json, given either a folder or an environment.
 * Each case writes real files into temporary folders and compares the result with a name or
 * nullopt, so a file that is missing, malformed or too large must give no name and no error.
 */
#include "VeltoKit/devices/ThisComputer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

TEST(ThisComputer, TheFoldersStateNamesTheMachine) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> name;
    } cases[] = {
        {"a name among other keys", R"({"at":"2026-01-01T00:00:00Z","machine":"studio","bots":[]})", "studio"},
        {"an empty name", R"({"machine":""})", std::nullopt},
        {"a number", R"({"machine":5})", std::nullopt},
        {"null", R"({"machine":null})", std::nullopt},
        {"no entry", R"({"hub":"h"})", std::nullopt},
        {"not JSON", "machine=studio", std::nullopt},
        {"a list", R"(["studio"])", std::nullopt},
    };
    for (const auto& c : cases) {
        dir.write("state.json", c.bytes);
        EXPECT_EQ(ThisComputer::name(dir.path()), c.name) << c.what;
    }
    EXPECT_EQ(ThisComputer::name(dir.path() / "missing"), std::nullopt);

    // One byte past the limit is not read at all.
    std::string big = R"({"machine":"big","pad":")";
    // The padding leaves two bytes for the closing quote and brace, so the file is valid JSON of
    // exactly largestState bytes.
    big += std::string(ThisComputer::largestState - big.size() - 2, 'x') + "\"}";
    ASSERT_EQ(big.size(), ThisComputer::largestState);
    dir.write("state.json", big);
    EXPECT_EQ(ThisComputer::name(dir.path()), "big");
    // A trailing space keeps the JSON valid, so length alone can explain the missing name.
    dir.write("state.json", big + " ");
    EXPECT_EQ(ThisComputer::name(dir.path()), std::nullopt);
}

TEST(ThisComputer, TheEnvironmentsFolderWinsAndEmptyIsTheWorkingFolder) {
    test::TempDir home, other;
    home.write(".velto/run/connect/state.json", R"({"machine":"from-home"})");
    other.write("state.json", R"({"machine":"from-variable"})");
    EXPECT_EQ(ThisComputer::name(platform::Environment{{"HOME", home.path().string()}}), "from-home");
    EXPECT_EQ(ThisComputer::name(platform::Environment{{"HOME", home.path().string()},
                                                       {"VELTO_CONNECT_DIR", other.path().string()}}),
              "from-variable");

    // The working folder belongs to the whole process, so it is put back before the temporary
    // folder goes.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(other.path());
    // Set but empty isn't the same as unset: without the variable, this HOME gave "from-home".
    EXPECT_EQ(ThisComputer::name(platform::Environment{{"HOME", home.path().string()}, {"VELTO_CONNECT_DIR", ""}}),
              "from-variable");
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace velto::kit
