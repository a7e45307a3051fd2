// The files the bots wrote: reading, kinds and their words, folders, dates, search, places and groups.

#include "VeltoKit/worklog/BotFile.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "VeltoKit/worklog/HistoryCalls.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// Fixes the zone to New York and the language to US English, so the epoch seconds in the tests
// turn into the same days and clock times on every machine. ICU's createInstance takes ownership
// of the zone it is handed, so nothing here deletes it; the caller owns the calendar.
std::unique_ptr<icu::Calendar> filesCalendar() {
    // ICU calls return at once when the status they are handed already holds an error, so it has
    // to start at zero.
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
}

// Fills in what a case varies. The chat is the same for every file, the chat title keeps its
// default until a test sets it, and a file without a time lies at Unix second 0.
BotFile file(std::string path, std::optional<std::string> machine = std::nullopt, double at = 0,
             std::optional<std::string> project = std::nullopt) {
    BotFile f;
    f.path = std::move(path);
    f.chatID = "c";
    f.machine = std::move(machine);
    f.at = platform::Date::fromUnix(at);
    f.project = std::move(project);
    return f;
}

// Cuts a result down to its paths in their order, so one comparison checks both which files came
// back and how they were sorted.
std::vector<std::string> paths(const std::vector<BotFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
}

TEST(BotFiles, KindsAndKindWords) {
    struct Case {
        const char* path;
        FileKind kind;
        const char* words;
    };
    // The ending is what follows the last dot, whatever its case: archive.tar.gz goes by gz,
    // .env.local by local. A dot at the very start or end of the name gives none. A slash at the
    // end is passed over, which makes /a/b.png/ an image. Having no ending does not settle the
    // kind: Makefile is code, photos is other. Short endings are worded in capitals (JPEG), long
    // ones with one capital (Markdown).
    const Case cases[] = {
        {"/a/Makefile", FileKind::code, "Code"},
        {"/a/.env.local", FileKind::other, "Local file"},
        {"/a/.env", FileKind::code, "Code"},
        {"/a/IMG.HEIC", FileKind::image, "HEIC image"},
        {"/a/archive.tar.gz", FileKind::other, "GZ file"},
        {"/a/data.JSON", FileKind::code, "JSON code"},
        {"/a/notes.Markdown", FileKind::document, "Markdown document"},
        {"/a/report.pdf", FileKind::document, "PDF document"},
        {"/a/index.ts", FileKind::code, "TS code"},
        {"/a/photo.jpeg", FileKind::image, "JPEG image"},
        {"/a/backup.zip", FileKind::other, "ZIP file"},
        {"/a/file.", FileKind::other, "File"},
        {"/a/photos/", FileKind::other, "File"},
        {"/a/b.png/", FileKind::image, "PNG image"},
        {"", FileKind::other, "File"},
        {"/", FileKind::other, "File"},
        {"/a/App.entitlements", FileKind::code, "Entitlements code"},
    };
    for (const auto& c : cases) {
        const BotFile f = file(c.path);
        EXPECT_EQ(f.kind(), c.kind) << c.path;
        EXPECT_EQ(f.kindWords(), c.words) << c.path;
    }
    EXPECT_EQ(title(FileKind::other), "File");
    // The same filter has two titles: as a place it reads Recents, as a filter All.
    EXPECT_EQ(FilePlace::kind(FileFilter::all).title(), "Recents");
    EXPECT_EQ(title(FileFilter::all), "All");
    EXPECT_EQ(FilePlace::kind(FileFilter::code).title(), "Code");
    EXPECT_EQ(FilePlace::computer("Studio").title(), "Studio");
    // Places compare by what they stand for, so a computer that happens to be called All is not
    // taken for the filter.
    EXPECT_FALSE(FilePlace::computer("All") == FilePlace::kind(FileFilter::all));
    EXPECT_TRUE(includes(FileFilter::all, FileKind::other));
    EXPECT_FALSE(includes(FileFilter::documents, FileKind::other));
}

