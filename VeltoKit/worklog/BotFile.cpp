/*
 * Sorts the files that bots wrote by kind, place, search and group, and makes the words a list
 * shows for them. A record comes in through BotFile::read; shown then narrows a list by place and
 * after that by search, and grouped orders what it is given and splits it into titled groups.
 * Computer name and category are worked out from the record on each call, not stored. The static
 * tables are built on first use and don't change afterwards.
 */
#include "VeltoKit/worklog/BotFile.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/PathName.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/worklog/DayGroup.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::DecodeFailure;
using platform::json::Obj;

namespace {

// This table and the three after it hold lower case words without a dot, which is why fileKind
// lowers the name before it looks. The views point at literals, which live as long as the process;
// an entry taken from a temporary string would dangle.
const std::unordered_set<std::string_view>& imageEndings() {
    static const std::unordered_set<std::string_view> set = {"png",  "jpg", "jpeg", "gif", "heic", "heif", "webp",
                                                             "svg",  "tif", "tiff", "bmp", "ico",  "avif"};
    return set;
}

const std::unordered_set<std::string_view>& documentEndings() {
    static const std::unordered_set<std::string_view> set = {
        "md",  "markdown", "txt",  "rtf", "pdf", "doc", "docx", "pages", "csv", "tsv",
        "xls", "xlsx",     "numbers", "key", "ppt", "pptx", "odt", "epub", "tex"};
    return set;
}

const std::unordered_set<std::string_view>& codeEndings() {
    static const std::unordered_set<std::string_view> set = {
        "swift", "ts",   "tsx",  "js",    "jsx",     "mjs",     "cjs",  "json",         "py",       "rb",
        "go",    "rs",   "java", "kt",    "c",       "h",       "cpp",  "hpp",          "m",        "mm",
        "cs",    "php",  "sh",   "zsh",   "bash",    "fish",    "css",  "scss",         "html",     "htm",
        "xml",   "yml",  "yaml", "toml",  "plist",   "sql",     "lua",  "pl",           "r",        "ini",
        "conf",  "gradle", "lock", "entitlements", "xcconfig", "pbxproj", "strings", "mdx"};
    return set;
}

// Matched against the whole file name, for files whose kind an ending can't tell.
const std::unordered_set<std::string_view>& codeNames() {
    static const std::unordered_set<std::string_view> set = {"makefile", "dockerfile", "gemfile", "podfile",
                                                             "rakefile"};
    return set;
}

// The path without its last component, as the platform cuts it: "/a/b/" gives "/a", "/a" gives "/",
// "a" gives "".
std::string parentPath(std::string_view path) {
    // Trailing slashes don't count, but a first character always stays, so "///" ends at 1 and
    // reads as the root. An empty path keeps an end of 0, finds no slash and gives "".
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    if (end == 1 && path[0] == '/') return "/";
    const size_t slash = path.substr(0, end).rfind('/');
    if (slash == std::string_view::npos) return "";
    // A run of slashes goes as a whole: in "/a//b" the last slash is at 3, cut moves back to 2,
    // and "/a" is left. In "//a" cut reaches 0, which means the root.
    size_t cut = slash;
    while (cut > 0 && path[cut - 1] == '/') --cut;
    if (cut == 0) return "/";
    return std::string(path.substr(0, cut));
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The pieces are views into the text, so
// the caller has to keep it alive and unchanged while using them.
std::vector<std::string_view> slashPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string_view::npos) slash = text.size();
        if (slash > start) pieces.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return pieces;
}

// The search split at white space: blanks, tabs and line breaks, Unicode's as well as ASCII's.
std::vector<std::string> searchWords(std::string_view search) {
    const auto pieces = platform::splitAtWhitespace(search);
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

// The one text that both matches and shown search. Search words hold no white space, so the blanks
// between the fields keep a word from matching across the end of one field and the start of the
// next.
std::string searchText(const BotFile& f) {
    std::string text = f.path;
    text += ' ';
    text += f.chatTitle;
    text += ' ';
    text += f.project.value_or("");
    text += ' ';
    text += f.computerName();
    return text;
}

std::string timeWords(platform::Date when, const icu::Calendar& calendar, const icu::Locale& locale,
                      icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, locale));
    if (!format) return {};
    // The calendar brings its time zone along, so the time shown agrees with the day that
    // finderDate works out from the same calendar.
    format->setCalendar(calendar);
    icu::UnicodeString out;
    format->format(when.unixSeconds() * 1000.0, out);
    // U+202F is the narrow no-break space, which locale data may put between a time and its AM or
    // PM; a plain blank takes its place.
    out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(u" "));
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace

