/*
 * Words everything the screens say about exports and imports: times, sizes, counts, refusals,
 * preview rows, receipts and the status line. Time texts are parsed once and worded relative to a
 * `now` and calendar given by the caller, and the longer sentences are built on that wording.
 * Import figures are looked up by table name in the report's two maps, one for the file and one
 * for this computer. BackupStatus then chooses which single line to show from the work under way,
 * a notice and the last view read. Nothing is kept between calls.
 */
#include "VeltoKit/setup/BackupRules.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/calendar.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/foundation/ByteCount.h"

namespace velto::kit::setup {

using platform::Date;

namespace {

std::string utf8Of(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A calendar may carry no usable locale: the lookup can fail, or give a bogus or nameless one. The
// default locale then stands in.
icu::Locale localeOf(const icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = calendar.getLocale(ULOC_VALID_LOCALE, status);
    if (U_FAILURE(status) || locale.isBogus() || std::string_view(locale.getName()).empty()) return icu::Locale::getDefault();
    return locale;
}

// The skeleton's pattern in the calendar's locale, formatted under a copy of the calendar.
std::string format(const char* skeleton, Date when, const icu::Calendar& calendar) {
    return platform::formatSkeleton(skeleton, when, calendar, localeOf(calendar));
}

// Year and day of the year of a time in the calendar, to tell days apart.
std::pair<int, int> dayOf(icu::Calendar& cal, UDate ms) {
    UErrorCode status = U_ZERO_ERROR;
    // This moves the calendar itself, so callers pass a clone and not the one they were given.
    cal.setTime(ms, status);
    return {cal.get(UCAL_EXTENDED_YEAR, status), cal.get(UCAL_DAY_OF_YEAR, status)};
}

// "Today" and "Yesterday" start a sentence's middle in lower case.
std::string lowerLeadingDay(std::string text) {
    // Only the first letter changes; a text starting with a month keeps its capital.
    if (text.starts_with("Today") || text.starts_with("Yesterday")) text[0] = platform::asciiLower(text[0]);
    return text;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains `from` isn't
    // replaced again. `from` must not be empty, or the loop would never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A table the report doesn't mention counts as 0.
int64_t numberAt(const std::map<std::string, int64_t>& numbers, const std::string& key) {
    auto it = numbers.find(key);
    return it == numbers.end() ? 0 : it->second;
}

std::string capitalized(const std::string& text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    // Capitalizes each word and lowers the other letters. The root locale keeps the result
    // independent of the user's language.
    s.toTitle(nullptr, icu::Locale::getRoot());
    return utf8Of(s);
}

std::string joinedThree(const std::array<std::string, 3>& parts) {
    return parts[0] + ", " + parts[1] + " and " + parts[2];
}

struct RefusalWords {
    std::string_view title, kind, hint;
};

// Looked up by the Refusal's value, so the entries must keep the order of its values.
constexpr std::array<RefusalWords, 6> refusalWords{{
    {"This file can't be imported", "A damaged file",
     "If you copied it from another computer, copy it again; an interrupted copy is the usual cause."},
    {"This export is newer than this Velto", "A newer format", "Velto keeps working as it is."},
    {"This export's records are newer than this Velto", "A newer database", "Velto keeps working as it is."},
    {"This isn't a Velto export", "A different kind of file",
     "An export ends in .hbx and is made by Export... in Settings."},
    {"Velto is busy", "Try again in a moment", "Velto is making or importing an export already."},
    {"This file can't be imported", "Not imported", "Nothing was changed."},
}};

}  // namespace

std::string BackupRules::size(int64_t bytes) { return byteCountWords(bytes); }

// Digits are grouped as in the default locale, so 12345 is "12,345" in US English. Without a
// formatter the plain digits are used.
std::string BackupRules::count(int64_t number) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) return std::to_string(number);
    icu::UnicodeString out;
    formatter->format(static_cast<int64_t>(number), out);
    return utf8Of(out);
}

std::optional<Date> BackupRules::date(std::string_view text) { return platform::json::parseHubTime(text); }

// Gives "Today, ", "Yesterday, " or the month and day, followed by the clock time. A text that
// isn't a time comes back as it is.
std::string BackupRules::when(std::string_view text, Date now, const icu::Calendar& calendar) {
    auto time = date(text);
    if (!time) return std::string(text);
    std::string clock = format("jm", *time, calendar);
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    // ICU counts time in milliseconds.
    const UDate at = time->unixSeconds() * 1000.0;
    auto day = dayOf(*cal, at);
    if (day == dayOf(*cal, now.unixSeconds() * 1000.0)) return "Today, " + clock;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(now.unixSeconds() * 1000.0, status);
    // Steps back one calendar day and not 24 hours, so days with a clock change still come out
    // right. From 1 January 2025 it lands on day 366 of 2024, which matches because the year is
    // compared too.
    cal->add(UCAL_DATE, -1, status);
    if (U_SUCCESS(status) && day == dayOf(*cal, cal->getTime(status))) return "Yesterday, " + clock;
    // Later days end here as well as older ones, and the year isn't shown.
    return format("MMMd", *time, calendar) + ", " + clock;
}

// "Today, 9:41 AM" becomes "today at 9:41 AM", to follow other words in a sentence.
std::string BackupRules::at(std::string_view text, Date now, const icu::Calendar& calendar) {
    return lowerLeadingDay(replaceAll(when(text, now, calendar), ", ", " at "));
}

std::string BackupRules::title(const BackupFile& file, Date now, const icu::Calendar& calendar) {
    return (file.nightly ? "Nightly, " : "Export, ") + when(file.at, now, calendar);
}

// The first file is taken as the newest, so the view's files must come newest first. The empty
// list is handled before front() is called.
std::string BackupRules::savedLine(const BackupView& view, Date now, const icu::Calendar& calendar) {
    if (view.folder.empty()) return std::string(BackupStatus::noFolder);
    if (view.files.empty()) return "No saved exports yet in " + view.folder;
    return std::to_string(view.files.size()) + (view.files.size() == 1 ? " file" : " files") + " in " + view.folder +
           ", newest " + lowerLeadingDay(when(view.files.front().at, now, calendar));
}

// None means no export has been recorded. A failed one gives its detail and a false flag, and
// skips the size.
std::optional<BackupLine> BackupRules::lastLine(const BackupView& view, Date now, const icu::Calendar& calendar) {
    if (!view.last) return std::nullopt;
    if (!view.last->ok) return BackupLine{"The last export didn't finish: " + view.last->detail, false};
    std::string text = "Last export: " + at(view.last->at, now, calendar);
    // The size comes from the file list, matched by name, so it is left out when the export is no
    // longer listed.
    for (const auto& file : view.files)
        if (file.name == view.last->name) {
            text += ", " + size(file.size);
            break;
        }
    return BackupLine{text + ". All good.", true};
}

std::string BackupRules::fileName(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    // A path ending in a slash has no file name: "/a/b/" is first cut to "/a/b", which gives "b".
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

std::string_view BackupRules::Refusal::title() const { return refusalWords[value].title; }
std::string_view BackupRules::Refusal::kind() const { return refusalWords[value].kind; }
std::string_view BackupRules::Refusal::hint() const { return refusalWords[value].hint; }

// Each entry starts with the key used in the count maps. Preview rows and receipt tiles follow
// this order.
const std::array<BackupRules::Table, 5> BackupRules::tables{{
    {"chats", "chat", "chats", "Chats"},
    {"messages", "message", "messages", "Messages"},
    {"plan_items", "plan step", "plan steps", "Plan steps"},
    {"tasks", "task", "tasks", "Tasks"},
    {"routines", "routine", "routines", "Routines"},
}};

// Finds the reason by phrases in the failure's text, which is lowered first, so the phrases here
// must be lower case. The order matters: "no readable manifest, file missing" is not an export,
// although "missing" alone would mean damaged.
BackupRules::Refusal BackupRules::refusal(std::string_view failure) {
    const std::string text = platform::lowercased(failure);
    auto has = [&](std::initializer_list<std::string_view> phrases) {
        for (auto phrase : phrases)
            if (text.find(phrase) != std::string::npos) return true;
        return false;
    };
    // Both phrases are needed, as "newer velto" alone doesn't tell a newer format from a newer
    // database.
    if (has({"newer velto"}) && has({"export format"})) return Refusal::newerFormat;
    if (has({"newer velto"}) && has({"database step"})) return Refusal::newerDatabase;
    if (has({"already running"})) return Refusal::busy;
    if (has({"isn't a velto export", "no readable manifest", "manifest isn't"})) return Refusal::notAnExport;
    if (has({"damaged", "checksum", "cut short", "missing", "incomplete", "unpacked"})) return Refusal::damaged;
    return Refusal::other;
}

// Each table's row holds the file's count, this computer's count and the result, which is the
// file's count again because an import replaces the records.
std::vector<BackupRules::Row> BackupRules::previewRows(const BackupImported& imported) {
    std::vector<Row> out;
    for (const auto& entry : tables) {
        const std::string key(entry.table);
        auto inFile = count(numberAt(imported.counts, key));
        out.push_back(Row{std::string(entry.title), inFile, count(numberAt(imported.current, key)), inFile});
    }
    auto settings = count(numberAt(imported.counts, "settings"));
    // Settings are the exception: the result joins both sides, as in "12 + this computer's".
    out.push_back(Row{"Settings", settings, count(numberAt(imported.current, "settings")), settings + " + this computer's"});
    // The home folder gets a row only when the export includes it, and lists its parts in place of
    // a count.
    if (imported.home.included) {
        std::string parts;
        for (const auto& part : imported.home.parts) parts += (parts.empty() ? "" : ", ") + capitalized(part);
        out.push_back(Row{"Home folder", parts, "", "Copied in"});
    }
    return out;
}

// With 1 chat, 2 tasks and 0 routines here and 4, 5 and 6 in the file, it reads "This replaces 1
// chat, 2 tasks and 0 routines here with the file's 4, 5 and 6." Only exactly 1 takes the
// singular.
std::string BackupRules::replaceLine(const BackupImported& imported) {
    static constexpr std::array<std::array<std::string_view, 3>, 3> keys{{
        {"chats", "chat", "chats"}, {"tasks", "task", "tasks"}, {"routines", "routine", "routines"}}};
    std::array<std::string, 3> here, file;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string key(keys[i][0]);
        int64_t now = numberAt(imported.current, key);
        here[i] = count(now) + " " + std::string(now == 1 ? keys[i][1] : keys[i][2]);
        file[i] = count(numberAt(imported.counts, key));
    }
    return "This replaces " + joinedThree(here) + " here with the file's " + joinedThree(file) + ".";
}

// The label is the plural whatever the count, so a single chat still shows as 1 over "chats".
std::vector<BackupRules::Tile> BackupRules::receiptTiles(const BackupImported& imported) {
    std::vector<Tile> out;
    for (const auto& entry : tables)
        out.push_back(Tile{count(numberAt(imported.counts, std::string(entry.table))), std::string(entry.many)});
    out.push_back(Tile{count(numberAt(imported.counts, "settings")), "settings"});
    out.push_back(Tile{count(imported.photos), "photos and files"});
    out.push_back(Tile{count(imported.kept), "settings of this computer, kept"});
    return out;
}

// The sign-in reminder is there for every import; the other two depend on the report. Two projects
// without files give "This export lists 2 projects and holds none of their files."
std::vector<std::string> BackupRules::stillToDo(const BackupImported& imported) {
    std::vector<std::string> out{"Sign in to Claude and Codex again. Sign-ins are never in an export."};
    if (imported.projects >= 1)
        out.push_back("Put your projects folders back. This export lists " + std::to_string(imported.projects) +
                      (imported.projects == 1 ? " project" : " projects") + " and holds " +
                      (imported.home.projects ? "their files" : "none of their files") + ".");
    if (imported.restarts) out.push_back("Velto is restarting; apps that don't rejoin need a pairing code.");
    return out;
}

BackupStatus::Notice BackupStatus::Notice::saved(std::string_view archive, int64_t size) {
    return Notice{"Saved " + BackupRules::fileName(archive) + " (" + BackupRules::size(size) + ").", true};
}

// The first case that applies wins: saving under way, then a notice, then what the view says. None
// means there is nothing to show, as before a view has been read.
std::optional<BackupLine> BackupStatus::line(const std::optional<BackupView>& view, bool working,
                                             const std::optional<Notice>& notice, Date now,
                                             const icu::Calendar& calendar) {
    if (working) return BackupLine{std::string(savingIntoFolder), true};
    if (notice) return BackupLine{notice->text, notice->good};
    if (!view) return std::nullopt;
    if (auto last = BackupRules::lastLine(*view, now, calendar)) return last;
    // Reached only when no export has been recorded, since a recorded one, good or failed, has
    // already given the line.
    if (view->why) return BackupLine{*view->why, false};
    if (view->folder.empty()) return BackupLine{std::string(noFolder), true};
    return std::nullopt;
}

// Needs a view that has been read and names a folder, so it is false while the first one is still
// loading.
bool BackupStatus::canBackUp(const std::optional<BackupView>& view, bool working) {
    return !working && view && !view->folder.empty();
}

std::string BackupStatus::savedLine(const std::optional<BackupView>& view, const std::optional<std::string>& problem,
                                    Date now, const icu::Calendar& calendar) {
    // A problem is shown only while there is no view; once one has been read, its files are
    // described even if a problem is passed too.
    if (!view) return problem ? *problem : std::string(reading);
    return BackupRules::savedLine(*view, now, calendar);
}

}  // namespace velto::kit::setup
