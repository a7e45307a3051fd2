// The application's own files in the connect folder: their exact forms, and nothing lost on bad input.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "Platform/foundation/Json.h"
#include "VeltoConnect/connect/AppNotes.h"
#include "VeltoConnect/connect/ConnectWrites.h"
#include "VeltoConnect/home/SetupProgress.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;

// Masking with 07777 drops the file type and keeps the permission bits with setuid, setgid and
// sticky, so a stray special bit would fail a comparison with 0700 or 0600.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text); }

// An object holding a list nested far deeper than any reader allows; copying it would run the stack out.
std::string nestedTooDeep() { return R"({"off":[],"deep":)" + std::string(200000, '[') + std::string(200000, ']') + "}"; }

// The parents that had to be made are private as well, not just the last folder. With no install
// time given, the member is left out instead of being written as null.
TEST(SaveProviderChoice, MakesAPrivateFolderAndWritesModeOnly) {
    test::TempDir dir;
    const fs::path folder = dir / "a/b/connect";
    ASSERT_TRUE(saveProviderChoice("claude", "linked", std::nullopt, folder));
    EXPECT_EQ(dir.read("a/b/connect/choices.json"), R"({"claude":{"mode":"linked"}})");
    for (const char* made : {"a", "a/b", "a/b/connect"}) EXPECT_EQ(modeOf(dir / made), 0700u) << made;
    EXPECT_EQ(modeOf(folder / "choices.json"), 0600u);
}

// The first save records an install time, and the second passes none and must not erase it: the
// entry ends with the new mode "separate" and the old time. Members the application doesn't use,
// such as "extra", pass through, and the keys come out sorted.
TEST(SaveProviderChoice, KeepsAnEarlierInstallAndEveryOtherMember) {
    test::TempDir dir;
    dir.write("choices.json", R"({"codex":{"mode":"separate","extra":"kept"},"zed":{"mode":"x"}})");
    ASSERT_TRUE(saveProviderChoice("claude", "linked", "2025-03-04T10:00:00.000Z", dir.path()));
    ASSERT_TRUE(saveProviderChoice("claude", "separate", std::nullopt, dir.path()));
    EXPECT_EQ(dir.read("choices.json"),
              R"({"claude":{"install":"2025-03-04T10:00:00.000Z","mode":"separate"},)"
              R"("codex":{"extra":"kept","mode":"separate"},"zed":{"mode":"x"}})");
}

// The odd value under "claude" is replaced because that is the entry being saved; the number under
// "hermes" and the extra member of "codex" stay as they are.
TEST(SaveProviderChoice, AnEntryOfAnotherShapeDoesNotWipeTheOthers) {
    test::TempDir dir;
    dir.write("choices.json", R"({"codex":{"mode":"linked","tries":3},"hermes":7,"claude":"odd"})");
    ASSERT_TRUE(saveProviderChoice("claude", "linked", std::nullopt, dir.path()));
    EXPECT_EQ(parsed(dir.read("choices.json")),
              parsed(R"({"claude":{"mode":"linked"},"codex":{"mode":"linked","tries":3},"hermes":7})"));
}

// Text that can be read but is no JSON object counts as no choices at all, and the save goes
// ahead. The shares file below is treated the other way and refuses such text.
TEST(SaveProviderChoice, AFileThatIsNotAnObjectStartsAfresh) {
    test::TempDir dir;
    for (const std::string& old : {std::string(), std::string("[1]"), std::string("{broken"), nestedTooDeep()}) {
        dir.write("choices.json", old);
        ASSERT_TRUE(saveProviderChoice("codex", "linked", std::nullopt, dir.path()));
        // The message is cut to 20 characters because the nested input is 400,000 brackets long.
        EXPECT_EQ(dir.read("choices.json"), R"({"codex":{"mode":"linked"}})") << old.substr(0, 20);
    }
}

// A directory under the file's name can't be read as a file. That must fail the save, unlike
// readable text of the wrong shape, since writing without knowing the earlier choices would lose
// them.
TEST(SaveProviderChoice, AChoicesFileThatCantBeReadIsLeftAlone) {
    test::TempDir dir;
    fs::create_directory(dir / "choices.json");
    auto saved = saveProviderChoice("codex", "linked", std::nullopt, dir.path());
    EXPECT_FALSE(saved);
    EXPECT_TRUE(fs::is_directory(dir / "choices.json"));
}