FileKind fileKind(std::string_view path) {
    // Lowered before the ending is cut off, so that "Photo.PNG" is looked up as "png" and comes
    // out as an image.
    const std::string name = platform::asciiLowercased(platform::lastPathComponent(path));
    const std::string ending = platform::pathExtension(name);
    if (!ending.empty()) {
        if (imageEndings().contains(ending)) return FileKind::image;
        if (documentEndings().contains(ending)) return FileKind::document;
        if (codeEndings().contains(ending)) return FileKind::code;
    }
    if (codeNames().contains(name)) return FileKind::code;
    // A dot file without an ending counts as code. The test for an empty name has to come before
    // front(), which an empty string doesn't allow.
    if (ending.empty() && !name.empty() && name.front() == '.') return FileKind::code;
    return FileKind::other;
}

std::string_view title(FileKind kind) {
    switch (kind) {
        case FileKind::image: return "Image";
        case FileKind::document: return "Document";
        case FileKind::code: return "Code";
        case FileKind::other: return "File";
    }
    return "File";
}

const std::vector<FileFilter>& allFileFilters() {
    static const std::vector<FileFilter> all = {FileFilter::all, FileFilter::images, FileFilter::documents,
                                                FileFilter::code};
    return all;
}

std::string_view title(FileFilter filter) {
    switch (filter) {
        case FileFilter::all: return "All";
        case FileFilter::images: return "Images";
        case FileFilter::documents: return "Documents";
        case FileFilter::code: return "Code";
    }
    return "All";
}

bool includes(FileFilter filter, FileKind kind) {
    switch (filter) {
        case FileFilter::all: return true;
        case FileFilter::images: return kind == FileKind::image;
        case FileFilter::documents: return kind == FileKind::document;
        case FileFilter::code: return kind == FileKind::code;
    }
    return false;
}

std::string FilePlace::title() const {
    if (isComputer_) return name_;
    if (filter_ == FileFilter::all) return "Recents";
    // The qualifier is needed: inside this member a plain title finds FilePlace::title, which
    // takes no argument.
    return std::string(kit::title(filter_));
}

const std::vector<FileGroup>& allFileGroups() {
    static const std::vector<FileGroup> all = {FileGroup::category, FileGroup::project, FileGroup::date};
    return all;
}

std::string_view title(FileGroup group) {
    switch (group) {
        case FileGroup::category: return "Category";
        case FileGroup::project: return "Project";
        case FileGroup::date: return "Date";
    }
    return "Date";
}

BotFile BotFile::read(const Obj& o) {
    BotFile f;
    f.path = o.required<std::string>("path");
    f.chatID = o.required<std::string>("chatId");
    f.chatTitle = o.lenient<std::string>("chatTitle", "");
    f.project = o.lenient<std::string>("project");
    f.bot = o.required<BotID>("bot");
    f.machine = o.lenient<std::string>("machine");
    // The time is read leniently, but having none is an error and not a default, because grouped
    // orders files by it and finderDate shows it.
    if (auto t = o.lenientTime("at")) {
        f.at = *t;
    } else {
        const std::string key = o.path().empty() ? std::string("at") : o.path() + ".at";
        throw DecodeFailure(DecodeError{DecodeError::Kind::corrupted, key, "A file has to say when."});
    }
    return f;
}

std::string BotFile::name() const { return platform::lastPathComponent(path); }

