/*
 * Pins down the sentences and decisions the backup screens take from hub replies. JSON is decoded
 * into plain structs first; the later tests build those structs with the small helpers and compare
 * the exact words BackupRules and BackupStatus make of them. Words about time depend on a fixed
 * now and a UTC calendar passed into each call, while grouped counts depend on ICU's process-wide
 * default locale. The fixture therefore sets that locale before each test and puts the old one
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/setup/BackupRules.h"

using namespace velto::kit::setup;
using velto::platform::Date;
namespace json = velto::platform::json;

namespace {

// English (United States) in UTC, for the calendar and for the default locale that counts use.
class Backup : public ::testing::Test {
protected:
    // ICU calls do nothing once status holds a failure, so the one check at the end covers both
    // calls. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        // Read before setDefault replaces it, or TearDown would restore en_US instead of the
        // locale the process had.
        saved = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        // createInstance takes ownership of the zone it is given, and getGMT returns a shared
        // constant object, so the calendar needs its own clone.
        calendar.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("en_US"), status));
        ASSERT_TRUE(U_SUCCESS(status));
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }

    icu::Locale saved;
    std::unique_ptr<icu::Calendar> calendar;
    // Half past three in the afternoon, UTC. Today therefore began 15 and a half hours earlier,
    // and the dates in the cases below are chosen around that midnight.
    const Date now = *json::parseHubTime("2026-03-10T15:30:00Z");
};

BackupFile file(std::string name, int64_t size, std::string at, bool nightly = false) {
    return BackupFile{std::move(name), size, std::move(at), nightly};
}

// Sets only the folder and files. last and why stay empty, so a test that wants a past export or a
// reason adds it itself.
BackupView view(std::string folder, std::vector<BackupFile> files = {}) {
    BackupView v;
    v.folder = std::move(folder);
    v.files = std::move(files);
    return v;
}

// counts is what the file holds and current is what this computer holds now. Photos, kept
// settings, projects, home and restarts keep their defaults until a test sets them.
BackupImported imported(std::map<std::string, int64_t> counts, std::map<std::string, int64_t> current) {
    BackupImported i;
    i.counts = std::move(counts);
    i.current = std::move(current);
    return i;
}

}  // namespace

// Optional fields may be absent or null with the same result, but a missing list or a number sent
// as text refuses the whole reply.
TEST_F(Backup, ReadingReplies) {
    const std::string viewText =
        R"({"folder":"/b","keep":5,"nightly":true,"includeProjects":false,"homeFolder":"/h","files":[)"
        R"({"name":"a.hbx","size":10,"at":"2026-03-10T09:05:00Z","nightly":false}],"included":["chats"],"leftOut":[],)"
        R"("ready":true})";
    auto read = json::decode<BackupView>(viewText);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_FALSE(read->last);
    EXPECT_FALSE(read->why);
    // Cutting off the last character removes the closing brace, so two more keys can be appended
    // before closing the object again.
    auto nulls = json::decode<BackupView>(viewText.substr(0, viewText.size() - 1) + R"(,"last":null,"why":null})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, *read);
    // This reply has no files key. A missing list must not pass for an empty one, so decoding
    // fails.
    EXPECT_FALSE(json::decode<BackupView>(R"({"folder":"/b","keep":5,"nightly":true,"includeProjects":false,)"
                                          R"("homeFolder":"/h","included":[],"leftOut":[],"ready":true})"));

    const std::string importText =
        R"({"state":"ok","detail":"","lines":[],"replaces":true,"archiveFormat":2,"counts":{"chats":3},)"
        R"("current":{},"madeAt":"2026-03-10T09:05:00Z","size":100,"home":{"included":false,"parts":[],"projects":false},)"
        R"("projects":0,"kept":1,"photos":2,"safetyCopy":null,"restarts":false})";
    auto imp = json::decode<BackupImported>(importText);
    ASSERT_TRUE(imp) << imp.error().message();
    EXPECT_EQ(imp->counts.at("chats"), 3);
    EXPECT_FALSE(imp->safetyCopy);
    std::string textCount = importText;
    // 11 is the length of {"chats":3}. Swapping the number for a string shows that counts aren't
    // converted from text.
    textCount.replace(textCount.find("{\"chats\":3}"), 11, "{\"chats\":\"3\"}");
    EXPECT_FALSE(json::decode<BackupImported>(textCount));
    EXPECT_TRUE(json::decode<BackupExported>(R"({"detail":"d","archive":"/b/a.hbx","size":1})"));
    EXPECT_NE(file("a.hbx", 1, "t"), file("a.hbx", 2, "t"));
}

// Today and yesterday are calendar days, not spans of 24 hours. Midnight on 10 March and 23:59:59
// on 9 March are one second apart, yet the first is today and the second yesterday. Older days get
// month and day, and text that can't be read as a time comes back unchanged.
TEST_F(Backup, TimeWords) {
    struct Case {
        std::string at;
        std::string when;
        std::string atWords;
    } cases[] = {
        {"2026-03-10T09:05:00Z", "Today, 9:05 AM", "today at 9:05 AM"},
        {"2026-03-10T00:00:00.000Z", "Today, 12:00 AM", "today at 12:00 AM"},
        {"2026-03-09T09:05:00Z", "Yesterday, 9:05 AM", "yesterday at 9:05 AM"},
        {"2026-03-08T09:05:00Z", "Mar 8, 9:05 AM", "Mar 8 at 9:05 AM"},
        {"2026-03-09T23:59:59Z", "Yesterday, 11:59 PM", "yesterday at 11:59 PM"},
        {"not a time", "not a time", "not a time"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupRules::when(c.at, now, *calendar), c.when);
        EXPECT_EQ(BackupRules::at(c.at, now, *calendar), c.atWords);
    }
    // A plain space before AM, never U+202F.
    EXPECT_EQ(BackupRules::when("2026-03-10T09:05:00Z", now, *calendar), "Today, 9:05\x20" "AM");
    // The nightly flag alone picks the first word: both files are called n.hbx, and only the
    // flagged one is titled Nightly.
    EXPECT_EQ(BackupRules::title(file("n.hbx", 1, "2026-03-10T09:05:00Z", true), now, *calendar), "Nightly, Today, 9:05 AM");
    EXPECT_EQ(BackupRules::title(file("n.hbx", 1, "2026-03-08T09:05:00Z"), now, *calendar), "Export, Mar 8, 9:05 AM");
}

// Units step by 1000, and rounding happens before the unit is settled: 999499 stays at 999 KB,
// while 999500 would round to 1000 KB and so becomes 1 MB. KB shows no decimals, MB up to one and
// GB up to two, with trailing zeros dropped, so 2345678901 gives 2.35 GB and 999950000 gives 1 GB.
TEST_F(Backup, SizesAndCounts) {
    struct Case {
        int64_t bytes;
        std::string words;
    } cases[] = {
        {0, "Zero KB"},          {1, "1 byte"},          {999, "999 bytes"},     {1000, "1 KB"},
        {1499, "1 KB"},          {999499, "999 KB"},     {999500, "1 MB"},       {1500000, "1.5 MB"},
        {12345678, "12.3 MB"},   {999950000, "1 GB"},    {2345678901, "2.35 GB"}, {5000000000000, "5 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupRules::size(c.bytes), c.words) << c.bytes;
    // count takes no locale argument; the comma comes from the default locale set in SetUp.
    EXPECT_EQ(BackupRules::count(12000), "12,000");
    EXPECT_EQ(BackupRules::count(7), "7");
    EXPECT_EQ(BackupRules::fileName("/b/exports/velto-2026.hbx"), "velto-2026.hbx");
}

TEST_F(Backup, FolderAndStatusLines) {
    // An empty folder name means none has been picked, and it gives a prompt instead of a count.
    EXPECT_EQ(BackupRules::savedLine(view(""), now, *calendar), "Pick a backup folder first.");
    EXPECT_EQ(BackupRules::savedLine(view("/b"), now, *calendar), "No saved exports yet in /b");
    EXPECT_EQ(BackupRules::savedLine(view("/b", {file("a.hbx", 1, "2026-03-09T09:05:00Z")}), now, *calendar),
              "1 file in /b, newest yesterday, 9:05 AM");
    // The number in this sentence is not grouped: 12000 here, where BackupRules::count would give
    // 12,000.
    EXPECT_EQ(BackupRules::savedLine(view("/b", std::vector<BackupFile>(12000, file("a.hbx", 1, "2026-03-08T09:05:00Z"))),
                                     now, *calendar),
              "12000 files in /b, newest Mar 8, 9:05 AM");

    // The last export names new.hbx, and its size is found by looking that name up among the
    // files: 1500000 bytes become 1.5 MB.
    auto v = view("/b", {file("new.hbx", 1500000, "2026-03-10T09:05:00Z"), file("old.hbx", 10, "2026-03-01T09:05:00Z")});
    v.last = BackupView::Last{"2026-03-10T09:05:00Z", "new.hbx", true, ""};
    EXPECT_EQ(BackupRules::lastLine(v, now, *calendar),
              (BackupLine{"Last export: today at 9:05 AM, 1.5 MB. All good.", true}));
    // No listed file has this name any more, so the size is left out, but the export still counts
    // as good.
    v.last->name = "gone.hbx";
    EXPECT_EQ(BackupRules::lastLine(v, now, *calendar), (BackupLine{"Last export: today at 9:05 AM. All good.", true}));
    // A failed export shows its detail in place of the time and size, and the line's flag turns
    // false.
    v.last->ok = false;
    v.last->detail = "disk full: no space";
    EXPECT_EQ(BackupRules::lastLine(v, now, *calendar),
              (BackupLine{"The last export didn't finish: disk full: no space", false}));

    auto notice = BackupStatus::Notice::saved("/b/exports/a.hbx", 1000);
    EXPECT_EQ(notice, (BackupStatus::Notice{"Saved a.hbx (1 KB).", true}));
    // At this point v still holds a failed last export. A running export outranks both that and
    // the notice; once it stops, the notice outranks the failure.
    EXPECT_EQ(BackupStatus::line(v, true, notice, now, *calendar), (BackupLine{"Saving an export into the backup folder\u2026", true}));
    EXPECT_EQ(BackupStatus::line(v, false, BackupStatus::Notice::failed("No room."), now, *calendar), (BackupLine{"No room.", false}));
    EXPECT_FALSE(BackupStatus::line(std::nullopt, false, std::nullopt, now, *calendar));
    // A folder with no past export and no reason has nothing to report, so there is no line at all
    // until why is set.
    auto quiet = view("/b");
    EXPECT_FALSE(BackupStatus::line(quiet, false, std::nullopt, now, *calendar));
    quiet.why = "The folder is gone.";
    EXPECT_EQ(BackupStatus::line(quiet, false, std::nullopt, now, *calendar), (BackupLine{"The folder is gone.", false}));
    EXPECT_EQ(BackupStatus::line(view(""), false, std::nullopt, now, *calendar), (BackupLine{"Pick a backup folder first.", true}));

    // Backing up needs a view that has been read, a folder in it and no export already running;
    // each refusal here breaks one of the three.
    EXPECT_FALSE(BackupStatus::canBackUp(view(""), false));
    EXPECT_FALSE(BackupStatus::canBackUp(std::nullopt, false));
    EXPECT_FALSE(BackupStatus::canBackUp(view("/b"), true));
    EXPECT_TRUE(BackupStatus::canBackUp(view("/b"), false));
    // Without a view the line says it is reading, unless there is an error text to show in its
    // place.
    EXPECT_EQ(BackupStatus::savedLine(std::nullopt, std::nullopt, now, *calendar), "Reading\u2026");
    EXPECT_EQ(BackupStatus::savedLine(std::nullopt, "Couldn't read.", now, *calendar), "Couldn't read.");
}

TEST_F(Backup, Refusals) {
    using R = BackupRules::Refusal;
    // Matching ignores case, and the order of checks matters where a text fits more than one
    // refusal. A text naming both a newer Velto and a running export is busy, and a manifest that
    // isn't there means notAnExport although the word missing alone gives damaged.
    struct Case {
        std::string text;
        R refusal;
    } cases[] = {
        {"MADE BY A NEWER VELTO WITH A NEWER EXPORT FORMAT", R::newerFormat},
        {"needs a newer Velto: database step 14", R::newerDatabase},
        {"A newer Velto made this, and an export is already running", R::busy},
        {"The manifest isn't there and files are missing", R::notAnExport},
        {"The manifest is missing", R::damaged},
        {"missing", R::damaged},
        {"Checksum mismatch", R::damaged},
        {"", R::other},
        {"Something odd", R::other},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupRules::refusal(c.text), c.refusal) << c.text;
    EXPECT_EQ(R(R::damaged).title(), R(R::other).title());
    // Only a refusal that a newer Velto would cure asks for an update; a busy one passes by
    // itself.
    EXPECT_TRUE(R(R::newerDatabase).needsUpdate());
    EXPECT_FALSE(R(R::busy).needsUpdate());
    EXPECT_EQ(R(R::other).hint(), "Nothing was changed.");
}

TEST_F(Backup, ImportWords) {
    // Plan steps are in neither map and tasks only in the first, so the rows below also show how a
    // missing key is read.
    auto i = imported({{"chats", 12000}, {"messages", 5}, {"settings", 4}, {"tasks", 2}}, {{"chats", 1}, {"settings", 3}});
    auto rows = BackupRules::previewRows(i);
    // The six rows are there whatever the maps hold; a kind without a count shows 0 instead of
    // vanishing, which keeps the indexes fixed.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (BackupRules::Row{"Chats", "12,000", "1", "12,000"}));
    EXPECT_EQ(rows[2], (BackupRules::Row{"Plan steps", "0", "0", "0"}));
    // The columns are name, in the file, here now and after the import. Chats end at the file's
    // own number, but settings are added to this computer's, so the last column is no plain total.
    EXPECT_EQ(rows[5], (BackupRules::Row{"Settings", "4", "3", "4 + this computer's"}));
    // Including the home folder adds a seventh row. Each word of a part is capitalised and the
    // rest lowered, so MUSIC library reads Music Library.
    i.home = BackupImported::Home{true, {"documents", "MUSIC library"}, false};
    rows = BackupRules::previewRows(i);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6], (BackupRules::Row{"Home folder", "Documents, Music Library", "", "Copied in"}));

    // The first three numbers come from current and the last three from counts, with 0 for a
    // missing key. Only the count of 1 takes the singular.
    EXPECT_EQ(BackupRules::replaceLine(i),
              "This replaces 1 chat, 0 tasks and 0 routines here with the file's 12,000, 2 and 0.");

    i.photos = 30;
    i.kept = 2;
    auto tiles = BackupRules::receiptTiles(i);
    ASSERT_EQ(tiles.size(), 8u);
    EXPECT_EQ(tiles[1], (BackupRules::Tile{"5", "messages"}));
    EXPECT_EQ(tiles[2].label, "plan steps");
    EXPECT_EQ(tiles[6], (BackupRules::Tile{"30", "photos and files"}));
    EXPECT_EQ(tiles[7], (BackupRules::Tile{"2", "settings of this computer, kept"}));

    // Signing in again is on the list even when the import holds no projects and needs no restart.
    EXPECT_EQ(BackupRules::stillToDo(i), std::vector<std::string>{"Sign in to Claude and Codex again. Sign-ins are never in an export."});
    // Each of these adds one entry, in a fixed order: sign-in, projects, restart.
    i.projects = 1;
    i.restarts = true;
    auto todo = BackupRules::stillToDo(i);
    ASSERT_EQ(todo.size(), 3u);
    EXPECT_EQ(todo[1], "Put your projects folders back. This export lists 1 project and holds none of their files.");
    EXPECT_EQ(todo[2], "Velto is restarting; apps that don't rejoin need a pairing code.");
    i.projects = 12000;
    // This flag, not the number of projects, decides whether the sentence says the files are held
    // or not.
    i.home.projects = true;
    EXPECT_EQ(BackupRules::stillToDo(i)[1], "Put your projects folders back. This export lists 12000 projects and holds their files.");
}