// With off true the name ends up once at the end of the list; with off false it is gone. Earlier
// copies are all removed first: "screen", "files", "screen" becomes "files", "screen". Entries
// that aren't text, such as 4 and null, are dropped, and an "off" that is no list counts as empty.
TEST(SharesFile, MovesOrRemovesTheNameAndKeepsTheRest) {
    struct Case {
        // Nothing here means that there is no file yet, which differs from an empty file: the
        // first gives a new object, the second is an error.
        std::optional<std::string> before;
        const char* name;
        bool off;
        const char* after;
    };
    const Case cases[] = {
        {std::nullopt, "screen", true, R"({"off":["screen"]})"},
        {std::nullopt, "screen", false, R"({"off":[]})"},
        {R"({"off":["screen","files","screen"],"zz":{"b":1,"a":2}})", "screen", true,
         R"({"off":["files","screen"],"zz":{"a":2,"b":1}})"},
        {R"({"off":["screen",4,"files","screen",null]})", "screen", false, R"({"off":["files"]})"},
        {R"({"off":"screen","features":[1]})", "files", true, R"({"features":[1],"off":["files"]})"},
    };
    for (const Case& c : cases) {
        auto out = sharesFile(c.before, c.name, c.off);
        ASSERT_TRUE(out) << c.before.value_or("(absent)");
        // Compared as parsed values, so layout plays no part here; the exact text has a test of
        // its own below.
        EXPECT_EQ(parsed(*out), parsed(c.after)) << c.before.value_or("(absent)");
    }
}

// The whole text is compared, so the indent of two spaces and the missing line feed at the end are
// part of the form.
TEST(SharesFile, IsPrettyPrintedWithSortedKeys) {
    auto out = sharesFile(R"({"z":1,"a":true})", "x", true);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "{\n  \"a\": true,\n  \"off\": [\n    \"x\"\n  ],\n  \"z\": 1\n}");
}

TEST(SharesFile, BytesThatAreNotAnObjectFailRatherThanDropTheAgentsMembers) {
    for (const std::string& bad : {std::string(), std::string("not json"), std::string("[\"off\"]"),
                                   std::string("{\"off\":[\"a\""), nestedTooDeep()})
        EXPECT_FALSE(sharesFile(bad, "x", true)) << bad.substr(0, 20);
}

// The file is read again at each call, so members written to it between two calls, such as
// "features" here, survive the next write.
TEST(WriteShares, ReadsTheFileAfreshAndLeavesABadOneAsItIs) {
    test::TempDir dir;
    ASSERT_TRUE(writeShares("screen", true, dir.path()));
    EXPECT_EQ(parsed(dir.read("shares.json")), parsed(R"({"off":["screen"]})"));

    dir.write("shares.json", R"({"features":["screen"],"off":["screen"]})");
    ASSERT_TRUE(writeShares("screen", false, dir.path()));
    EXPECT_EQ(parsed(dir.read("shares.json")), parsed(R"({"features":["screen"],"off":[]})"));

    // Text cut off in the middle, as a reader may find it while another program is writing. The
    // call fails and the bytes stay as they were.
    dir.write("shares.json", "{\"features\":[\"scr");
    EXPECT_FALSE(writeShares("screen", true, dir.path()));
    EXPECT_EQ(dir.read("shares.json"), "{\"features\":[\"scr");
}

TEST(WriteRecheck, WritesExactlyTheText) {
    test::TempDir dir;
    ASSERT_TRUE(writeRecheck("2025-03-04T10:00:00.000Z", dir.path()));
    EXPECT_EQ(dir.read("recheck"), "2025-03-04T10:00:00.000Z");
    EXPECT_EQ(modeOf(dir / "recheck"), 0600u);
    // This differs from saveProviderChoice and writeSetupProgress, which make the folders they
    // need.
    EXPECT_FALSE(writeRecheck("x", dir / "missing")) << "the caller makes the folder";
}