std::string BotFile::folder(std::string_view home) const {
    std::string folder = parentPath(path);
    // A home of "/" is passed over; it would turn the root folder into "~".
    if (!home.empty() && home != "/") {
        // Besides the home itself, a folder is shortened only when a slash follows the home's
        // text: with "/Users/me" as home, "/Users/me/Work" becomes "~/Work" and "/Users/mera"
        // stays as it is. The home has to come without a slash at its end to match.
        if (folder == home)
            folder = "~";
        else if (folder.size() > home.size() && folder.compare(0, home.size(), home) == 0 && folder[home.size()] == '/')
            folder = "~" + folder.substr(home.size());
    }
    const auto pieces = slashPieces(folder);
    // The "~" counts as a piece. "~/Work/app" has three and stays whole, while "~/Work/app/src/ui"
    // has five and becomes an ellipsis followed by "/app/src/ui". Leaving here below four also
    // keeps the subtraction in the loop from going under zero.
    if (pieces.size() < 4) return folder.empty() ? "/" : folder;
    std::string out = "\u2026/";
    for (size_t i = pieces.size() - 3; i < pieces.size(); ++i) {
        out += pieces[i];
        if (i + 1 < pieces.size()) out += '/';
    }
    return out;
}

std::string BotFile::kindWords() const {
    const std::string ending = platform::pathExtension(platform::lastPathComponent(path));
    const FileKind k = kind();
    if (ending.empty()) return std::string(title(k));
    icu::UnicodeString word = icu::UnicodeString::fromUTF8(ending);
    // The root locale keeps the casing the same for every user; under Turkish rules, for example,
    // the "i" of "ini" would become a dotted capital.
    const icu::Locale root = icu::Locale::getRoot();
    // Counted in code points. Up to four are written in capitals, so "png" gives "PNG image";
    // longer endings get one capital, so "swift" gives "Swift code".
    if (word.countChar32() > 4) {
        // The index after the first whole code point, so that a character made of two UTF-16 units
        // isn't split.
        const int32_t firstEnd = word.moveIndex32(0, 1);
        icu::UnicodeString first(word, 0, firstEnd);
        icu::UnicodeString rest(word, firstEnd);
        word = first.toUpper(root) + rest.toLower(root);
    } else {
        word.toUpper(root);
    }
    std::string out;
    word.toUTF8String(out);
    return out + " " + platform::asciiLowercased(title(k));
}

std::string BotFile::computerName() const {
    if (machine && !machine->empty()) return *machine;
    return "Other computer";
}

std::string BotFile::finderDate(platform::Date now, const icu::Calendar& calendar, const icu::Locale& locale) const {
    const std::string time = timeWords(at, calendar, locale, icu::DateFormat::kNone, icu::DateFormat::kShort);
    // Calendar days are compared, not spans of 24 hours: a file written at 23:50 and looked at ten
    // minutes after midnight says yesterday.
    if (platform::sameCalendarDay(calendar, at, now)) return "Today at " + time;
    if (auto yesterday = platform::dayBefore(calendar, now); yesterday && platform::sameCalendarDay(calendar, at, *yesterday))
        return "Yesterday at " + time;
    return timeWords(at, calendar, locale, icu::DateFormat::kMedium, icu::DateFormat::kNone) + " at " + time;
}

bool BotFile::matches(std::string_view search) const {
    const auto words = searchWords(search);
    if (words.empty()) return true;
    const std::string text = searchText(*this);
    // Every word has to be found, in any order and each in any field: "ui laptop" matches a path
    // containing "ui" on a computer called "laptop".
    for (const auto& word : words)
        if (!platform::CaseInsensitiveFinder(word, nullptr, true).foundIn(text)) return false;
    return true;
}

std::string BotFile::category() const {
    static constexpr std::string_view mark = "/Projects/";
    // The first mark followed by a name, a slash and something more decides:
    // "/Users/me/Projects/app/main.c" gives "app", but "/Users/me/Projects/notes.txt" has no slash
    // after the name and ends as "Other". Stepping on by one character lets the slash that closes
    // one mark open the next.
    for (size_t at = path.find(mark); at != std::string::npos; at = path.find(mark, at + 1)) {
        const size_t nameStart = at + mark.size();
        const size_t slash = path.find('/', nameStart);
        if (slash == std::string::npos || slash == nameStart) continue;
        if (slash + 1 < path.size() && path[slash + 1] != '/') return path.substr(nameStart, slash - nameStart);
    }
    return "Other";
}

