#pragma once
// Which install the hub is, as the hub itself can prove it, and the rows of an About view.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct AboutThisVelto {
    struct Hub {
        std::optional<std::string> version;
        std::optional<std::string> build;
        static Hub read(const platform::json::Obj& o);
        bool operator==(const Hub&) const = default;
    };
    struct Install {
        std::optional<std::string> release;
        std::optional<std::string> madeAt;
        std::optional<std::string> updatedAt;  // ISO 8601
        std::optional<std::string> updatedFrom;
        static Install read(const platform::json::Obj& o);
        bool operator==(const Install&) const = default;
    };
    struct Computer {
        std::string machine;
        std::optional<bool> matchesHub;
        static Computer read(const platform::json::Obj& o);
        bool operator==(const Computer&) const = default;
    };
    struct Backup {
        std::string at;  // ISO 8601
        bool ok = false;
        static Backup read(const platform::json::Obj& o);
        bool operator==(const Backup&) const = default;
    };
    struct InstallCheck {
        std::string at;  // ISO 8601
        int64_t problems = 0;
        static InstallCheck read(const platform::json::Obj& o);
        bool operator==(const InstallCheck&) const = default;
    };

    Hub hub;
    Install install;
    std::vector<Computer> computers;
    std::optional<Backup> lastBackup;
    std::optional<InstallCheck> lastInstallCheck;

    // Lenient throughout: only a reply that isn't an object fails.
    static AboutThisVelto read(const platform::json::Obj& o);
    bool operator==(const AboutThisVelto&) const = default;
};

namespace AboutWords {

inline constexpr const char* title = "About Velto";
inline constexpr const char* footer =
    "Which Velto this is, from what the hub itself can prove. Anything it can't says Not checked.";
inline constexpr const char* notChecked = "Not checked";
inline constexpr const char* notUpdated = "Not updated yet";
const std::vector<std::string>& words();

struct Row {
    std::string id;
    std::string title;
    std::string value;
    std::optional<std::string> note;
    bool operator==(const Row&) const = default;
};

// "Mar 5, 2:07 PM", with ", 2025" after the day when the year isn't the year of `now`; nothing for
// an absent, empty or unreadable time. The calendar brings its time zone.
std::optional<std::string> time(const std::optional<std::string>& text, platform::Date now, const icu::Calendar& calendar);

std::vector<Row> rows(const std::optional<AboutThisVelto>& about, platform::Date now, const icu::Calendar& calendar);

}  // namespace AboutWords

}  // namespace velto::kit
