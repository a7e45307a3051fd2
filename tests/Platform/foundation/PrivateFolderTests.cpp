#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/PrivateFolder.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolder, OnlyAFolderOfThisUserWithMode0700Counts) {
    test::TempDir dir;
    EXPECT_TRUE(makeOwnPrivateFolder(dir / "a/b/steps"));
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "a/b/steps").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(makeOwnPrivateFolder(dir / "a/b/steps")) << "an existing private folder is kept";

    fs::create_directories(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0755);
    EXPECT_FALSE(makeOwnPrivateFolder(dir / "shared"));
    EXPECT_EQ(fs::status(dir / "shared").permissions() & fs::perms::all, fs::perms(0755)) << "left as it is";

    fs::create_directory_symlink(dir / "a/b/steps", dir / "link");
    EXPECT_FALSE(isPrivateFolder(dir / "link")) << "a link to a private folder";
    EXPECT_FALSE(makeOwnPrivateFolder(dir / "link"));
    dir.write("file", "x");
    EXPECT_FALSE(makeOwnPrivateFolder(dir / "file"));
    EXPECT_FALSE(makeOwnPrivateFolder("relative/steps"));
}

TEST(PrivateFolder, TheRuntimeFolderFallsBackToAPrivateOneInTheCacheFolder) {
    test::TempDir dir;
    ASSERT_TRUE(makeOwnPrivateFolder(dir / "run"));
    const auto inHome = [&](const std::string& runtime) {
        return runtimeFolder({{"XDG_RUNTIME_DIR", runtime}, {"HOME", (dir / "home").string()}, {"TMPDIR", (dir / "tmp").string()}});
    };
    EXPECT_EQ(inHome((dir / "run").string()), dir / "run");
    fs::create_directories(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    const auto own = inHome("");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parent_path(), dir / "home/.cache");
    EXPECT_EQ(own->filename().string().rfind("velto-run-", 0), 0u) << *own;
    EXPECT_TRUE(isPrivateFolder(*own));
    for (const auto& runtime : {(dir / "open").string(), std::string("run")}) EXPECT_EQ(inHome(runtime), own) << runtime;
    EXPECT_FALSE(fs::exists(dir / "tmp")) << "the temporary folder isn't used";

    // The cache folder the environment names, only when no one else can change it or what is above it.
    fs::create_directories(dir / "cache");
    EXPECT_EQ(runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "cache").string()}})->parent_path(),
              dir / "cache");
    fs::create_directories(dir / "shared/cache");
    ::chmod((dir / "shared").c_str(), 0777);
    EXPECT_FALSE(runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "shared/cache").string()}}));
    EXPECT_FALSE(fs::exists(dir / "shared/cache/" / own->filename())) << "nothing is made there";
    fs::create_directories(dir / "sticky/cache");
    ::chmod((dir / "sticky").c_str(), 01777);
    EXPECT_TRUE(runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "sticky/cache").string()}}));
}

// A umask that lets the group write would leave the folders it makes open to it, and then refused.
TEST(PrivateFolder, TheFoldersTheRuntimeFolderMakesArePrivateWhateverTheUmask) {
    for (mode_t mask : {000, 002, 022, 077}) {
        SCOPED_TRACE(mask);
        test::TempDir dir;
        const mode_t was = ::umask(mask);
        const auto own = runtimeFolder({{"HOME", (dir / "home").string()}});
        const auto named = runtimeFolder({{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "xdg/cache").string()}});
        ::umask(was);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->parent_path(), dir / "home/.cache");
        ASSERT_TRUE(named);
        EXPECT_EQ(named->parent_path(), dir / "xdg/cache");
        for (const char* made : {"home", "home/.cache", "xdg", "xdg/cache"})
            EXPECT_EQ(fs::status(dir / made).permissions() & fs::perms::all, fs::perms(0700)) << made;
    }
}

// The user database as a directory service shows it, one entry at a time: every read is counted, and each
// may take a while on the test's own clock.
struct FakeUsers {
    std::optional<std::vector<std::string>> members = std::vector<std::string>{};
    std::map<std::string, uid_t> ids;
    std::vector<std::pair<uid_t, gid_t>> users;
    bool listReads = true;
    std::chrono::steady_clock::duration eachRead{};

    std::chrono::steady_clock::time_point now{};
    std::vector<gid_t> groupsAsked;
    std::size_t idReads = 0, userReads = 0;