TEST(BotFiles, NamesAndFolders) {
    struct Case {
        const char* path;
        const char* home;
        const char* name;
        const char* folder;
    };
    // Home turns into ~ where whole parts match, so /Users/anabel stays as it is under the home
    // /Users/ana, and a home of / shortens nothing. A folder of four parts, ~ counted, keeps its
    // last three: ~/a/b/c becomes an ellipsis and /a/b/c. A path that names no folder gives /.
    const Case cases[] = {
        {"/Users/ana/Projects/site/src/app.js", "/Users/ana", "app.js", "\u2026/Projects/site/src"},
        {"/Users/ana/notes/a.md", "/Users/ana", "a.md", "~/notes"},
        {"/tmp/x.txt", "/Users/ana", "x.txt", "/tmp"},
        {"/Users/ana/a.txt", "/Users/ana", "a.txt", "~"},
        {"/Users/ana/a.txt", "/", "a.txt", "/Users/ana"},
        {"/Users/anabel/a.txt", "/Users/ana", "a.txt", "/Users/anabel"},
        {"/Users/ana/a/b/c/d.txt", "/Users/ana", "d.txt", "\u2026/a/b/c"},
        {"/", "/Users/ana", "/", "/"},
        {"", "/Users/ana", "", "/"},
        {"x.txt", "/Users/ana", "x.txt", "/"},
        {"/a/b/", "", "b", "/a"},
        {"//a//b", "", "b", "//a"},
    };
    for (const auto& c : cases) {
        const BotFile f = file(c.path);
        EXPECT_EQ(f.name(), c.name) << c.path;
        EXPECT_EQ(f.folder(c.home), c.folder) << c.path << " in " << c.home;
    }
}

TEST(BotFiles, CategoriesComputersAndSearch) {
    struct Case {
        const char* path;
        const char* category;
    };
    // The category is the part right after the first Projects, and it counts when a further part
    // follows: Projects/site/index.html gives site, while in Projects/index.html that part is the
    // file itself. An empty part, as in Projects//a/b, and a lower-case projects both give Other.
    const Case cases[] = {{"/Users/ana/Projects/site/index.html", "site"}, {"/Users/ana/Projects/index.html", "Other"},
                          {"/Users/ana/Projects/site/", "Other"},          {"/x/Projects//a/b", "Other"},
                          {"/a/Projects/b/Projects/c/d", "b"},             {"/a/projects/b/c", "Other"}};
    for (const auto& c : cases) EXPECT_EQ(file(c.path).category(), c.category) << c.path;

    EXPECT_EQ(file("/a", "").computerName(), "Other computer");
    // Names are listed once, sorted without regard to case and with numbers by value, so Mac 2
    // precedes Mac 10. The entry for files without a machine comes last, even after Studio.
    EXPECT_EQ(computerNames({file("/a", "Studio"), file("/b"), file("/c", "laptop"), file("/d", "Mac 10"),
                             file("/e", "Mac 2"), file("/f", "Studio")}),
              (std::vector<std::string>{"laptop", "Mac 2", "Mac 10", "Studio", "Other computer"}));

    BotFile resume = file("/x/R\xC3\xA9sum\xC3\xA9.pdf");
    resume.chatTitle = "CV work";
    struct Search {
        const char* text;
        bool matches;
    };
    // The text is split at Unicode white space, and each word has to be found somewhere in the
    // name, chat title or computer, blind to case and accents. This file has no machine, so
    // "other" is found in Other computer and "studio" fails. Text of nothing but blanks matches.
    const Search searches[] = {{"resume other", true}, {"  \t\n", true},     {"", true},  {"RÉSUMÉ\tcv", true},
                               {"resume studio", false}, {"cv work zzz", false}, {"pdf", true},
                               {"\u3000resume\u2003cv\u2028pdf\u00a0", true}, {"\u2002\u205f\u2029", true},
                               {"cv\u3000zzz", false}};
    for (const auto& s : searches) EXPECT_EQ(resume.matches(s.text), s.matches) << s.text;

    const std::vector<BotFile> files{resume, file("/x/shot.png", "Studio"), file("/x/main.cpp", "Studio"),
                                     file("/x/Résumé draft.txt", "Studio")};
    // Place and search both have to hold: three files are on Studio, and one of them has the word.
    EXPECT_EQ(paths(shown(files, FilePlace::computer("Studio"), "resume")), (std::vector<std::string>{"/x/Résumé draft.txt"}));
    EXPECT_EQ(paths(shown(files, FilePlace::computer("Other computer"), "")), (std::vector<std::string>{resume.path}));
    EXPECT_EQ(paths(shown(files, FilePlace::kind(FileFilter::documents), "RESUME")),
              (std::vector<std::string>{resume.path, "/x/Résumé draft.txt"}));
    EXPECT_EQ(paths(inPlace(files, FilePlace::kind(FileFilter::images))), (std::vector<std::string>{"/x/shot.png"}));
}

TEST(BotFiles, FinderDates) {
    auto cal = filesCalendar();
    const icu::Locale english("en_US");
    const platform::Date now = platform::Date::fromUnix(1797365040 + 3600);  // Tue Dec 15 2026, 4:04 PM
    struct Case {
        double at;
        const char* words;
    };
    // The day words follow the calendar and not a span of 24 hours: 1797256800 lies 31 hours and 4
    // minutes before now and still reads Yesterday.
    const Case cases[] = {{1797365040, "Today at 3:04 PM"},
                          {1797256800, "Yesterday at 9:00 AM"},
                          {1797105840, "Dec 12, 2026 at 3:04 PM"}};
    for (const auto& c : cases) EXPECT_EQ(file("/a", std::nullopt, c.at).finderDate(now, *cal, english), c.words);
}

