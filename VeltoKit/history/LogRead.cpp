/*
 * Turns the hub's log reply into typed records and prepares an app's own report for sending.
 * Reading is nested: LogRead reads its lines and facts, and a line reads its level. A missing
 * required key fails the record that holds it, while lenient keys fall back to defaults.
 * firstCharacters does the cutting, for the report text here and for the times in the help report.
 */
#include "VeltoKit/history/LogRead.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Val;

LogLevel LogLevel::read(const Val& v) {
    std::string_view word = v.stringView();
    // Names are compared exactly, so "Error" matches nothing and fails; LogLine reads its level
    // leniently and so turns that failure into a note.
    for (auto level : {error, warning, note})
        if (LogLevel(level).rawValue() == word) return level;
    v.fail(platform::json::DecodeError::Kind::corrupted, "Not a log level: " + std::string(word));
}

std::string_view LogLevel::rawValue() const {
    switch (value_) {
        case error: return "error";
        case warning: return "warning";
        case note: return "note";
    }
    return "note";
}

std::string_view LogLevel::word() const {
    switch (value_) {
        case error: return "Error";
        case warning: return "Warning";
        case note: return "Note";
    }
    return "Note";
}

LogLine LogLine::read(const Obj& o) {
    return LogLine{o.required<std::string>("at"), o.lenient<LogLevel>("level", LogLevel::note),
                   o.lenient<std::string>("from", ""), o.lenient<std::string>("text", "")};
}

std::optional<platform::Date> LogLine::date() const { return platform::json::parseHubTime(at); }

LogRead::Facts LogRead::Facts::read(const Obj& o) {
    return Facts{o.required<std::string>("version"), o.optional<std::string>("build"), o.required<std::string>("platform"),
                 o.optional<std::string>("hubMachine")};
}

LogRead LogRead::read(const Obj& o) {
    return LogRead{o.required<std::string>("folder"), o.lenientList<LogLine>("lines"), o.lenient<Facts>("facts", Facts{})};
}

std::int64_t LogRead::errorCount() const {
    return std::count_if(lines.begin(), lines.end(), [](const LogLine& l) { return l.level == LogLevel::error; });
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> chars(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::string(text);
    chars->setText(s);
    // Boundaries are offsets in UTF-16 units: for "e" with a combining accent, then "x", and a
    // count of 1, first() gives 0 and next() gives 2, so letter and accent stay together.
    int32_t end = chars->first();
    for (std::size_t n = 0; n < count; ++n) {
        int32_t next = chars->next();
        // Running out of boundaries means the text has fewer than count characters, so it is
        // returned as given, without the round trip through UTF-16.
        if (next == icu::BreakIterator::DONE) return std::string(text);
        end = next;
    }
    std::string out;
    s.tempSubString(0, end).toUTF8String(out);
    return out;
}

// The text is redacted while still whole, since a cut made first could leave part of a secret that
// redact no longer recognises.
LogReportInput::LogReportInput(std::string from, LogLevel level, std::string_view text, std::string clientId)
    : from(std::move(from)),
      level(level == LogLevel::warning ? "warning" : "error"),
      // Redacted first, so no secret reaches the hub's log and comes back in a help report.
      text(firstCharacters(ProblemText::redact(text), longestText)),
      clientId(std::move(clientId)) {}

platform::json::Ordered LogReportInput::json() const {
    return platform::json::Ordered{{"from", from}, {"level", level}, {"text", text}, {"clientId", clientId}};
}

}  // namespace velto::kit
