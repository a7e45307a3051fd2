#pragma once
// The files the hub's bots wrote, as the hub lists them, with the words a file list shows: kind, folder,
// computer, a file-browser date, search, the places a list narrows to and the ways it groups.
// The paths come from elsewhere and are only worded here: nothing opens, joins or resolves one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

namespace velto::kit {

enum class FileKind { image, document, code, other };

// The kind by the file name's ending, or a known whole name ("Makefile"); a dot-file without an ending is
// code.
FileKind fileKind(std::string_view path);
// "Image", "Document", "Code", "File".
std::string_view title(FileKind kind);

enum class FileFilter { all, images, documents, code };

// all, images, documents, code.
const std::vector<FileFilter>& allFileFilters();
// "All", "Images", "Documents", "Code".
std::string_view title(FileFilter filter);
// A file of kind other passes only `all`.
bool includes(FileFilter filter, FileKind kind);

// Where a file list is narrowed to: a kind of file, or one computer.
class FilePlace {
public:
    static FilePlace kind(FileFilter filter) { return FilePlace(filter, {}, false); }
    static FilePlace computer(std::string name) { return FilePlace(FileFilter::all, std::move(name), true); }

    bool isComputer() const { return isComputer_; }
    FileFilter filter() const { return filter_; }     // for a kind
    const std::string& name() const { return name_; }  // for a computer
    // "Recents" for all kinds, the filter's title for one kind, the computer's name.
    std::string title() const;

    bool operator==(const FilePlace& o) const {
        return isComputer_ == o.isComputer_ && (isComputer_ ? name_ == o.name_ : filter_ == o.filter_);
    }

private:
    FilePlace(FileFilter f, std::string n, bool c) : filter_(f), name_(std::move(n)), isComputer_(c) {}
    FileFilter filter_;
    std::string name_;
    bool isComputer_;
};

enum class FileGroup { category, project, date };

// category, project, date.
const std::vector<FileGroup>& allFileGroups();
// "Category", "Project", "Date".
std::string_view title(FileGroup group);

struct BotFile {
    std::string path;
    std::string chatID;
    std::string chatTitle;
    std::optional<std::string> project;
    BotID bot = BotID::claude();
    std::optional<std::string> machine;
    platform::Date at;

    // "at" must read as a time: "A file has to say when.".
    static BotFile read(const platform::json::Obj& o);

    const std::string& id() const { return path; }
    FileKind kind() const { return fileKind(path); }
    // The last component; trailing slashes don't count.
    std::string name() const;
    // The folder holding the file, home shown as "~", and only its last three folders after "…/" when
    // deeper: "…/Projects/site/src", "~/notes", "/tmp"; "/" when there is none.
    std::string folder(std::string_view home) const;
    // "PDF document", "TS code", "Markdown document", "ZIP file"; the kind's title without an ending.
    std::string kindWords() const;
    // The machine, else "Other computer".
    std::string computerName() const;
    // "Today at 3:04 PM", "Yesterday at …", "Dec 12, 2026 at 3:04 PM" in the locale, the calendar and
    // its time zone.
    std::string finderDate(platform::Date now, const icu::Calendar& calendar, const icu::Locale& locale) const;
    // Every blank-separated word of the search is in the path, chat title, project or computer name,
    // ignoring case and diacritics; a search of blanks matches.
    bool matches(std::string_view search) const;
    // The folder after a "Projects" folder when the file lies deeper in it, else "Other".
    std::string category() const;

    bool operator==(const BotFile&) const = default;
};

// The files of the filter's kinds, in order.
std::vector<BotFile> matching(const std::vector<BotFile>& files, FileFilter filter);
// By kind, or the files of one computer ("Other computer": those without one).
std::vector<BotFile> inPlace(const std::vector<BotFile>& files, const FilePlace& place);
// The computers of the files in the file browser's order, "Other computer" last when any file has it.
std::vector<std::string> computerNames(const std::vector<BotFile>& files);
// The files of the place that match the search.
std::vector<BotFile> shown(const std::vector<BotFile>& files, const FilePlace& place, std::string_view search);

struct FileGroupRows {
    std::string title;
    std::vector<BotFile> files;
    bool operator==(const FileGroupRows&) const = default;
};

// Newest first, then by day ("Today", "Yesterday", short days), by category or by project name, with
// "Other" and "No project" after every other key.
std::vector<FileGroupRows> grouped(const std::vector<BotFile>& files, FileGroup by, platform::Date now,
                                   const icu::Calendar& calendar);

}  // namespace velto::kit
