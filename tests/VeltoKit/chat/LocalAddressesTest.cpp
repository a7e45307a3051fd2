/*
 * Checks how localhost addresses are picked out of chat text, how typed text becomes a browser
 * address, and how the projects and terminal folders are chosen. Most tests walk a table of inputs
 * and compare the results as strings, printing the input or case name on failure. The address
 * tests work on plain strings and messages, while the folder tests build real directories in a
 * TempDir, since their results depend on what exists on disk.
 */
#include "VeltoKit/chat/LocalAddresses.h"

#include <fstream>

#include <gtest/gtest.h>

#include "VeltoKit/foundation/VeltoPlaces.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

using velto::test::TempDir;

// Keeps order and repeats, so a comparison also catches addresses that were merged or reordered.
std::vector<std::string> texts(const std::vector<platform::Url>& urls) {
    std::vector<std::string> out;
    for (const auto& u : urls) out.push_back(u.text());
    return out;
}

std::string textOf(const std::optional<platform::Url>& url) { return url ? url->text() : "none"; }

TEST(LocalAddresses, FindsLocalAddressesInProse) {
    struct Case {
        const char* text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"Open http://localhost:3000.", {"http://localhost:3000"}},
        {"(see http://localhost:3000/app).", {"http://localhost:3000/app"}},
        {"Served at http://0.0.0.0:8080!", {"http://localhost:8080"}},
        {"http://[::1]:8080/x and https://127.0.0.1/", {"http://[::1]:8080/x", "https://127.0.0.1/"}},
        {"api at http://api.localhost:5173/v1?q=1, done", {"http://api.localhost:5173/v1?q=1"}},
        {"`http://localhost:4000/a`", {"http://localhost:4000/a"}},
        {"<http://localhost:9/x>", {"http://localhost"}},  // a one-digit port is no port
        {"twice http://localhost:1234 http://localhost:1234", {"http://localhost:1234", "http://localhost:1234"}},
        {"ftp://localhost:21 http://example.com:80 http://10.0.0.1:80", {}},
        {"http://localhost:99999 is out of range", {}},
        {"http://localhost:99999 http://localhost:99999 http://localhost:81 http://localhost:99999 http://localhost:81",
         {"http://localhost:81", "http://localhost:81"}},
        {"http://localhost:81/a, http://localhost:81/a http://localhost:81/b http://localhost:81/a",
         {"http://localhost:81/a", "http://localhost:81/a", "http://localhost:81/b", "http://localhost:81/a"}},
        {"[link](http://localhost:3000/docs)", {"http://localhost:3000/docs"}},
        {"caf\xc3\xa9 http://localhost:3000/caf\xc3\xa9 \xff http://localhost:80", {"http://localhost:3000/caf\xc3\xa9", "http://localhost:80"}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(localAddresses(c.text)), c.want) << c.text;
    // A NUL inside a match makes no address, rather than the address cut short before it.
    EXPECT_EQ(texts(localAddresses(std::string("a http://localhost:3000/x,\0\0 b http://localhost:4000/y.", 55))),
              std::vector<std::string>{"http://localhost:4000/y"});
    // The length 17 is 14 characters, the NUL and the two of "/x". Without it the string would end
    // at the NUL and be a plain localhost:3000, which does give an address.
    EXPECT_EQ(textOf(browserAddress(std::string("localhost:3000\0/x", 17))), "none");
}

TEST(LocalAddresses, ManyAddressesInOneReplyAllCome) {
    std::string reply;
    for (int i = 0; i < 100000; ++i) reply += "http://localhost:" + std::to_string(1000 + i % 9000) + "/ ";
    const auto found = localAddresses(reply);
    ASSERT_EQ(found.size(), 100000u);
    // The last i is 99999, and 99999 % 9000 is 999, so the expected port is 1999.
    EXPECT_EQ(found.back().text(), "http://localhost:" + std::to_string(1000 + 99999 % 9000) + "/");
}

TEST(LocalAddresses, NewestReplyWithAnAddressGivesItsLast) {
    auto bot = [](std::string text) {
        Message m = test::message("m", "c", std::move(text));
        m.role = Message::Role::bot;
        return m;
    };
    auto you = [](std::string text) {
        Message m = test::message("m", "c", std::move(text));
        m.role = Message::Role::you;
        return m;
    };
    const std::vector<Message> chat = {bot("old http://localhost:1111"),
                                       bot("two: http://localhost:2222 and http://localhost:3333/b"),
                                       you("mine http://localhost:4444"), bot("nothing here")};
    struct Case {
        std::int64_t replies;
        const char* want;
    };
    // The count covers bot replies from the newest back; the user's message is passed over without
    // using it up. With 1 only "nothing here" is read. With 2 the search reaches the reply with
    // two addresses and gives its last, 3333. Larger counts stop there too, so 1111 is not
    // reached.
    const Case cases[] = {{0, "none"}, {-5, "none"}, {1, "none"}, {2, "http://localhost:3333/b"},
                          {3, "http://localhost:3333/b"}, {100, "http://localhost:3333/b"}};
    for (const Case& c : cases) EXPECT_EQ(textOf(localAddress(chat, c.replies)), c.want) << c.replies;
    EXPECT_EQ(textOf(localAddress({you("http://localhost:4444")}, 5)), "none");
}

