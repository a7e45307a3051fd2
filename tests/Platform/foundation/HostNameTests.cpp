/*
 * Checks where the computer's name comes from: the pretty name in a machine-info text, or else the
 * system's host name. The parser is tested on texts alone, then the lookup on files.
 */
#include "Platform/foundation/HostName.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

TEST(HostName, ReadsThePrettyNameOfMachineInfo) {
    struct Case {
        const char* text;
        // nullopt stands for no usable name, which covers an empty value, quoted or not, as well
        // as a missing key or a commented line.
        std::optional<std::string> name;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Ann's MacBook\"\nCHASSIS=laptop\n", "Ann's MacBook"},
        {"CHASSIS=laptop\nPRETTY_HOSTNAME='Studio \"two\"'\n", "Studio \"two\""},
        {"PRETTY_HOSTNAME=Ann\\ Mac\n", "Ann Mac"},
        {"PRETTY_HOSTNAME=\"a\\\"b\"\n", "a\"b"},
        {"PRETTY_HOSTNAME=\n", std::nullopt},
        {"PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"# PRETTY_HOSTNAME=old\nDEPLOYMENT=x\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(prettyHostName(c.text), c.name) << c.text;
}

TEST(HostName, FallsBackToTheHostName) {
    test::TempDir dir;
    auto info = dir.write("machine-info", "PRETTY_HOSTNAME=\"Ann's Mac\"\n");
    EXPECT_EQ(computerName(info), "Ann's Mac");
    auto plain = computerName(dir / "missing");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->empty());
    dir.write("empty-info", "CHASSIS=desktop\n");
    // A file without the key must give the same answer as a missing file.
    EXPECT_EQ(computerName(dir / "empty-info"), plain);
}

}  // namespace
}  // namespace velto::platform