    RuntimeLookups lookups(const fs::path& dir) {
        RuntimeLookups out;
        out.users.members = [this](gid_t group) {
            groupsAsked.push_back(group);
            return members;
        };
        out.users.userId = [this](const std::string& name) -> std::optional<uid_t> {
            ++idReads;
            now += eachRead;
            auto it = ids.find(name);
            if (it == ids.end()) return std::nullopt;
            return it->second;
        };
        out.users.eachUser = [this](const std::function<bool(uid_t, gid_t)>& each) {
            for (auto [user, group] : users) {
                ++userReads;
                now += eachRead;
                if (!each(user, group)) break;
            }
            return listReads;
        };
        out.now = [this] { return now; };
        out.machineIds = {dir / "machine-id"};
        return out;
    }
};

// A home whose cache folder the group may write, as under a umask of 002.
struct GroupWritableHome {
    test::TempDir dir;
    gid_t group = 0;

    explicit GroupWritableHome(mode_t mode = 0775) {
        fs::create_directories(dir / "home/.cache");
        ::chmod((dir / "home/.cache").c_str(), mode);
        struct stat cache {};
        if (::stat((dir / "home/.cache").c_str(), &cache) == 0) group = cache.st_gid;
    }
    std::optional<fs::path> runtime(FakeUsers& users) { return runtimeFolder({{"HOME", (dir / "home").string()}}, users.lookups(dir.path())); }
};

