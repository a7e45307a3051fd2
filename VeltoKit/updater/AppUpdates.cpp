/*
 * Turns what a release server and the user's settings supply into values the updater can use or
 * sentences it can show. The functions keep no state between calls, except for the choices table
 * and the cached date formatter, so callers pass in the current time and the last check. An
 * address goes through manifestURL before anything is fetched from it, and the fetched bytes go
 * through parse, whose manifest then feeds file and notesLine. A refusal comes back as an
 * UpdateFailure with a sentence to show and, in some cases, a second text with the detail.
 */
#include "VeltoKit/updater/AppUpdates.h"

#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/AgoPhrase.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/net/Url.h"
#include "VeltoKit/updater/ReleaseVersion.h"

namespace velto::kit::AppUpdates {

using platform::Result;
namespace json = platform::json;

namespace {

// The kind stays as plain text, so a manifest may list kinds unknown to this build; file() simply
// passes over them.
ReleaseFile readFile(const json::Obj& o) {
    return ReleaseFile{o.required<std::string>("name"), o.required<std::string>("kind"),
                       o.required<std::string>("sha256"), o.required<int64_t>("size")};
}

ReleaseManifest readManifest(const json::Obj& o) {
    ReleaseManifest m;
    m.schema = o.required<int64_t>("schema");
    m.version = o.required<std::string>("version");
    m.notes = o.optional<std::string>("notes");
    m.signed_ = o.optional<bool>("signed");
    m.notarized = o.optional<bool>("notarized");
    m.files = o.required<std::vector<ReleaseFile>>("files", [](const json::Val& v) {
        std::vector<ReleaseFile> files;
        v.array().forEach([&](const json::Val& row) { files.push_back(readFile(row.object())); });
        return files;
    });
    return m;
}

bool isLineBreak(char32_t c) {
    return c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

// The 0 entry works because isDue treats anything under one hour as never due.
const std::vector<std::pair<int, std::string>>& everyHoursChoices() {
    static const std::vector<std::pair<int, std::string>> choices{
        {6, "Every 6 hours"}, {12, "Every 12 hours"}, {24, "Once a day"}, {168, "Once a week"},
        {0, "Only when I press Check now"}};
    return choices;
}

// The size limit comes first, so an oversized reply is never decoded. The schema is looked at only
// after decoding, so a manifest of another schema gets its own sentence only if it still has every
// field required here. File names pass through as listed; isPlainFileName is the separate test for
// them.
Result<ReleaseManifest, UpdateFailure> parse(std::string_view bytes) {
    if (bytes.size() > largestManifest) return UpdateFailure{"The release's manifest is too large to be one.", std::nullopt};
    auto read = json::decodeWith<ReleaseManifest>(bytes, [](const json::Obj& o) { return readManifest(o); });
    if (!read)
        return UpdateFailure{"That address doesn't hold a Velto release (its manifest won't read).", read.error().message()};
    if (read->schema != 1)
        return UpdateFailure{"That release was made by a newer Velto than this one. Update from the disk image.", std::nullopt};
    if (!ReleaseVersion::isVersion(read->version))
        return UpdateFailure{"This update's version number doesn't look right, so it wasn't offered.",
                             "The release's version isn't like 2026.11.9.0."};
    return std::move(read).value();
}

// Two passes, so that a file of the asked kind wins even when the disk image is listed before it.
// Among several of one kind the first listed is taken.
std::optional<ReleaseFile> file(ReleaseFileKind kind, const ReleaseManifest& manifest) {
    for (const auto& f : manifest.files)
        if (f.kind == rawValue(kind)) return f;
    for (const auto& f : manifest.files)
        if (f.kind == rawValue(ReleaseFileKind::diskImage)) return f;
    return std::nullopt;
}

// With no slash allowed and a letter or digit required in front, a name can't be a path, "..", a
// hidden file or something a command would read as an option.
bool isPlainFileName(std::string_view name) {
    // Every allowed character is one ASCII byte, so bytes count characters here.
    if (name.empty() || name.size() > 121) return false;
    if (!platform::isAsciiLetterOrDigit(name.front())) return false;
    for (char c : name)
        if (!platform::isAsciiLetterOrDigit(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

std::string notesLine(const std::optional<std::string>& notes) {
    if (!notes) return "";
    auto text = icu::UnicodeString::fromUTF8(*notes);
    icu::UnicodeString line;
    int32_t i = 0;
    const int32_t n = text.length();
    // Steps by whole code points, since a character may take two UTF-16 units. In "\r\nFixes" both
    // breaks are passed over as empty lines and "Fixes" is taken.
    while (i < n) {
        int32_t start = i;
        while (i < n && !isLineBreak(text.char32At(i))) i = text.moveIndex32(i, 1);
        if (i > start) {
            line = text.tempSubString(start, i - start);
            break;
        }
        i = text.moveIndex32(i, 1);
    }
    int32_t a = 0, b = line.length();
    while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
    while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
    line = line.tempSubString(a, b - a);

    // Counts characters as a reader sees them, so an emoji made of several code points is never
    // split. If ICU can't supply the iterator, the line is returned at full length.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        graphemes->setText(line);
        int32_t count = 0, cut = -1;
        for (int32_t p = graphemes->next(); p != icu::BreakIterator::DONE; p = graphemes->next()) {
            ++count;
            // Leaves room for the ellipsis: 200 characters stay whole, while 201 become the first
            // 199 plus the ellipsis.
            if (count == 199) cut = p;
        }
        if (count > 200) line = line.tempSubString(0, cut) + icu::UnicodeString(u"\u2026");
    }
    std::string out;
    line.toUTF8String(out);
    return out;
}

Result<std::string, UpdateFailure> manifestURL(std::string_view text) {
    std::string address(platform::trimWhitespace(text));
    if (address.empty()) return UpdateFailure{"No update address is set.", std::nullopt};
    auto url = platform::Url::parse(address);
    // curl would take "https:///x" for host x; the text itself names no host.
    const auto authority = address.find("://");
    const bool noHost = authority != std::string::npos &&
                        (authority + 3 >= address.size() || address[authority + 3] == '/');
    if (!url || noHost || url->scheme().empty() || url->host().empty() || url->host() == "[]")
        return UpdateFailure{"That isn't a web address. It should look like https://updates.example.com/releases/manifest.json.",
                             std::nullopt};
    // Decoded and lowercased so that another spelling of localhost, such as "LOCALHOST", still
    // matches below. The result is used only for this comparison; the caller gets back its own
    // trimmed text.
    std::string host = platform::asciiLowercased(platform::percentDecodeLenient(url->host()));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const bool thisComputer = host == "localhost" || host == "127.0.0.1" || host == "::1";
    if (url->scheme() == "https" || (url->scheme() == "http" && thisComputer)) return address;
    return UpdateFailure{"Updates need an https address. Plain http is only for this computer's own test server.",
                         std::nullopt};
}

bool isDue(std::string_view urlText, int64_t everyHours, std::optional<platform::Date> lastCheck, platform::Date now,
           bool launching) {
    if (platform::trimWhitespace(urlText).empty() || everyHours < 1) return false;
    if (!lastCheck) return true;
    const double since = (now - *lastCheck).count();
    // A last check in the future means the clock was set back; without this, checks would stop
    // until the clock caught up.
    if (since < 0) return true;
    // At launch the chosen interval doesn't count: even on a weekly schedule, a check is due once
    // the last one is 300 seconds old.
    if (launching) return since >= launchGraceSeconds;
    // The minute of slack lets a wake that comes slightly early still count: for 6 hours, 21540
    // seconds are enough instead of 21600.
    return since >= double(everyHours) * 3600 - 60;
}

std::string lastCheckedWords(std::optional<platform::Date> lastCheck, platform::Date now) {
    if (!lastCheck) return "Not checked yet";
    using platform::AgoUnit;
    const platform::Ago ago =
        platform::countAgo((now - *lastCheck).count(), {platform::AgoRounding::down, AgoUnit::minute, AgoUnit::year, 24});
    // Ages are rounded down to whole minutes, so 59 seconds still reads as just now.
    if (ago.count == 0) return "Checked just now";

    static platform::Mutex lock;
    static std::unique_ptr<icu::RelativeDateTimeFormatter> formatter GUARDED_BY(lock);
    platform::MutexLock guard(lock);
    UErrorCode status = U_ZERO_ERROR;
    // Built once and then kept, so a later change of the default locale doesn't reach it. A failed
    // build is reset, which lets the next call try again.
    if (!formatter) {
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(platform::agoLocale(icu::Locale::getDefault()), nullptr,
                                                                      UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) formatter.reset();
    }
    if (!formatter) return "Checked";
    const auto phrase = platform::agoPhrase(*formatter, ago);
    return phrase ? "Checked " + *phrase : "Checked";
}

}  // namespace velto::kit::AppUpdates
