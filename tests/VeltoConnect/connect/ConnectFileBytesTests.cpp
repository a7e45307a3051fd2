// Reading the agents' files: what is read again, what is taken over, and the readings made.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "VeltoConnect/connect/ConnectFileBytes.h"
#include "VeltoKit/foundation/VeltoPlaces.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;

// Carries the four texts and three lists a state file must have, with the lists empty, so it reads
// as a record while leaving every optional part out.
const char* goodState =
    R"({"at":"2025-03-04T10:00:00Z","machine":"m","hub":"h","connection":"connected","running":[],"bots":[],"features":[]})";

// Gives a file the modification time it had, so only its inode or its bytes tell it apart.
void setTime(const fs::path& p, timespec mtime) {
    // utimensat takes the access time first and the modification time second; both get the same
    // value here, and the nanoseconds are kept.
    timespec times[2] = {mtime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

timespec timeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mtim;
}

// Opening for both input and output keeps the inode and doesn't truncate. Bytes past the written
// length would stay in the file, so callers pass text as long as what is there.
void overwriteInPlace(const fs::path& p, const std::string& bytes) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(ConnectFolder, TakesTheVariableAsItIsElseThePlacesOfHome) {
    // The relative path and its trailing space come back untouched, and HOME has no say once the
    // variable is set.
    EXPECT_EQ(kit::connectFolder({{"VELTO_CONNECT_DIR", "rel/missing "}, {"HOME", "/nowhere"}}), fs::path("rel/missing "));
    test::TempDir home;
    EXPECT_EQ(kit::connectFolder({{"HOME", home.path().string()}}), home.path() / ".velto/run/connect/");
    // VELTO_ROOT stands in for the whole ".velto" folder, not for the home: "/opt/v" gives
    // "/opt/v/run/connect/".
    EXPECT_EQ(kit::connectFolder({{"HOME", home.path().string()}, {"VELTO_ROOT", "/opt/v"}}), fs::path("/opt/v/run/connect/"));
}

TEST(ConnectFileBytes, AnEmptyOrMissingFolderReadsAsNoFile) {
    test::TempDir dir;
    // The list is built in full before the first pass, so dir already holds "plain-file" when it
    // is read. A name that isn't one of the four files must leave neither bytes nor a stamp.
    for (const fs::path& folder : {dir.path(), dir / "missing", dir.write("plain-file", "x")}) {
        auto bytes = ConnectFileBytes::read(folder, {});
        EXPECT_EQ(bytes, ConnectFileBytes{}) << folder;
        EXPECT_EQ(bytes.reading(), Reading::noFile());
    }
}

TEST(ConnectFileBytes, ReadsTheFourFilesAndTheirStamps) {
    test::TempDir dir;
    dir.write("state.json", goodState);
    dir.write("shares.json", R"({"off":["screen"]})");
    dir.write("usage.json", "{}");
    dir.write("heal.json", R"({"at":"x"})");
    dir.write("other.json", "ignored");
    auto bytes = ConnectFileBytes::read(dir.path(), {});
    EXPECT_TRUE(bytes.stateThere);
    EXPECT_EQ(bytes.state, goodState);
    EXPECT_EQ(bytes.shares, R"({"off":["screen"]})");
    EXPECT_EQ(bytes.usage, "{}");
    EXPECT_EQ(bytes.healAsk, R"({"at":"x"})");
    // "other.json" gets no stamp, which is why five written files give four.
    EXPECT_EQ(bytes.stamps.size(), 4u);
    EXPECT_EQ(bytes.stamps.at("usage.json").size, 2);
    EXPECT_TRUE(bytes.reading().stateIfAny());
}

TEST(ConnectFileBytes, AnUnchangedStampTakesTheOldBytesWithoutOpeningTheFile) {
    test::TempDir dir;
    const fs::path state = dir.write("state.json", "AAAA");
    auto first = ConnectFileBytes::read(dir.path(), {});
    const timespec was = timeOf(state);
    // The write moves the modification time, so it has to be put back below; otherwise the stamp
    // would differ and the file would rightly be read again.
    overwriteInPlace(state, "BBBB");  // same inode and size
    setTime(state, was);
    auto second = ConnectFileBytes::read(dir.path(), first);
    EXPECT_EQ(second, first);
    // The stale text is the proof: "BBBB" is on disk, so "AAAA" can only have come from the
    // earlier bytes passed in.
    EXPECT_EQ(second.state, "AAAA") << "the file was opened again";
}

TEST(ConnectFileBytes, ANewInodeOrANanosecondIsAChange) {
    test::TempDir dir;
    const fs::path state = dir.write("state.json", "AAAA");
    auto first = ConnectFileBytes::read(dir.path(), {});
    const timespec was = timeOf(state);

    // Replaced by a file moved over it: same size, same time, new inode.
    const fs::path fresh = dir.write(".state.new", "CCCC");
    // The time is set before the rename because a rename keeps the modification time of the moved
    // file. With four bytes in both files, the inode is then what tells them apart.
    setTime(fresh, was);
    fs::rename(fresh, state);
    auto second = ConnectFileBytes::read(dir.path(), first);
    EXPECT_EQ(second.state, "CCCC");

    // Changed in place, only the nanoseconds of its time differ.
    overwriteInPlace(state, "DDDD");
    timespec later = was;
    // The modulo keeps the nanoseconds within 0 to 999999999, as utimensat requires. 999999999
    // wraps to 0 with no carry into the seconds, which is still a different time.
    later.tv_nsec = (was.tv_nsec + 1) % 1000000000;
    setTime(state, later);
    // Compared against the second reading, which already has the new inode and the same size, so
    // the nanosecond alone must cause the new read.
    auto third = ConnectFileBytes::read(dir.path(), second);
    EXPECT_EQ(third.state, "DDDD");
}

TEST(ConnectFileBytes, AFileThatGoesAwayLosesItsStampAndBytes) {
    test::TempDir dir;
    dir.write("state.json", goodState);
    dir.write("usage.json", "{}");
    auto first = ConnectFileBytes::read(dir.path(), {});
    fs::remove(dir / "usage.json");
    fs::remove(dir / "state.json");
    // The earlier bytes are passed in on purpose: taking over old content must not bring back a
    // file that is gone. Equality with a default value covers the stamps as well as the texts.
    auto second = ConnectFileBytes::read(dir.path(), first);
    EXPECT_EQ(second, ConnectFileBytes{});
    EXPECT_EQ(second.reading(), Reading::noFile());
}

TEST(ConnectFileBytes, BadStateFilesReadAsUnreadableAndStaySoUntilTheyChange) {
    test::TempDir dir;
    // Each case holds a function rather than a made file, because they all use the same name and
    // must be built one at a time.
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // The cut at 40 characters ends just after the quote that opens the machine's value. The
    // binary text states its length of 5 because its first byte is a NUL, which would otherwise
    // end it. Opening a FIFO for plain reading waits for a writer, and there is none here, so that
    // case also demands that the read returns at all.
    const Case cases[] = {
        {"empty", [&] { dir.write("state.json", ""); }},
        {"truncated", [&] { dir.write("state.json", std::string(goodState).substr(0, 40)); }},
        {"binary", [&] { dir.write("state.json", std::string("\0\xff\xfe{\x01", 5)); }},
        {"folder", [&] { fs::create_directory(dir / "state.json"); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo((dir / "state.json").c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        // Must be remove_all, since the previous case may have left a folder; on the first pass
        // there is nothing to remove, which is not an error.
        fs::remove_all(dir / "state.json");
        c.make();
        auto bytes = ConnectFileBytes::read(dir.path(), {});
        EXPECT_TRUE(bytes.stateThere) << c.name;
        EXPECT_EQ(bytes.reading(), Reading::unreadable()) << c.name;
        // Reading again with the earlier bytes goes through the comparison of stamps, so a bad
        // file must not turn into a missing one on that path.
        EXPECT_EQ(ConnectFileBytes::read(dir.path(), bytes).reading(), Reading::unreadable()) << c.name;
    }
}

TEST(ConnectFileBytes, AHugeFileIsNotReadButLosesNothing) {
    test::TempDir dir;
    const fs::path usage = dir / "usage.json";
    {
        // The inner block closes the stream, so everything is on disk before the size is taken.
        std::ofstream f(usage, std::ios::binary);
        std::string row = R"({"bot":"claude","limits":[]},)";
        f << R"({"accounts":[)";
        // Rows are added until at least 50 * 2^20 = 52428800 bytes are written. The last row has
        // no comma, so the JSON is well formed and its size is what keeps it from being read.
        for (size_t written = 0; written < (50u << 20); written += row.size()) f << row;
        f << R"({"bot":"codex"}]})";
    }
    const auto size = fs::file_size(usage);
    dir.write("state.json", goodState);
    auto bytes = ConnectFileBytes::read(dir.path(), {});
    EXPECT_EQ(bytes.usage, std::nullopt);
    // The stamp is there although the text is not, so a file left unread can still be told from a
    // missing one.
    EXPECT_TRUE(bytes.stamps.contains("usage.json"));
    EXPECT_TRUE(bytes.reading().stateIfAny()) << "the other files still read";
    EXPECT_EQ(fs::file_size(usage), size);
}

TEST(SharesOff, KeepsTheTextsOfAnOffArray) {
    struct Case {
        std::optional<std::string> bytes;
        std::vector<std::string> off;
    };
    // Bytes that are absent, don't parse or have another shape give an empty list rather than an
    // error. Within an array the texts stay in their order and other elements are skipped one by
    // one, so "a", 3, "b" gives "a" and "b".
    const Case cases[] = {
        {std::nullopt, {}},
        {"not json", {}},
        {"[1,2]", {}},
        {R"({"off":"a"})", {}},
        {R"({"on":["a"]})", {}},
        {R"({"off":["a",3,"b",null,{"c":1}],"x":true})", {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(sharesOff(c.bytes), c.off) << c.bytes.value_or("(absent)");
}

}  // namespace
}  // namespace velto::connect