// Unlike the shares file, this one is written on one line in the order of the struct's members,
// not sorted by key.
TEST(AppNotes, WritesCompactlyInOrderAndReadsEachMemberOnItsOwn) {
    test::TempDir dir;
    AppNotes notes{true, false, {"codex"}, true, false};
    ASSERT_TRUE(writeAppNotes(notes, dir.path()));
    EXPECT_EQ(dir.read("app.json"),
              R"({"welcomed":true,"firstRunBegan":false,"skipped":["codex"],"loginTaken":true,"jobsWorked":false})");
    EXPECT_EQ(AppNotes::decode(dir.read("app.json")).valueOr({}), notes);

    // A member of the wrong type falls back to its default without harming the others: "yes" gives
    // false, and the list with a 1 in it gives an empty list, not one with just "a", while
    // jobsWorked is still read as true.
    auto lenient = AppNotes::decode(R"({"welcomed":"yes","skipped":["a",1],"jobsWorked":true})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(*lenient, (AppNotes{false, false, {}, false, true}));
    // The leniency is for members alone; a document that is not an object, or not JSON, fails as a
    // whole.
    EXPECT_FALSE(AppNotes::decode("[true]"));
    EXPECT_FALSE(AppNotes::decode("welcomed"));
}

TEST(AppNotes, AFailedWriteLeavesTheEarlierFileWhole) {
    test::TempDir dir;
    const fs::path folder = dir / "connect";
    fs::create_directory(folder);
    ASSERT_TRUE(writeAppNotes(AppNotes{true, true, {"a"}, true, true}, folder));
    const std::string before = dir.read("connect/app.json");
    // A folder that can't take a new entry: the temporary file can't be made.
    fs::rename(folder / "app.json", dir / "keep.json");
    // A folder that isn't empty now has the name app.json, and a file can neither be opened for
    // writing there nor be renamed onto it, so the write has to fail.
    fs::create_directory(folder / "app.json");
    fs::create_directory(folder / "app.json" / "inside");
    EXPECT_FALSE(writeAppNotes(AppNotes{}, folder));
    EXPECT_TRUE(fs::is_directory(folder / "app.json" / "inside"));
    EXPECT_EQ(dir.read("keep.json"), before);
}

// Absent values are written as null, so the six members are in the file whatever is set, and
// decoding turns null back into absent.
TEST(SetupProgress, WritesAllSixMembersWithNullsAndReadsThemBack) {
    test::TempDir dir;
    SetupProgress p{SetupProgress::Stage::installing, "join", std::nullopt, std::nullopt, "2025-03-04T10:00:00.000Z", 4242};
    ASSERT_TRUE(writeSetupProgress(p, dir / "new/connect"));
    const std::string text = dir.read("new/connect/setup.json");
    EXPECT_EQ(text,
              R"({"stage":"installing","choice":"join","text":null,"error":null,"at":"2025-03-04T10:00:00.000Z","pid":4242})");
    EXPECT_EQ(modeOf(dir / "new"), 0700u);
    EXPECT_EQ(SetupProgress::decode(text).valueOr({}), p);
}

// "text" and "error" may be missing or null, while the other four must be present with the right
// type. The stage must be a known one, which "paused" is not, and 4294967296 is 2 to the power of
// 32, one more than 32 bits can hold, so it is refused instead of being cut to 0.
TEST(SetupProgress, DecodingNeedsStageChoiceAtAndPid) {
    struct Case {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {R"({"stage":"done","choice":"start","at":"a","pid":1})", true},
        {R"({"stage":"done","choice":"start","at":"a","pid":1,"text":"t","error":null})", true},
        {R"({"stage":"paused","choice":"start","at":"a","pid":1})", false},
        {R"({"stage":"done","choice":"start","at":"a"})", false},
        {R"({"stage":"done","choice":"start","at":"a","pid":"1"})", false},
        {R"({"stage":"done","choice":"start","at":"a","pid":4294967296})", false},
        {R"({"stage":"done","at":"a","pid":1})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SetupProgress::decode(c.text).ok(), c.reads) << c.text;
}

// A plain file stands where the folder should be. The error has to name the path, and the file in
// the way must be neither replaced nor emptied.
TEST(SetupProgress, AFolderThatIsAFileIsAClearFailure) {
    test::TempDir dir;
    dir.write("connect", "a file");
    auto written = writeSetupProgress(SetupProgress{}, dir / "connect");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("connect"), std::string::npos) << written.error().message;
    EXPECT_EQ(dir.read("connect"), "a file");
}

}  // namespace
}  // namespace velto::connect