std::vector<BotFile> matching(const std::vector<BotFile>& files, FileFilter filter) {
    std::vector<BotFile> out;
    for (const auto& f : files)
        if (includes(filter, f.kind())) out.push_back(f);
    return out;
}

// A place is either a computer or a filter. Computers are compared by computerName, so the place
// called "Other computer" gathers the files that name no machine.
std::vector<BotFile> inPlace(const std::vector<BotFile>& files, const FilePlace& place) {
    if (!place.isComputer()) return matching(files, place.filter());
    std::vector<BotFile> out;
    for (const auto& f : files)
        if (f.computerName() == place.name()) out.push_back(f);
    return out;
}

std::vector<std::string> computerNames(const std::vector<BotFile>& files) {
    // Has to stay word for word what computerName answers for a file without a machine; otherwise
    // that entry would be sorted among the real names instead of held back for the end.
    static constexpr std::string_view other = "Other computer";
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    bool hasOther = false;
    for (const auto& f : files) {
        std::string name = f.computerName();
        if (name == other) {
            hasOther = true;
            continue;
        }
        // The set takes its own copy first, so the name can then be moved into the list.
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    const platform::LocalizedOrder order(platform::LocalizedOrder::Kind::standard);
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return order(a, b); });
    if (hasOther) names.emplace_back(other);
    return names;
}

std::vector<BotFile> shown(const std::vector<BotFile>& files, const FilePlace& place, std::string_view search) {
    std::vector<BotFile> out = inPlace(files, place);
    const auto words = searchWords(search);
    if (words.empty()) return out;
    // Makes the same choice as BotFile::matches, so a change to one belongs in the other. The
    // finders are built once for each word and used for every file, where matches builds them anew
    // on each call.
    std::vector<std::unique_ptr<platform::CaseInsensitiveFinder>> finders;
    for (const auto& word : words) finders.push_back(std::make_unique<platform::CaseInsensitiveFinder>(word, nullptr, true));
    std::erase_if(out, [&](const BotFile& f) {
        const std::string text = searchText(f);
        return !std::all_of(finders.begin(), finders.end(), [&](const auto& finder) { return finder->foundIn(text); });
    });
    return out;
}

std::vector<FileGroupRows> grouped(const std::vector<BotFile>& files, FileGroup by, platform::Date now,
                                   const icu::Calendar& calendar) {
    std::vector<BotFile> sorted = files;
    // Sorted before the split, so the rows of a project or category come out latest first as well;
    // files of the same time keep the order they came in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BotFile& a, const BotFile& b) { return a.at > b.at; });
    std::vector<FileGroupRows> out;
    if (by == FileGroup::date) {
        for (auto& g : DayGroup<BotFile>::grouping(sorted, [](const BotFile& f) { return f.at; }, now, calendar))
            out.push_back(FileGroupRows{std::move(g.title), std::move(g.rows)});
        return out;
    }
    std::map<std::string, std::vector<BotFile>> byKey;
    for (auto& f : sorted) {
        // The key is worked out before the file is moved into its group, because the move leaves
        // the file's fields unspecified.
        std::string key = by == FileGroup::category ? f.category() : (f.project ? projectName(*f.project) : "No project");
        byKey[std::move(key)].push_back(std::move(f));
    }
    std::vector<std::string> keys;
    // The map hands the keys over in byte order, which the stable sort keeps for names the
    // localized order treats as equal.
    for (const auto& [key, _] : byKey) keys.push_back(key);
    const platform::LocalizedOrder order(platform::LocalizedOrder::Kind::standard);
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        const bool aLast = a == "Other" || a == "No project", bLast = b == "Other" || b == "No project";
        // When just one of the two is a catch-all it goes last, so "Zebra" comes before "Other".
        // The test goes by the words alone, so a project shown as "Other" goes last too.
        if (aLast != bLast) return bLast;
        return order(a, b);
    });
    // Each key occurs once, so the rows of a group can be moved out of the map.
    for (auto& key : keys) out.push_back(FileGroupRows{key, std::move(byKey[key])});
    return out;
}

}  // namespace velto::kit
