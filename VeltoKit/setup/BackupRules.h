#pragma once
// The words of a backup screen: sizes, counts, times, export titles, the folder's lines, and the rules
// of an import: why a file was refused, what it holds beside this hub, the receipt and what is left.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/utypes.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/setup/BackupView.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit::setup {

// A line of the backup screen: good news or a neutral step, or a problem.
struct BackupLine {
    std::string text;
    bool good = true;
    bool operator==(const BackupLine&) const = default;
};

struct BackupRules {
    // Decimal units, as file browsers show sizes: "Zero KB", "1 byte", "999 bytes", "12 KB", "1.5 MB",
    // "2.35 GB"; a size that rounds up to 1000 of a unit is written in the next one.
    static std::string size(int64_t bytes);
    // The current locale's grouping.
    static std::string count(int64_t number);
    static std::optional<platform::Date> date(std::string_view text);
    // "Today, 9:05 AM", "Yesterday, 9:05 AM" or "Mar 8, 9:05 AM" in the calendar's locale and time zone;
    // an unreadable time as it stands.
    static std::string when(std::string_view text, platform::Date now, const icu::Calendar& calendar);
    // "today at 9:05 AM", "yesterday at 9:05 AM", "Mar 8 at 9:05 AM".
    static std::string at(std::string_view text, platform::Date now, const icu::Calendar& calendar);
    static std::string title(const BackupFile& file, platform::Date now, const icu::Calendar& calendar);
    static std::string savedLine(const BackupView& view, platform::Date now, const icu::Calendar& calendar);
    static std::optional<BackupLine> lastLine(const BackupView& view, platform::Date now, const icu::Calendar& calendar);
    static std::string fileName(std::string_view path);

    struct Refusal {
        enum Value { damaged, newerFormat, newerDatabase, notAnExport, busy, other };
        Value value = other;
        constexpr Refusal(Value v = other) : value(v) {}

        std::string_view title() const;
        std::string_view kind() const;
        std::string_view hint() const;
        bool needsUpdate() const { return value == newerFormat || value == newerDatabase; }
        bool operator==(const Refusal&) const = default;
    };

    struct Table {
        std::string_view table, one, many, title;
    };
    static const std::array<Table, 5> tables;

    struct Row {
        std::string title;  // identity
        std::string inFile;
        std::string hereNow;
        std::string after;
        bool operator==(const Row&) const = default;
    };
    struct Tile {
        std::string number;
        std::string label;  // identity
        bool operator==(const Tile&) const = default;
    };

    static Refusal refusal(std::string_view failure);
    static std::vector<Row> previewRows(const BackupImported& imported);
    static std::string replaceLine(const BackupImported& imported);
    static std::vector<Tile> receiptTiles(const BackupImported& imported);
    static std::vector<std::string> stillToDo(const BackupImported& imported);
};

struct BackupStatus {
    struct Notice {
        std::string text;
        bool good = true;

        static Notice saved(std::string_view archive, int64_t size);
        static Notice failed(std::string text) { return Notice{std::move(text), false}; }
        bool operator==(const Notice&) const = default;
    };

    static constexpr std::string_view noFolder = "Pick a backup folder first.";
    static constexpr std::string_view reading = "Reading\u2026";
    static constexpr std::string_view savingIntoFolder = "Saving an export into the backup folder\u2026";

    static std::optional<BackupLine> line(const std::optional<BackupView>& view, bool working,
                                          const std::optional<Notice>& notice, platform::Date now,
                                          const icu::Calendar& calendar);
    static bool canBackUp(const std::optional<BackupView>& view, bool working);
    static std::string savedLine(const std::optional<BackupView>& view, const std::optional<std::string>& problem,
                                 platform::Date now, const icu::Calendar& calendar);
};

}  // namespace velto::kit::setup