// Under a umask of 002 each user's own group holds only that user, and the folders made for them are
// group-writable: such a folder is still theirs alone, so the guard stays on.
TEST(PrivateFolder, AGroupWritableFolderCountsWhenItsGroupHoldsNoOneElse) {
    const uid_t me = ::geteuid();
    struct Case {
        const char* what;
        mode_t mode;
        std::optional<std::vector<std::string>> members;
        std::vector<std::pair<uid_t, bool>> users;  // a user, and whether the group is its primary one
        bool listReads;
        bool counts;
    };
    const Case cases[] = {
        {"the group lists only this user", 0775, std::vector<std::string>{"me"}, {{me, false}, {me + 1, false}}, true, true},
        {"the group is only this user's primary group", 0775, std::vector<std::string>{}, {{me + 1, false}, {me, true}}, true, true},
        {"another user is a member", 0775, std::vector<std::string>{"me", "other"}, {}, true, false},
        {"a member the user database doesn't know", 0775, std::vector<std::string>{"ghost"}, {}, true, false},
        {"another user's primary group", 0775, std::vector<std::string>{"me"}, {{me, true}, {me + 1, true}}, true, false},
        {"the group can't be read", 0775, std::nullopt, {}, true, false},
        {"the users can't be listed", 0775, std::vector<std::string>{}, {{me, true}}, false, false},
        {"anyone may write", 0777, std::vector<std::string>{"me"}, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupWritableHome home(c.mode);
        FakeUsers users;
        users.members = c.members;
        users.ids = {{"me", me}, {"other", me + 1}};
        for (auto [user, primary] : c.users) users.users.emplace_back(user, primary ? home.group : home.group + 1);
        users.listReads = c.listReads;
        const auto own = home.runtime(users);
        EXPECT_EQ(own.has_value(), c.counts);
        if (own) {
            EXPECT_EQ(own->parent_path(), home.dir / "home/.cache");
            EXPECT_TRUE(isPrivateFolder(*own));
        }
        for (gid_t group : users.groupsAsked) EXPECT_EQ(group, home.group) << "only the group of the open folder is asked";
    }
}

// A directory service's group of 50,000 over 99,000 users took minutes to read whole at start; the first
// member or user other than this one settles it.
TEST(PrivateFolder, TheFirstOtherMemberOfAGroupSettlesItWithoutReadingTheRest) {
    const uid_t me = ::geteuid();
    GroupWritableHome home;
    FakeUsers members;
    members.members = std::vector<std::string>{"me"};
    for (int i = 1; i < 50000; ++i) members.members->push_back("user" + std::to_string(i));
    members.ids["me"] = me;
    for (int i = 1; i < 50000; ++i) members.ids["user" + std::to_string(i)] = me + static_cast<uid_t>(i);
    for (int i = 0; i < 99000; ++i) members.users.emplace_back(me + static_cast<uid_t>(i), home.group);
    EXPECT_FALSE(home.runtime(members));
    EXPECT_EQ(members.idReads, 2u);
    EXPECT_EQ(members.userReads, 0u) << "the members settled it";

    // Those whose primary group it is: the second user settles it.
    FakeUsers primary;
    primary.members = std::vector<std::string>{};
    for (int i = 0; i < 99000; ++i) primary.users.emplace_back(me + static_cast<uid_t>(i), home.group);
    EXPECT_FALSE(home.runtime(primary));
    EXPECT_EQ(primary.userReads, 2u);
}

// A look at the user database that can't end soon is given up, by time as well as by count, and the group is
// then taken to hold someone else.
TEST(PrivateFolder, ALookAtTheUserDatabaseIsBoundedByTimeAndByCount) {
    const uid_t me = ::geteuid();
    GroupWritableHome home;
    const auto everyoneElsewhere = [&](std::size_t count) {
        FakeUsers users;
        users.members = std::vector<std::string>{"me"};
        users.ids["me"] = me;
        for (std::size_t i = 0; i < count; ++i) users.users.emplace_back(me + 1 + static_cast<uid_t>(i), home.group + 1);
        return users;
    };

    FakeUsers fast = everyoneElsewhere(99000);
    EXPECT_TRUE(home.runtime(fast)) << "a large database read in time";
    EXPECT_EQ(fast.userReads, 99000u);

    FakeUsers slow = everyoneElsewhere(99000);
    slow.eachRead = std::chrono::milliseconds(1);
    EXPECT_FALSE(home.runtime(slow));
    EXPECT_GE(slow.userReads, 1900u);
    EXPECT_LE(slow.userReads, 2000u) << "given up after 2 s";
    EXPECT_LE(slow.now - std::chrono::steady_clock::time_point{}, std::chrono::milliseconds(2001));

    FakeUsers slowMembers = everyoneElsewhere(0);
    slowMembers.members = std::vector<std::string>(5000, "me");
    slowMembers.eachRead = std::chrono::seconds(1);
    EXPECT_FALSE(home.runtime(slowMembers));
    EXPECT_LE(slowMembers.idReads, 2u) << "the members' reads count too";

    FakeUsers many = everyoneElsewhere(100001);
    EXPECT_FALSE(home.runtime(many));
    EXPECT_LE(many.userReads, 100000u);
}

// The folder stays the same when the machine is renamed while a copy runs, and a home shared between
// computers keeps one for each. The id is systemd's file, else D-Bus's older one; the machine's name only
// where neither holds one.
TEST(PrivateFolder, TheFallbackFolderIsNamedByTheMachineIdNotTheMachinesName) {
    test::TempDir dir;
    const Environment env{{"HOME", (dir / "home").string()}};
    const auto put = [&](const char* file, const std::optional<std::string>& id) {
        if (id) dir.write(file, *id);
        else fs::remove(dir / file);
    };
    const auto named = [&](const std::optional<std::string>& systemd, const std::optional<std::string>& dbus) {
        put("etc/machine-id", systemd);
        put("dbus/machine-id", dbus);
        RuntimeLookups lookups;
        lookups.users.members = [](gid_t) { return std::nullopt; };
        lookups.machineIds = {dir / "etc/machine-id", dir / "dbus/machine-id"};
        auto own = runtimeFolder(env, lookups);
        return own ? own->filename().string() : std::string("none");
    };
    const std::string a = "0123456789abcdef0123456789abcdef\n", b = "fedcba9876543210fedcba9876543210\n";
    const std::string one = named(a, std::nullopt);
    EXPECT_EQ(one.rfind("velto-run-", 0), 0u) << one;
    EXPECT_EQ(one.find("0123456789abcdef"), std::string::npos) << "the id itself stays out of sight";
    EXPECT_EQ(named(a, std::nullopt), one);
    const std::string other = named(b, std::nullopt);
    EXPECT_NE(other, one) << "another computer sharing the home";
    EXPECT_EQ(other.rfind("velto-run-", 0), 0u);

    EXPECT_EQ(named(std::nullopt, a), one) << "D-Bus's file holds the same id";
    EXPECT_EQ(named(a, b), one) << "systemd's file first";
    EXPECT_EQ(named("uninitialized\n", a), one) << "systemd's file without an id yet";
    EXPECT_EQ(named("", a), one);

    const std::string byName = named(std::nullopt, std::nullopt);
    EXPECT_EQ(byName.rfind("velto-run-", 0), 0u) << "without an id, the machine's name";
    EXPECT_NE(byName, one);
    EXPECT_EQ(named("not an id\n", "nor this\n"), byName);
}

}  // namespace
}  // namespace velto::platform
