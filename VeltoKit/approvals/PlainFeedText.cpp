/*
 * Builds the wording of a feed entry by cutting and rejoining its own strings, as the entry's kind
 * demands. For failures, the title and the explanation both take the name from `why` and both ask
 * limitNote whether a plan's limit was reached, so they tell the same story. The explanation
 * quotes a detail only if shortDetail accepts it, while technicalDetail is looser and may return
 * long text of many lines.
 */
#include "VeltoKit/approvals/PlainFeedText.h"

#include <array>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {

namespace {

// Tried in this order, not by position in the text, so the first listed marker that occurs decides
// the cut. "Ada's reply in Design" gives "Ada".
constexpr std::array<std::string_view, 5> subjectMarkers{"'s reply in", " couldn't finish", " isn't working",
                                                         " is asking to", " wants to"};
// Compared with the whole lowercased detail, so these must be lower case: "Error" counts as empty,
// "error 42" does not.
constexpr std::array<std::string_view, 6> emptyDetailWords{"internal error", "check failed", "not answering",
                                                           "error",          "failed",       "unknown error"};
constexpr std::array<std::string_view, 4> sentenceEnds{".", "!", "?", "…"};
// Must stay lower-case ASCII, since findIgnoringCase folds the text but not the phrase.
constexpr std::string_view limitPhrase = "reached its limit.";

bool isEmptyDetailWord(std::string_view trimmed) {
    std::string lower = platform::lowercased(trimmed);
    for (auto word : emptyDetailWords)
        if (lower == word) return true;
    return false;
}

// The byte range of the first occurrence of an ASCII phrase, ignoring case: each character of the text
// is compared by its case folding, so "REACHED" and a Kelvin sign for "k" both count.
std::optional<std::pair<std::size_t, std::size_t>> findIgnoringCase(std::string_view text, std::string_view phrase) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t start = 0; start < length;) {
        int32_t at = start;
        std::size_t matched = 0;
        while (matched < phrase.size() && at < length) {
            UChar32 c = 0;
            U8_NEXT(bytes, at, length, c);
            // U8_NEXT gives a negative value for malformed bytes, which ends this attempt instead
            // of matching.
            if (c < 0 || u_foldCase(c, U_FOLD_CASE_DEFAULT) != static_cast<UChar32>(phrase[matched])) break;
            ++matched;
        }
        // The end is taken from the text, not from the phrase's size, because a character that
        // folds to ASCII can take more bytes: with "itſ" for "its", the 18-byte limit phrase
        // covers 19.
        if (matched == phrase.size()) return std::pair{static_cast<std::size_t>(start), static_cast<std::size_t>(at)};
        // Steps over a whole code point, so a match never begins in the middle of one.
        U8_FWD_1(bytes, start, length);
    }
    return std::nullopt;
}

bool mentionsChatHelper(std::string_view subject) {
    return platform::lowercased(subject).find("chat helper") != std::string::npos;
}

}  // namespace

std::string subject(const FeedEntry& entry) {
    for (auto marker : subjectMarkers)
        if (auto at = entry.why.find(marker); at != std::string::npos) return entry.why.substr(0, at);
    return entry.why;
}

std::optional<std::string> limitNote(const FeedEntry& entry) {
    if (entry.kind != FeedKind::failed || !entry.detail) return std::nullopt;
    auto found = findIgnoringCase(*entry.detail, limitPhrase);
    if (!found) return std::nullopt;
    std::string_view rest = platform::trimWhitespace(std::string_view(*entry.detail).substr(found->second));
    // "Plan reached its limit. Resets at noon." gives "Resets at noon."; this stands in when
    // nothing follows the phrase, so a returned note is never empty.
    if (rest.empty()) return "Try again later.";
    return std::string(rest);
}

bool detailSaysNothing(const FeedEntry& entry) {
    if (!entry.detail) return true;
    std::string_view trimmed = platform::trimWhitespace(*entry.detail);
    return trimmed.empty() || isEmptyDetailWord(trimmed);
}

