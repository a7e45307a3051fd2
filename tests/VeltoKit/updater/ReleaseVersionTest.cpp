/*
 * Pins how version text is split into four numbers and how two versions are ordered. Text that
 * breaks a rule gives no parts, and the comparison ranks it below a readable version.
 */
#include <gtest/gtest.h>

#include "VeltoKit/updater/ReleaseVersion.h"

using velto::kit::ReleaseVersion;

TEST(ReleaseVersion, Parts) {
    using P = ReleaseVersion::Parts;
    // Three parts need a first number from 1 to 999 and get a fourth part of 0. Four parts are a
    // date and a build: 2026.13.1.0 fails on its month, 2026.1.1.10000 on its build.
    struct Case {
        std::optional<std::string_view> text;
        std::optional<P> parts;
    } cases[] = {
        {"1.2.3", P{1, 2, 3, 0}},
        {"999.999.999", P{999, 999, 999, 0}},
        {"09.0.0", P{9, 0, 0, 0}},
        {"2026.11.9.0", P{2026, 11, 9, 0}},
        {"2026.1.31.9999", P{2026, 1, 31, 9999}},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"1.2", std::nullopt},
        {"0.1.2", std::nullopt},
        {"1000.1.2", std::nullopt},
        {"999.1.2.3", std::nullopt},
        {"2026.13.1.0", std::nullopt},
        {"2026.0.1.0", std::nullopt},
        {"2026.1.32.0", std::nullopt},
        {"2026.1.1.10000", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.3.", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.x", std::nullopt},
        {"1.2.\xD9\xA3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReleaseVersion::parts(c.text), c.parts) << c.text.value_or("(none)");
}

TEST(ReleaseVersion, Compare) {
    EXPECT_EQ(ReleaseVersion::compare("1.2.9", "1.2.10"), -1);
    EXPECT_EQ(ReleaseVersion::compare("1.2.3", "1.2.3"), 0);
    // Four parts are a dated build, so "1.2.3.0" is no version and sorts below "1.2.3".
    EXPECT_EQ(ReleaseVersion::compare("1.2.3", "1.2.3.0"), 1);
    // The result isn't limited to -1, 0 and 1: here it is 2, matching 11 - 9. Rely on its sign
    // alone.
    EXPECT_EQ(ReleaseVersion::compare("2026.11.9.0", "2026.9.1.0"), 2);
    // Two unreadable versions tie.
    EXPECT_EQ(ReleaseVersion::compare("1.2", "bad"), 0);
    EXPECT_EQ(ReleaseVersion::compare(std::nullopt, "1.0.0"), -1);
    EXPECT_EQ(ReleaseVersion::compare("1.0.0", std::nullopt), 1);
    EXPECT_GT(ReleaseVersion::compare("2026.1.1.0", "999.0.0"), 0);
}
