/*
 * Holds the memory store and the file store to one shared set of promises, then checks the file
 * store alone for what it leaves on disk. The file tests share a fixture that places one domain's
 * file under a temporary folder. Many of them judge a change by opening another store on the same
 * folder or by reading the file itself. Where log lines matter, a capture is opened around the
 * steps that should write them, so its place in a test decides which lines count.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/defaults/FileDefaults.h"
#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/log/LogCapture.h"
#include "tests/support/TempDir.h"

using namespace velto::platform;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The same behaviour from both stores.
class DefaultsContract : public ::testing::TestWithParam<std::string> {
protected:
    velto::test::TempDir temp;
    // Gives the store named by the test's parameter as the base type, so the tests can use only
    // what both share. The file store writes inside temp, a fixture member, which therefore
    // outlives the store a test holds.
    std::unique_ptr<UserDefaults> make() {
        if (GetParam() == "memory") return std::make_unique<MemoryDefaults>();
        return std::make_unique<FileDefaults>("app.velto.connect", temp.path());
    }
};

TEST_P(DefaultsContract, TypedReadsGiveOnlyTheirOwnKind) {
    auto d = make();
    ASSERT_TRUE(d->set("flag", true));
    ASSERT_TRUE(d->set("count", 3));
    // 2^63 is one more than the largest signed 64-bit integer, so it is held as unsigned. The
    // integer read must give nothing rather than wrap round to a negative number, while a double
    // holds this power of two exactly.
    ASSERT_TRUE(d->set("big", json(std::uint64_t{1} << 63)));
    ASSERT_TRUE(d->set("ratio", 2.5));
    ASSERT_TRUE(d->set("name", "Velto"));
    ASSERT_TRUE(d->set("list", json::array({1, 2})));

    // What each typed read must give for one key; an empty optional means that read has to refuse
    // the value.
    struct Row {
        std::string key;
        std::optional<bool> b;
        std::optional<std::int64_t> i;
        std::optional<double> f;
        std::optional<std::string> s;
    };
    // Widening goes one way: the integer 3 also reads as 3.0, but 2.5 doesn't read as an integer,
    // and a flag doesn't read as a number.
    const std::vector<Row> table = {
        {"flag", true, {}, {}, {}},
        {"count", {}, 3, 3.0, {}},
        {"big", {}, {}, 9223372036854775808.0, {}},
        {"ratio", {}, {}, 2.5, {}},
        {"name", {}, {}, {}, "Velto"},
        {"list", {}, {}, {}, {}},
        {"missing", {}, {}, {}, {}},
    };
    for (const auto& r : table) {
        EXPECT_EQ(d->getBool(r.key), r.b) << r.key;
        EXPECT_EQ(d->getInt(r.key), r.i) << r.key;
        EXPECT_EQ(d->getDouble(r.key), r.f) << r.key;
        EXPECT_EQ(d->getString(r.key), r.s) << r.key;
    }
    EXPECT_EQ(d->get("list"), json::array({1, 2}));
    EXPECT_EQ(d->get("missing"), std::nullopt);
}

TEST_P(DefaultsContract, SetReplacesRemoveForgetsKeysAreSorted) {
    auto d = make();
    EXPECT_TRUE(d->set("b", 1));
    EXPECT_TRUE(d->set("a", 1));
    // The new value may be of another kind than the one it replaces.
    EXPECT_TRUE(d->set("b", "two"));
    EXPECT_EQ(d->getString("b"), "two");
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(d->remove("a"));
    // Removing a key that isn't there counts as success, so callers needn't look first.
    EXPECT_TRUE(d->remove("never there"));
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"b"}));
}

TEST_P(DefaultsContract, ManyThreadsSettingAtOnceLoseNothing) {
    auto d = make();
    std::vector<std::thread> threads;
    // Each thread writes its own ten keys, k0.0 to k3.9 in all, so no write replaces another and a
    // lost one shows as fewer than 40 keys.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) (void)d->set("k" + std::to_string(t) + "." + std::to_string(i), i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(d->keys().size(), 40u);
}

// Runs every contract test once per name; make() compares the name with "memory" and takes
// anything else as the file store.
INSTANTIATE_TEST_SUITE_P(Stores, DefaultsContract, ::testing::Values("memory", "file"));

struct FileDefaultsTest : ::testing::Test {
    // The order of these members matters: folder is built from temp, and file from folder.
    velto::test::TempDir temp;
    fs::path folder = temp / "config" / "velto" / "defaults";
    fs::path file = folder / "widgets.json";
};

TEST_F(FileDefaultsTest, ChangesAreKeptAcrossInstancesInAPrivateFile) {
    {
        FileDefaults d("widgets", folder);
        EXPECT_TRUE(d.keys().empty());
        EXPECT_FALSE(fs::exists(file));  // nothing written until a change
        ASSERT_TRUE(d.set("limits.abc", json{{"savedAt", 1.5}, {"rows", json::array()}}));
        ASSERT_TRUE(d.set("count", 2));
        ASSERT_TRUE(d.remove("count"));
    }
    // The whole file is compared, so this also shows that the removed count left nothing behind.
    // The order of keys within an object makes no difference to the comparison.
    EXPECT_EQ(json::parse(velto::test::readWholeFile(file)), (json{{"limits.abc", {{"rows", json::array()}, {"savedAt", 1.5}}}}));
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    FileDefaults again("widgets", folder);
    EXPECT_EQ(again.get("limits.abc"), (json{{"savedAt", 1.5}, {"rows", json::array()}}));
    // Integers stay integers through the file.
    ASSERT_TRUE(again.set("n", 7));
    EXPECT_EQ(FileDefaults("widgets", folder).getInt("n"), 7);
}

// A file that exists but doesn't give an object reads as empty and stays as it is; before the first change
// writes a fresh one it is kept aside, so the values in it can still be recovered by hand.
TEST_F(FileDefaultsTest, AFileThatDoesntReadIsKeptAsideBeforeTheNextChange) {
    const std::string notAnObject = "The defaults of widgets aren't a JSON object, so they start empty";
    const std::string unreadable = "The defaults of widgets couldn't be read, so they start empty";
    struct Case {
        std::string name;
        std::function<void()> make;
        std::string readLine;
    };
    const std::vector<Case> cases{
        {"not JSON", [&] { temp.write("config/velto/defaults/widgets.json", "{not json"); }, notAnObject},
        {"a list", [&] { temp.write("config/velto/defaults/widgets.json", "[1, 2]"); }, notAnObject},
        {"a text", [&] { temp.write("config/velto/defaults/widgets.json", "\"text\""); }, notAnObject},
        {"too large to read",
         [&] {
             temp.write("config/velto/defaults/widgets.json", "{}");
             // Stretches the valid "{}" to one byte past 64 MiB, so it is the size that stops the
             // read, which is why this case expects a different log line.
             fs::resize_file(file, (64u << 20) + 1);
         },
         unreadable},
    };
    for (const auto& c : cases) {
        // Also clears away the copy kept by the case before, so that widgets.json.bad is a free
        // name again.
        fs::remove_all(folder);
        c.make();
        const auto size = fs::file_size(file);
        // The oversized file is left out here and compared by size alone, which saves loading it;
        // an empty text marks that below.
        const std::string bytes = size < 4096 ? velto::test::readWholeFile(file) : "";
        LogCapture capture;
        {
            FileDefaults d("widgets", folder);
            EXPECT_TRUE(d.keys().empty()) << c.name;
            EXPECT_EQ(capture.messages(), (std::vector<std::string>{c.readLine})) << c.name;
            // Opening and reading alone must leave the disk untouched: the file keeps its size and
            // no copy appears.
            EXPECT_EQ(fs::file_size(file), size) << c.name;
            EXPECT_FALSE(fs::exists(folder / "widgets.json.bad")) << c.name;
            ASSERT_TRUE(d.set("a", 1)) << c.name;
            // A second change finds a file that reads, so it must not keep anything aside again;
            // the exact list of log lines below would show it.
            ASSERT_TRUE(d.set("b", 2)) << c.name;
        }
        EXPECT_EQ(json::parse(velto::test::readWholeFile(file)), (json{{"a", 1}, {"b", 2}})) << c.name;
        ASSERT_EQ(fs::file_size(folder / "widgets.json.bad"), size) << c.name;
        if (!bytes.empty()) {
            EXPECT_EQ(velto::test::readWholeFile(folder / "widgets.json.bad"), bytes) << c.name;
        }
        const std::string keptLine = "The defaults of widgets that didn't read were kept as widgets.json.bad";
        EXPECT_EQ(capture.messages(), (std::vector<std::string>{c.readLine, keptLine})) << c.name;
    }

    // A copy kept earlier stays too.
    temp.write("config/velto/defaults/widgets.json", "[3]");
    {
        FileDefaults d("widgets", folder);
        ASSERT_TRUE(d.set("c", 3));
    }
    // The first name is still taken by the oversized case, the last in the table, so this copy
    // gets a number and the older one keeps its size.
    EXPECT_EQ(velto::test::readWholeFile(folder / "widgets.json.bad-2"), "[3]");
    EXPECT_EQ(fs::file_size(folder / "widgets.json.bad"), (64u << 20) + 1);
}

// A value nested deeper than the readers allow would run the stack out when copied or written: such a
// file is as unreadable as any other. One just within the limit still reads.
TEST_F(FileDefaultsTest, AFileNestedTooDeepIsKeptAside) {
    // The outer object is one level and the lists make up the rest, so nested(1024) has 1023 lists
    // in it. The key n comes after them and is found only if the reader got through the whole
    // text.
    auto nested = [](std::size_t depth) {
        return "{\"deep\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + ", \"n\": 1}";
    };
    temp.write("config/velto/defaults/widgets.json", nested(1024));
    EXPECT_EQ(FileDefaults("widgets", folder).getInt("n"), 1);

    // The brackets balance, so this is well-formed JSON and only its depth can make it unreadable.
    const std::string deep = nested(200000);
    temp.write("config/velto/defaults/widgets.json", deep);
    LogCapture capture;
    {
        FileDefaults d("widgets", folder);
        EXPECT_TRUE(d.keys().empty());
        ASSERT_TRUE(d.set("a", 1));
    }
    EXPECT_EQ(json::parse(velto::test::readWholeFile(file)), (json{{"a", 1}}));
    EXPECT_EQ(velto::test::readWholeFile(folder / "widgets.json.bad"), deep);
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"The defaults of widgets aren't a JSON object, so they start empty",
                                        "The defaults of widgets that didn't read were kept as widgets.json.bad"}));
}

// Two stores of one domain, as two processes hold them: a change keeps what the other wrote since, and a
// read sees it.
TEST_F(FileDefaultsTest, TwoStoresOfOneDomainKeepEachOthersValues) {
    // Both stores are opened before anything is written, so neither can have picked up the other's
    // values when it was made.
    FileDefaults limits("widgets", folder);
    FileDefaults project("widgets", folder);
    ASSERT_TRUE(limits.set("limits.saved", 1));
    ASSERT_TRUE(project.set("project.saved", 2));
    ASSERT_TRUE(limits.set("limits.place", 3));
    EXPECT_EQ(limits.getInt("project.saved"), 2);
    EXPECT_EQ(project.getInt("limits.place"), 3);
    // Removes a key that the other store wrote itself; limits must let it go rather than bring it
    // back from what it remembers.
    ASSERT_TRUE(project.remove("limits.saved"));
    EXPECT_EQ(limits.keys(), (std::vector<std::string>{"limits.place", "project.saved"}));
    EXPECT_EQ(FileDefaults("widgets", folder).keys(), (std::vector<std::string>{"limits.place", "project.saved"}));
}

// Real processes writing their own keys many times over at once: every key of both survives.
TEST_F(FileDefaultsTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int rounds = 150;
    std::vector<pid_t> children;
    for (std::string kind : {"limits", "project"}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child ends with _exit, which runs no destructors of the fixture it shares with the
        // parent and no exit handlers. Its own store is closed first by the inner block.
        if (pid == 0) {
            bool ok = true;
            {
                FileDefaults d("widgets", folder);
                for (int i = 0; i < rounds; ++i) {
                    // The write stands before the && so that it still runs after an earlier one
                    // failed. Each of the 50 copy keys is written three times in 150 rounds.
                    ok = d.set(kind + ".copy." + std::to_string(i % 50), i) && ok;
                    ok = d.set(kind + ".last", i) && ok;
                }
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child ended by a signal fails here, before its exit status is looked at.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    FileDefaults after("widgets", folder);
    for (std::string kind : {"limits", "project"}) {
        EXPECT_EQ(after.getInt(kind + ".last"), rounds - 1) << kind;
        // The last 50 rounds, 100 to 149, decide the copies: copy.0 ends as 100 and copy.49 as
        // 149.
        for (int i = 0; i < 50; ++i) EXPECT_EQ(after.getInt(kind + ".copy." + std::to_string(i)), rounds - 50 + i) << kind;
    }
    // Two kinds, each with 50 copies and one last key, make 102.
    EXPECT_EQ(after.keys().size(), 102u);
    // Only the lock file is left beside the domain.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".widgets.json.lock", "widgets.json"}));
}

// Where the file can't be kept aside, it isn't written over either.
TEST_F(FileDefaultsTest, AFileThatCantBeKeptAsideIsNotWrittenOver) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "a folder without write permission binds no superuser";
    }
    temp.write("config/velto/defaults/widgets.json", "{not json");
    // Made before the capture starts, so the line about the file not reading isn't among those
    // expected below.
    FileDefaults d("widgets", folder);
    // Without write permission no file can be added or renamed in the folder, though the ones in
    // it can still be opened.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    LogCapture capture;
    EXPECT_FALSE(d.set("a", 1));
    // Given back before the checks, so the temporary folder can be cleared however they turn out.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{
                                      "Couldn't keep the defaults of widgets that didn't read aside, so they weren't replaced"}));
    // The refused change still holds in this store, even though the file keeps its old bytes.
    EXPECT_EQ(d.getInt("a"), 1);
    EXPECT_EQ(velto::test::readWholeFile(file), "{not json");
}

TEST_F(FileDefaultsTest, FailedWriteKeepsTheValueForThisRunAndReportsIt) {
    // A plain file takes the folder's place, so the folder can't be made and the write has to
    // fail.
    temp.write("config/velto/defaults", "a file where the folder should be");
    LogCapture capture;
    FileDefaults d("widgets", folder);
    EXPECT_FALSE(d.set("a", 1));
    EXPECT_EQ(d.getInt("a"), 1);
    ASSERT_EQ(capture.messages().size(), 1u);
    // Only the start is compared, since what follows the colon is the reason for the failure.
    EXPECT_EQ(capture.messages()[0].rfind("Couldn't keep the defaults of widgets: ", 0), 0u) << capture.messages()[0];
}

TEST_F(FileDefaultsTest, TextThatIsNotUtf8IsStillSaved) {
    FileDefaults d("widgets", folder);
    // The byte 0xff can't occur in UTF-8, and the JSON library by default throws when asked to
    // write such text. The check asks only that some text comes back, not which.
    EXPECT_TRUE(d.set("name", std::string("bad \xff byte")));
    EXPECT_TRUE(FileDefaults("widgets", folder).getString("name").has_value());
}

TEST(FileDefaultsFolderTest, XdgConfigHomeWhenAbsoluteElseHomeConfig) {
    struct Case {
        Environment env;
        fs::path expected;
    };
    // A relative or empty XDG_CONFIG_HOME counts as not set, so those rows fall back to .config
    // under HOME.
    const std::vector<Case> table = {
        {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/u"}}, "/x/config/velto/defaults"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.config/velto/defaults"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/velto/defaults"},
        {{{"HOME", "/home/u"}}, "/home/u/.config/velto/defaults"},
    };
    for (const auto& c : table) EXPECT_EQ(FileDefaults::defaultFolder(c.env), c.expected);
}

TEST(MemoryDefaultsTest, StartsFromAnObject) {
    // The dot is part of a flat key and doesn't lead into a nested object.
    MemoryDefaults d(json{{"updates.everyHours", 6}, {"appearance", "dark"}});
    EXPECT_EQ(d.getInt("updates.everyHours"), 6);
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"appearance", "updates.everyHours"}));
}

}  // namespace