std::optional<std::string> shortDetail(const FeedEntry& entry) {
    if (!entry.detail) return std::nullopt;
    std::string_view trimmed = platform::trimWhitespace(*entry.detail);
    // Trimming comes first, so a line break at the end does not disqualify the detail, but one
    // inside does. Ninety characters pass and 91 do not.
    if (trimmed.empty() || isEmptyDetailWord(trimmed) || trimmed.find('\n') != std::string_view::npos ||
        platform::graphemeCount(trimmed) > 90)
        return std::nullopt;
    return std::string(trimmed);
}

std::string endSentence(std::string_view text) {
    if (text.empty()) return std::string();
    // Takes the whole last character, because "…" is three bytes in UTF-8 and a test of the last
    // byte would miss it.
    std::string_view last = text.substr(worklog::lastGraphemesStart(text, 1));
    for (auto end : sentenceEnds)
        if (last == end) return std::string(text);
    std::string out(text);
    out += '.';
    return out;
}

std::string plainTitle(const FeedEntry& entry) {
    switch (entry.kind) {
    case FeedKind::question:
    case FeedKind::approval: {
        if (entry.text) return *entry.text;
        if (entry.hubPlain) return entry.plain;
        // These markers end in a space, so what follows starts at the verb: "Ada wants to open
        // Mail" becomes "Let Ada open Mail?". Without either marker, `why` is used unchanged.
        for (std::string_view marker : {std::string_view(" is asking to "), std::string_view(" wants to ")}) {
            auto at = entry.why.find(marker);
            if (at == std::string::npos) continue;
            return "Let " + entry.why.substr(0, at) + " " + entry.why.substr(at + marker.size()) + "?";
        }
        return entry.why;
    }
    case FeedKind::failed:
        if (limitNote(entry)) return subject(entry) + " reached its limit";
        if (entry.taskId) return subject(entry) + " stopped before finishing a task";
        return subject(entry) + " stopped before it could reply";
    case FeedKind::problem: {
        std::string who = subject(entry);
        if (mentionsChatHelper(who)) return "Your bots' connection on this computer isn't answering";
        return who + " isn't answering";
    }
    case FeedKind::review:
    case FeedKind::blocked:
    case FeedKind::other:
        break;
    }
    return entry.plain;
}

std::optional<std::string> plainExplanation(const FeedEntry& entry) {
    std::string out;
    std::string_view said;
    if (entry.kind == FeedKind::failed) {
        std::string who = subject(entry);
        // The note already carries what the detail had to say, so this returns before the detail
        // could be quoted again.
        if (auto note = limitNote(entry)) return who + " has used up its plan for now, so that message has no answer. " + *note;
        out = who + (entry.taskId ? " stopped with an error before it finished this task, so nothing was delivered."
                                  : " stopped with an error before it could reply, so that message has no answer.");
        said = " It reported: ";
    } else if (entry.kind == FeedKind::problem) {
        out = mentionsChatHelper(subject(entry))
                  ? "This is the part that lets your bots answer on a computer. Until it answers, chats sent there "
                    "get no reply."
                  : "Velto got no answer when it checked, so anything that relies on it may not work.";
        said = " It said: ";
    } else {
        return std::nullopt;
    }
    // A detail of "timeout" adds " It reported: timeout." to a failure, whereas "Error" adds
    // nothing.
    if (auto detail = shortDetail(entry)) {
        out += said;
        out += endSentence(*detail);
    }
    return out;
}

std::optional<std::string> technicalDetail(const FeedEntry& entry) {
    std::string_view details = platform::trimWhitespace(entry.details);
    std::string_view detail = entry.detail ? platform::trimWhitespace(*entry.detail) : std::string_view();
    switch (entry.kind) {
    case FeedKind::question:
    case FeedKind::review:
    case FeedKind::blocked:
        break;
    case FeedKind::approval: {
        if (details.empty() && detail.empty()) return std::nullopt;
        if (details.empty()) return std::string(detail);
        if (detail.empty()) return std::string(details);
        return std::string(details) + "\n" + std::string(detail);
    }
    case FeedKind::failed:
    case FeedKind::problem:
    case FeedKind::other:
        // The detail is only a fallback for blank `details`. detailSaysNothing is true when there
        // is no detail, so the dereference is reached only with one present.
        if (details.empty() && !detailSaysNothing(entry)) return *entry.detail;
        break;
    }
    if (details.empty()) return std::nullopt;
    return std::string(details);
}

}  // namespace velto::kit