TEST(LocalAddresses, TypedAddressesBecomeBrowserAddresses) {
    struct Case {
        const char* typed;
        const char* want;
    };
    // A bare port must lie in 1 to 65535, and digits too long for an integer fail the same way.
    // Without a scheme, localhost names, IPv4 addresses and .test names get http, other dotted
    // names https. Unicode spaces are trimmed at the ends but refused inside.
    const Case cases[] = {
        {"3000", "http://localhost:3000"},
        {"  :3000\n", "http://localhost:3000"},
        {"0", "none"},
        {"70000", "none"},
        {":", "none"},
        {"99999999999999999999999", "none"},
        {"192.168.1.20:8080/app", "http://192.168.1.20:8080/app"},
        {"docs.example.com/guide/start", "https://docs.example.com/guide/start"},
        {"app.localhost:5173", "http://app.localhost:5173"},
        {"localhost:8000/x", "http://localhost:8000/x"},
        {"shop.test", "http://shop.test"},
        {"intranet", "none"},
        {"ftp://files.example.com", "none"},
        {"about://blank", "about://blank"},
        {"HTTP://localhost:3000", "http://localhost:3000"},
        {"file:///tmp/index.html", "file:///tmp/index.html"},
        {"two words.com", "none"},
        {"\u00a0\u3000localhost:3000\u2028", "http://localhost:3000"},
        {"two\u2003words.com", "none"},
        {"", "none"},
        {" \t ", "none"},
        {"[::1]:8080", "none"},  // a host without a dot names no address to guess at
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(browserAddress(c.typed)), c.want) << c.typed;
}

TEST(LocalFolders, TerminalOpensInTheProjectsFolderOnlyInside) {
    TempDir dir;
    const auto home = dir / "home";
    const auto projects = dir / "home/Projects";
    std::filesystem::create_directories(projects / "site");
    // This folder exists, so "../x" and "site/../../x" must be turned down for leaving the
    // projects folder, not for being missing.
    std::filesystem::create_directories(dir / "home/x");
    dir.write("home/Projects/notes.txt", "not a folder");
    struct Case {
        std::optional<std::string> project;
        bool withFolder;
        std::filesystem::path want;
    };
    // A leading slash still counts from the projects folder, and a trailing one must be gone from
    // the result, since path comparison would see it. The projects folder itself, as "." or "",
    // gives home.
    const Case cases[] = {
        {"site", true, projects / "site"},
        {"site/", true, projects / "site"},
        {"./site", true, projects / "site"},
        {"/site", true, projects / "site"},
        {"../x", true, home},
        {"site/../../x", true, home},
        {"..", true, home},
        {".", true, home},
        {"missing", true, home},
        {"notes.txt", true, home},
        {"", true, home},
        {std::nullopt, true, home},
        {"site", false, home},
    };
    for (const Case& c : cases) {
        const auto folder = c.withFolder ? std::optional(projects) : std::nullopt;
        EXPECT_EQ(terminalFolder(c.project, folder, home), c.want) << c.project.value_or("(none)");
    }
}

TEST(LocalFolders, ProjectsFolderComesFromTheSettingsFile) {
    struct Case {
        const char* name;
        std::optional<std::string> settings;
        std::optional<std::string> want;
    };
    // A non-empty string in projectsFolder wins; otherwise "/Projects" is added to botFolder, if
    // that is a string. The binary case needs its length of 27 because its first byte is a NUL.
    const Case cases[] = {
        {"both keys", R"({"projectsFolder":"/work/p","botFolder":"/work/b"})", "/work/p"},
        {"empty projects folder", R"({"projectsFolder":"","botFolder":"/work/b"})", "/work/b/Projects"},
        {"bot folder of the wrong type", R"({"projectsFolder":"","botFolder":7})", std::nullopt},
        {"projects folder of the wrong type", R"({"projectsFolder":true,"botFolder":"/b"})", "/b/Projects"},
        {"neither", R"({"port":7480})", std::nullopt},
        {"a list", R"(["projectsFolder"])", std::nullopt},
        {"not JSON", "projectsFolder=/x", std::nullopt},
        {"binary", std::string("\x00\xff\xfe{\"projectsFolder\":\"/x\"}\x01", 27), std::nullopt},
        {"no file", std::nullopt, std::nullopt},
    };
    // A new directory for each case keeps a settings file from leaking into the next one, which
    // "no file" at the end depends on.
    for (const Case& c : cases) {
        TempDir dir;
        const platform::Environment env = {{"VELTO_ROOT", (dir / "root").string()}};
        const auto places = VeltoPlaces::here(dir.path().string(), env, [](const std::string&) { return false; });
        if (c.settings) {
            // An ofstream makes no directories, and its failed open would pass silently, leaving
            // the case without a file.
            std::filesystem::create_directories(std::filesystem::path(places.settings).parent_path());
            // The temporary stream is destroyed at the end of this statement, so the file is
            // written out and closed before projectsFolder reads it.
            std::ofstream(places.settings, std::ios::binary) << *c.settings;
        }
        const auto got = projectsFolder(dir.path(), env);
        EXPECT_EQ(got ? std::optional(got->string()) : std::nullopt, c.want) << c.name;
    }
}

}  // namespace
}  // namespace velto::kit