TEST(BotFiles, Groupings) {
    auto cal = filesCalendar();
    const platform::Date now = platform::Date::fromUnix(1797365040);
    // The time of w.md is the second at which December 15 begins in New York, so it checks that a
    // day includes its first moment. The file also lies under Projects/a but has no project, which
    // tells the project and category groupings apart.
    const std::vector<BotFile> files{
        file("/u/Projects/b/x.md", std::nullopt, 1797105840, "b-app"), file("/u/y.md", std::nullopt, 1797365040),
        file("/u/Projects/a/z.md", std::nullopt, 1797256800, "a-app"), file("/u/Projects/a/w.md", std::nullopt, 1797310800)};
    using Titles = std::vector<std::pair<std::string, std::vector<std::string>>>;
    auto titles = [](const std::vector<FileGroupRows>& groups) {
        Titles out;
        for (const auto& g : groups) out.emplace_back(g.title, paths(g.files));
        return out;
    };
    EXPECT_EQ(titles(grouped(files, FileGroup::date, now, *cal)),
              (Titles{{"Today", {"/u/y.md", "/u/Projects/a/w.md"}},
                      {"Yesterday", {"/u/Projects/a/z.md"}},
                      {"Sat, Dec 12", {"/u/Projects/b/x.md"}}}));
    EXPECT_EQ(titles(grouped(files, FileGroup::project, now, *cal)),
              (Titles{{"A App", {"/u/Projects/a/z.md"}},
                      {"B App", {"/u/Projects/b/x.md"}},
                      {"No project", {"/u/y.md", "/u/Projects/a/w.md"}}}));
    // Files within a group run newest first whatever order they came in: z.md stands before w.md
    // in the input and after it here.
    EXPECT_EQ(titles(grouped(files, FileGroup::category, now, *cal)),
              (Titles{{"a", {"/u/Projects/a/w.md", "/u/Projects/a/z.md"}},
                      {"b", {"/u/Projects/b/x.md"}},
                      {"Other", {"/u/y.md"}}}));
    EXPECT_TRUE(grouped({}, FileGroup::date, now, *cal).empty());
}

TEST(BotFiles, ReadingAndTheHubCall) {
    // The time is the field that a file can't do without; below, a null chat title and a machine
    // that is a number are read as if they were not there.
    auto missing = velto::test::read<BotFile>(R"({"path":"/a","chatId":"c","bot":"claude"})");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("A file has to say when."), std::string::npos);
    const auto read = velto::test::mustRead<BotFile>(
        R"({"path":"/a","chatId":"c","bot":"codex","chatTitle":null,"machine":3,"at":"2026-12-01T10:00:00Z"})");
    EXPECT_EQ(read.chatTitle, "");
    EXPECT_EQ(read.machine, std::nullopt);
    EXPECT_EQ(read.bot, BotID::codex());

    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    std::string odd = "/x/" + std::string(10000, 'a');
    // The length is spelled out because the literal starts with a zero byte, where a plain C
    // string would end.
    odd += std::string("\0\n\r/..//", 8);
    nlohmann::json list = nlohmann::json::array();
    // This entry has no time. It is dropped from the list without failing the others, so one path
    // comes back.
    list.push_back({{"path", "/a.md"}, {"chatId", "c"}, {"bot", "claude"}});
    list.push_back({{"path", odd}, {"chatId", "c"}, {"bot", "claude"}, {"at", "2026-12-01T10:00:00Z"}});
    hub.reply("files.list", list.dump());
    auto files = velto::test::runOnLoop(loop, botFiles(hub, 30));
    ASSERT_TRUE(files);
    ASSERT_EQ(paths(*files), std::vector<std::string>{odd});
    EXPECT_EQ(hub.calls.at(0).input.dump(), R"({"days":30})");
    const BotFile& f = files->front();
    EXPECT_EQ(f.name(), std::string("..", 2)) << "only worded: nothing resolves it";
    EXPECT_EQ(f.kind(), FileKind::code) << "a dot name without an ending";
    EXPECT_FALSE(f.folder("/x").empty());
    EXPECT_EQ(f.category(), "Other");
    // A reply that is not JSON makes the whole call fail instead of reading as an empty list.
    hub.reply("files.list", "<html><body>200 OK</body></html>");
    EXPECT_FALSE(velto::test::runOnLoop(loop, botFiles(hub, 30)));
}

}  // namespace
}  // namespace velto::kit
