#pragma once
// The hub's problem log (errors of the hub and of the apps' screens, kept 14 days) and the report of
// an app's own error to it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

class LogLevel {
public:
    enum Value { error, warning, note };
    constexpr LogLevel(Value v) : value_(v) {}

    // "error", "warning", "note"; anything else fails the read.
    static LogLevel read(const platform::json::Val& v);
    std::string_view rawValue() const;
    // "Error", "Warning", "Note".
    std::string_view word() const;

    constexpr Value value() const { return value_; }
    bool operator==(const LogLevel&) const = default;

private:
    Value value_;
};

struct LogLine {
    // The time as the hub wrote it.
    std::string at;
    // A missing or unknown level reads as a note.
    LogLevel level = LogLevel::note;
    // The part of the system that logged it.
    std::string from;
    std::string text;

    // A line without "at" can't be read; the others take their defaults.
    static LogLine read(const platform::json::Obj& o);
    // `at` read by the hub time rule.
    std::optional<platform::Date> date() const;
    bool operator==(const LogLine&) const = default;
};

// The reply of "log.read".
struct LogRead {
    struct Facts {
        std::string version = "unknown";
        std::optional<std::string> build;
        std::string platform = "unknown";
        std::optional<std::string> hubMachine;

        static Facts read(const platform::json::Obj& o);
        bool operator==(const Facts&) const = default;
    };

    std::string folder;
    // Lines that can't be read are left out.
    std::vector<LogLine> lines;
    // Facts that are missing or can't be read say "unknown".
    Facts facts;

    static LogRead read(const platform::json::Obj& o);
    std::int64_t errorCount() const;
    bool operator==(const LogRead&) const = default;
};

// The input of "log.report".
struct LogReportInput {
    static constexpr std::size_t longestText = 8000;

    std::string from;
    // "warning" for a warning, "error" for every other level.
    std::string level;
    // Secrets taken out, then cut to its first 8000 characters as a person counts them.
    std::string text;
    // A retry of the same report reuses it.
    std::string clientId;

    LogReportInput(std::string from, LogLevel level, std::string_view text, std::string clientId);
    platform::json::Ordered json() const;
    bool operator==(const LogReportInput&) const = default;
};

// The first `count` characters as a person counts them (a letter with its marks, an emoji sequence).
std::string firstCharacters(std::string_view text, std::size_t count);

}  // namespace velto::kit
