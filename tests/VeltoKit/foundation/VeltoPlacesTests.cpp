/*
 * Checks how the folder layout is chosen and what is read from it. The choice takes a home folder,
 * an environment and a question about whether a path exists, so those cases run without touching
 * the disk. A usable root variable decides alone; otherwise the existing files decide between a
 * root under .velto and the standard layout. The port and key tests do read real files, each in
 * its own temporary folder.
 */
#include <gtest/gtest.h>

#include <set>

#include "VeltoKit/foundation/VeltoPlaces.h"
#include "tests/support/TempDir.h"

using velto::kit::VeltoPlaces;

namespace {

const std::string home = "/home/ana";

struct RootCase {
    const char* name;
    // Absent leaves the variable out of the environment, which is a different input from a blank
    // value.
    std::optional<std::string> variable;
    std::set<std::string> present;
    std::optional<std::string> root;  // absent: the standard layout
    // False means the variable settles the root and no path may be looked up.
    bool asksExists;
};

// Relative values are joined to home, not to the working directory, and a tilde stands for home
// only when alone or before a slash, so ~velto is a plain folder name. Blanks around the value are
// trimmed, but a line end is kept.
TEST(VeltoPlaces, RootRuleTable) {
    const std::string stdShare = home + "/.local/share/velto";
    const RootCase cases[] = {
        {"spaces around an absolute root", "  /opt/velto  ", {}, "/opt/velto/", false},
        {"tab before", "\t/opt/velto", {}, "/opt/velto/", false},
        {"no-break and ideographic spaces trimmed", "\u00a0/opt/velto\u3000", {}, "/opt/velto/", false},
        {"only blanks counts as unset", " \t  ", {}, "/home/ana/.velto/", true},
        {"a line end stays part of the path", "/opt/velto\n", {}, "/opt/velto\n/", false},
        {"lone tilde is home", "~", {}, "/home/ana/", false},
        {"tilde slash is home", "~/", {}, "/home/ana/", false},
        {"tilde slash path", "~/data/v", {}, "/home/ana/data/v/", false},
        {"relative to home", "data/velto", {}, "/home/ana/data/velto/", false},
        {"tilde name is relative", "~velto", {}, "/home/ana/~velto/", false},
        {"missing folder still used", "/nowhere/at/all", {}, "/nowhere/at/all/", false},
        {"not text counts as unset", "/opt/\xff\xfe", {}, "/home/ana/.velto/", true},
        {"install under .velto wins", std::nullopt, {home + "/.velto/install.json", stdShare}, "/home/ana/.velto/", true},
        {"standard share folder", std::nullopt, {stdShare}, std::nullopt, true},
        {"standard hub script", std::nullopt, {stdShare + "/app/hub.mjs"}, std::nullopt, true},
        {"standard helper script", std::nullopt, {stdShare + "/helper/chat-helper.mjs"}, std::nullopt, true},
        {"unfinished set-up marker", std::nullopt, {stdShare + "/hub-setup-unfinished"}, std::nullopt, true},
        {"moved-away marker", std::nullopt, {stdShare + "/hub-moved-away"}, std::nullopt, true},
        {"settings only", std::nullopt, {home + "/.config/velto/settings.json"}, std::nullopt, true},
        {"nothing present", std::nullopt, {}, "/home/ana/.velto/", true},
    };
    for (const auto& c : cases) {
        velto::platform::Environment env;
        if (c.variable) env[VeltoPlaces::rootVariable] = *c.variable;
        int asked = 0;
        // Counts the lookups as well as answering them, so the checks below can tell whether the
        // disk would have been asked.
        auto places = VeltoPlaces::here(home, env, [&](const std::string& p) {
            ++asked;
            return c.present.count(p) > 0;
        });
        EXPECT_EQ(places.root, c.root) << c.name;
        EXPECT_EQ(asked > 0, c.asksExists) << c.name;
        // Seven is one lookup for each path the table uses: install.json under .velto, and the
        // share folder, its two scripts, its two markers and the settings file of the standard
        // layout.
        EXPECT_LE(asked, 7) << c.name;
        // With no root, the whole layout must equal the standard one, not just lack a root.
        if (!c.root) {
            EXPECT_EQ(places, VeltoPlaces::standard(home)) << c.name;
        }
    }
}

TEST(VeltoPlaces, LayoutsAndDerivedPlaces) {
    auto r = VeltoPlaces::under("/opt/velto");
    EXPECT_EQ(r.share, "/opt/velto/");
    EXPECT_EQ(r.connect, "/opt/velto/run/connect/");
    EXPECT_EQ(r.settings, "/opt/velto/config/settings.json");
    EXPECT_EQ(*r.install(), "/opt/velto/install.json");
    EXPECT_EQ(*r.appKey(), "/opt/velto/keys/app");
    EXPECT_EQ(r.agentScripts(), "/opt/velto/agents/");
    // The root is held with a closing slash, but is handed to set-up without it.
    EXPECT_EQ(r.setupArguments(), (std::vector<std::string>{"--root", "/opt/velto"}));

    auto s = VeltoPlaces::standard(home);
    EXPECT_EQ(s.share, "/home/ana/.local/share/velto/");
    EXPECT_EQ(s.connect, "/home/ana/Library/Application Support/Velto/Connect/");
    EXPECT_EQ(s.app(), "/home/ana/.local/share/velto/app/");
    EXPECT_EQ(s.hubSetupUnfinished(), "/home/ana/.local/share/velto/hub-setup-unfinished");
    // The standard layout has no install file, and set-up needs no root argument for it.
    EXPECT_FALSE(s.install().has_value());
    EXPECT_TRUE(s.setupArguments().empty());

    // The bare root folder keeps its slash, since stripping it would leave an empty argument.
    EXPECT_EQ(VeltoPlaces::under("/").setupArguments()[1], "/");
    EXPECT_EQ(VeltoPlaces::under("/srv/velto//").setupArguments()[1], "/srv/velto");
}

// A port must be a JSON number with a whole value: 8080.0 passes, 80.5 and the text "8080" don't.
// The binary case gives its length of 3 because its first byte is zero, which would otherwise end
// the string at once.
TEST(VeltoPlaces, InstallPort) {
    struct Case {
        const char* name;
        std::optional<std::string> contents;
        std::optional<int64_t> port;
    } cases[] = {
        {"number", R"({"port": 8080})", 8080},
        {"whole number with fraction part", R"({"port": 8080.0})", 8080},
        {"text of digits", R"({"port": "8080"})", std::nullopt},
        {"fraction", R"({"port": 80.5})", std::nullopt},
        {"null", R"({"port": null})", std::nullopt},
        {"array file", R"([8080])", std::nullopt},
        {"empty file", "", std::nullopt},
        {"malformed", R"({"port": 80)", std::nullopt},
        {"binary", std::string("\x00\xff\x01", 3), std::nullopt},
        {"missing file", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps an earlier file from standing in for a missing one.
        velto::test::TempDir dir;
        if (c.contents) dir.write("install.json", *c.contents);
        EXPECT_EQ(VeltoPlaces::under(dir.path().string()).installPort(), c.port) << c.name;
    }
    EXPECT_FALSE(VeltoPlaces::standard(home).installPort().has_value());
}

// Blanks and line ends around the key are trimmed, unlike the line end in the root variable. What
// is left must be valid text and start with vk_, or there is no key.
TEST(VeltoPlaces, AppKeyFromFile) {
    struct Case {
        const char* name;
        std::optional<std::string> contents;
        std::optional<std::string> key;
    } cases[] = {
        {"key with line end", "vk_abc123\n", "vk_abc123"},
        {"spaces around", "  vk_x \r\n", "vk_x"},
        {"no prefix", "abc123\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"not text", "vk_\xff\xfe", std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        velto::test::TempDir dir;
        if (c.contents) dir.write("keys/app", *c.contents);
        EXPECT_EQ(VeltoPlaces::under(dir.path().string()).appKeyFromFile(), c.key) << c.name;
    }
}

}  // namespace
