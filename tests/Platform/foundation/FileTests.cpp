/*
 * Exercises file saving and reading against a real temporary folder, then home folder lookup and
 * UUIDs. The save tests look at the folder afterwards as well as at the result: content, mode
 * bits, leftover names and the folders made on the way. They rest on the rule that a save either
 * replaces the target whole or leaves the old file as it was. Failures are provoked through the
 * kernel, with a size limit in a forked child and a lock on a temporary file.
 */
#include <gtest/gtest.h>

#include <set>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Uuid.h"
#include "tests/support/TempDir.h"

using namespace velto::platform;
namespace fs = std::filesystem;

namespace {

TEST(AtomicFile, ReplacesWholeAndPrivately) {
    velto::test::TempDir dir;
    auto path = dir / "state.json";
    ASSERT_TRUE(writeFileAtomically(path, "first").ok());
    ASSERT_TRUE(writeFileAtomically(path, "second").ok());
    EXPECT_EQ(*readFile(path), "second");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
    velto::test::TempDir dir;
    auto path = dir / "keep.json";
    ASSERT_TRUE(writeFileAtomically(path, "old").ok());
    // A file-size limit makes the write itself fail, even for root; done in a child process.
    pid_t pid = ::fork();
    // The limit is set in a child because it applies to the whole process and would make later
    // writes of the test run fail too.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Three bytes is less than the 25 of the new content. With SIGXFSZ ignored, the write
        // reports an error instead of the signal killing the child.
        rlimit small{3, 3};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The exit status is turned round: 0 means the save was refused as expected. _exit ends
        // the child without running destructors or exit handlers that belong to the parent's test
        // run.
        auto r = writeFileAtomically(path, "a much longer new content");
        ::_exit(r.ok() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning just for a child that exited by itself, so this must come first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(*readFile(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A save killed before its rename leaves its temporary file; the next save of that file clears it, but
// leaves a save in progress (which holds a lock on its temporary file) and every other name alone.
TEST(AtomicFile, StaleTemporariesGoAtTheNextSave) {
    velto::test::TempDir dir;
    auto path = dir / "state.json";
    // A stale name is a dot, the target's name, another dot and six letters or digits.
    const std::vector<std::string> stale{".state.json.a1B2c3", ".state.json.XXXXXX"};
    // Near misses of that pattern: five characters, seven characters, another target, no leading
    // dot, a dash among the six, and a four-letter ending.
    const std::vector<std::string> kept{".state.json.a1B2c",   ".state.json.a1B2c34", ".other.json.a1B2c3",
                                        "state.json.a1B2c3",   ".state.json.a1-2c3",  ".state.json.lock"};
    for (const auto& name : stale) dir.write(name, "half a file");
    for (const auto& name : kept) dir.write(name, "not ours");
    const auto busy = dir.write(".state.json.Busy01", "being written");
    // An flock lock belongs to the open file description, so a separate open of the same file
    // conflicts with it even within this process. The descriptor has to stay open until the save
    // below has returned.
    int held = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(writeFileAtomically(path, "new").ok());
    ::close(held);
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(dir.read(name), "not ours") << name;
    EXPECT_EQ(dir.read(".state.json.Busy01"), "being written");
    EXPECT_EQ(*readFile(path), "new");
}

TEST(AtomicFile, FailedWriteIntoMissingFolderSaysSo) {
    velto::test::TempDir dir;
    auto r = writeFileAtomically(dir / "no" / "such" / "file.json", "x");
    ASSERT_FALSE(r.ok());
    // The message has to name the target, so that a caller can show it as it is.
    EXPECT_NE(r.error().message.find("file.json"), std::string::npos);
    EXPECT_TRUE(writeFileAtomically(dir / "made" / "file.json", "x", {.makeFolders = true}).ok());
}

// Folders a save makes are private; folders that were there, or that a link leads to, keep their mode.
TEST(AtomicFile, MakesOnlyMissingFoldersPrivate) {
    // lstat reports on a link itself and does not follow it. A failed call gives 07777, which none
    // of the expected modes equals, so a missing folder fails the comparison.
    auto modeOf = [](const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    struct Case {
        std::string what;
        std::string file;
        std::vector<std::pair<std::string, mode_t>> modes;
    } cases[] = {
        {"an open folder that was there", "open/file", {{"open", 0755}}},
        {"a folder reached through a link", "linked/file", {{"dotfiles/autostart", 0755}, {"dotfiles", 0755}}},
        {"folders made under one that was there", "open/a/b/file", {{"open", 0755}, {"open/a", 0700}, {"open/a/b", 0700}}},
        {"folders made through a link", "linked/new/file", {{"dotfiles/autostart", 0755}, {"dotfiles/autostart/new", 0700}}},
        {"every folder made", "x/y/file", {{"x", 0700}, {"x/y", 0700}}},
    };
    for (const auto& c : cases) {
        velto::test::TempDir dir;
        fs::create_directories(dir / "open");
        fs::create_directories(dir / "dotfiles" / "autostart");
        // Modes are set outright because those given by create_directories depend on the umask of
        // the test run.
        fs::permissions(dir / "open", fs::perms(0755));
        fs::permissions(dir / "dotfiles", fs::perms(0755));
        fs::permissions(dir / "dotfiles" / "autostart", fs::perms(0755));
        fs::create_directory_symlink(dir / "dotfiles" / "autostart", dir / "linked");
        // The second save finds the folders already there, and must leave their modes as the first
        // one did.
        for (int save = 0; save < 2; ++save)
            ASSERT_TRUE(writeFileAtomically(dir / c.file, "x", {.makeFolders = true}).ok()) << c.what;
        EXPECT_EQ(*readFile(dir / c.file), "x") << c.what;
        for (const auto& [folder, mode] : c.modes) EXPECT_EQ(modeOf(dir / folder), mode) << c.what << ": " << folder;
    }
}

TEST(AtomicFile, ADownloadTakesThePlaceOfTheOldFileOrLeavesIt) {
    velto::test::TempDir dir;
    const auto to = dir / "App.tar.xz";
    const auto from = dir / "App.tar.xz.download";
    ASSERT_TRUE(writeFileAtomically(to, "old").ok());

    // A missing source and a folder as the source are both refused. Neither name contains
    // App.tar.xz, so the message must have it from the target.
    for (const fs::path& source : {dir / "missing.download", fs::path(dir.path())}) {
        auto refused = replaceFileDurably(source, to);
        ASSERT_FALSE(refused.ok()) << source;
        EXPECT_NE(refused.error().message.find("App.tar.xz"), std::string::npos) << refused.error().message;
        EXPECT_EQ(*readFile(to), "old");
    }

    ASSERT_TRUE(writeFileAtomically(from, "new").ok());
    ASSERT_TRUE(replaceFileDurably(from, to).ok());
    EXPECT_EQ(*readFile(to), "new");
    // The download is moved, not copied, so its own name is gone afterwards.
    EXPECT_FALSE(fs::exists(from));
}

TEST(ReadFile, RefusesFoldersAndOversizedFiles) {
    velto::test::TempDir dir;
    dir.write("small", "12345");
    // The limit is inclusive: five bytes pass a limit of 5 and fail a limit of 4.
    EXPECT_EQ(*readFile(dir / "small", 5), "12345");
    EXPECT_FALSE(readFile(dir / "small", 4).has_value());
    EXPECT_FALSE(readFile(dir.path()).has_value());
    EXPECT_FALSE(readFile(dir / "missing").has_value());
    // An empty file reads as an empty text, which callers can tell from the nullopt of a failure.
    EXPECT_EQ(*readFile(dir.write("empty", "")), "");
}

TEST(Environment, HomeFromHomeOrThePasswordDatabase) {
    EXPECT_EQ(homeFolder({{"HOME", "/tmp/somewhere"}}), fs::path("/tmp/somewhere"));
    // A relative or missing HOME is not used.
    auto fromDatabase = homeFolder(Environment{});
    // A relative HOME gives the same answer as an environment with no HOME at all.
    EXPECT_EQ(homeFolder({{"HOME", "relative/home"}}), fromDatabase);
    EXPECT_TRUE(fromDatabase.is_absolute());
}

TEST(Uuid, TextFormAndUniqueness) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string t = Uuid::random().text();
        ASSERT_EQ(t.size(), 36u);
        EXPECT_EQ(t[8], '-');
        // Position 14 is the first digit of the third group, which holds the version; 4 marks a
        // random UUID.
        EXPECT_EQ(t[14], '4');
        // The cast matters because isdigit is undefined for a negative char.
        for (char c : t) EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << t;
        EXPECT_TRUE(Uuid::parse(t).has_value());
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_FALSE(Uuid::parse("not-a-uuid").has_value());
    // Lower-case digits are accepted, but the text form is written in upper case, so parsing and
    // writing normalises.
    EXPECT_EQ(Uuid::parse("0123abcd-0000-4000-8000-00000000000f")->text(), "0123ABCD-0000-4000-8000-00000000000F");
}

}  // namespace
