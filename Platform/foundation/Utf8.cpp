/*
 * Reads, repairs, trims, splits and counts UTF-8 text by code point or by user-visible character.
 * The trimming functions, and the splits that drop empty pieces, differ only in the predicate they
 * hand to shared templates. Their results are views into the caller's text, which must outlive
 * them. The grapheme functions walk pure ASCII byte by byte and give other text to a copy of a
 * per-thread ICU iterator. Positions count bytes, not characters.
 */
#include "Platform/foundation/Utf8.h"

#include <algorithm>
#include <memory>

#include <simdjson.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "Platform/foundation/ByteSet.h"

namespace velto::platform {

bool isValidUtf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

CodePoint readCodePoint(std::string_view text, std::size_t at) {
    // At or past the end there is no point to read, and next is the text's size, so a loop that
    // follows next comes to rest at the end.
    if (at >= text.size()) return CodePoint{std::nullopt, text.size()};
    // ICU's reader counts in 32 bits: a text longer than that is read in a window that holds the longest
    // sequence.
    const std::string_view window = text.substr(at, 4);
    const auto* s = reinterpret_cast<const uint8_t*>(window.data());
    int32_t next = 0;
    UChar32 c;
    U8_NEXT(s, next, static_cast<int32_t>(window.size()), c);
    const std::size_t end = at + static_cast<std::size_t>(next);
    // U8_NEXT reports an ill-formed sequence as a negative c but still moves next by at least one
    // byte, so a caller that goes on from end makes progress.
    if (c < 0) return CodePoint{std::nullopt, end};
    return CodePoint{static_cast<char32_t>(c), end};
}

std::string codePointUtf8(char32_t point) {
    // The append below checks nothing, so values that UTF-8 can't encode have to leave here.
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {};
    uint8_t bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(point));
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::string utf8WithReplacement(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Decoding to UTF-16 is what puts U+FFFD in place of the ill-formed parts; encoding back then
    // yields valid UTF-8.
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size()))).toUTF8String(out);
    return out;
}

namespace {

template <class Test>
std::string_view trimStartWith(std::string_view text, Test isTrimmed) {
    const auto length = static_cast<int32_t>(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // A negative c is an ill-formed sequence. start moves only after this test, so the
        // sequence's bytes stay in the result.
        if (c < 0 || !isTrimmed(c)) break;
        start = next;
    }
    return text.substr(static_cast<std::size_t>(start));
}

template <class Test>
std::string_view trimEndWith(std::string_view text, Test isTrimmed) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto end = static_cast<int32_t>(text.size());
    while (end > 0) {
        int32_t before = end;
        UChar32 c;
        // Steps before back to the start of the character that finishes at end, reading no further
        // back than index 0.
        U8_PREV(s, 0, before, c);
        if (c < 0 || !isTrimmed(c)) break;
        end = before;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

template <class Test>
std::string_view trimWith(std::string_view text, Test isTrimmed) {
    // When the first pass trims everything, the second gets an empty view and its loop doesn't
    // run.
    return trimEndWith(trimStartWith(text, isTrimmed), isTrimmed);
}

// `stops` holds the ASCII bytes that cut and every byte from 0x80: the ASCII bytes between are passed
// over by table, and only a byte from 0x80 is read as a character and tested.
template <class Test>
std::vector<std::string_view> splitWith(std::string_view text, std::size_t most, Test isCut, const ByteSet& stops) {
    std::vector<std::string_view> pieces;
    const auto length = static_cast<int32_t>(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t start = 0;
    // at scans ahead while start stays where the current piece began; a turn that finds no cut
    // leaves start alone, so the piece keeps growing.
    for (int32_t at = 0; at < length && pieces.size() < most;) {
        const std::size_t stop = stops.find(text, static_cast<std::size_t>(at));
        if (stop == std::string_view::npos) break;
        at = static_cast<int32_t>(stop);
        const int32_t here = at;
        // An ASCII byte found through stops is a cut by the table's own terms, so isCut isn't
        // asked.
        if (s[at] < 0x80) {
            ++at;
        } else {
            UChar32 c;
            U8_NEXT(s, at, length, c);
            // A character that doesn't cut, or an ill-formed sequence, stays in the piece; at has
            // already moved past it.
            if (c < 0 || !isCut(static_cast<char32_t>(c))) continue;
        }
        // Two cuts in a row leave here equal to start, so no empty piece is stored: in "a", two
        // spaces, "b", the second space has here = start = 2.
        if (here > start) pieces.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(here - start)));
        start = at;
    }
    // The text after the last cut is a piece too, unless most was reached, in which case the rest
    // is left out.
    if (length > start && pieces.size() < most) pieces.push_back(text.substr(static_cast<std::size_t>(start)));
    return pieces;
}

// Building an iterator reads the rules anew each time; a copy of one built once per thread shares them.
std::unique_ptr<icu::BreakIterator> characterBreaks(UText* ut) {
    // A failed build is kept as null as well, so it isn't tried again on that thread and each
    // later call there returns null.
    thread_local const std::unique_ptr<icu::BreakIterator> built = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    if (!built) return nullptr;
    std::unique_ptr<icu::BreakIterator> it(built->clone());
    UErrorCode status = U_ZERO_ERROR;
    if (!it) return nullptr;
    // Reading through a UText opened on UTF-8 makes the iterator's positions byte offsets, which
    // the callers use directly on their string views.
    it->setText(ut, status);
    if (U_FAILURE(status)) return nullptr;
    return it;
}

// In ASCII every byte is a character of its own but a CR before an LF, which joins it.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
std::size_t asciiCharacterEnd(std::string_view text, std::size_t at) {
    // text[at] is read unchecked, so at must lie before the end, as the callers' loops ensure. The
    // size test comes before the look at the next byte because a CR may be the last one.
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

}  // namespace

bool isWhitespace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

// The tab needs its own test because Unicode classes it as a control character, not a space
// separator.
bool isBlank(char32_t c) { return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::vector<std::string_view> splitAtWhitespace(std::string_view text, std::size_t most) {
    // The white space below 0x80: tab to carriage return, and the space.
    static constexpr ByteSet stops = ByteSet("\t\n\v\f\r ").add(0x80, 0xFF);
    return splitWith(text, most, [](char32_t c) { return isWhitespace(c); }, stops);
}

std::vector<std::string_view> splitAtLineBreaks(std::string_view text, std::size_t most) {
    // The ASCII bytes here must match those isLineBreak accepts, because splitWith cuts at them
    // without asking it.
    static constexpr ByteSet stops = ByteSet("\n\v\f\r").add(0x80, 0xFF);
    return splitWith(text, most, [](char32_t c) { return isLineBreak(c); }, stops);
}

std::vector<std::string_view> lines(std::string_view text) {
    static constexpr ByteSet stops = ByteSet("\n\v\f\r").add(0x80, 0xFF);
    std::vector<std::string_view> out;
    const auto length = static_cast<int32_t>(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t start = 0;
    for (int32_t at = 0; at < length;) {
        const std::size_t stop = stops.find(text, static_cast<std::size_t>(at));
        if (stop == std::string_view::npos) break;
        at = static_cast<int32_t>(stop);
        const auto here = static_cast<std::size_t>(at);
        if (s[at] < 0x80) {
            // Stepping over CR LF as a pair keeps it from adding an empty line between the two
            // bytes.
            at += s[at] == '\r' && at + 1 < length && s[at + 1] == '\n' ? 2 : 1;
        } else {
            UChar32 c;
            U8_NEXT(s, at, length, c);
            if (c < 0 || !isLineBreak(static_cast<char32_t>(c))) continue;
        }
        // Stored even when empty, unlike in splitWith: "a\n\nb" gives "a", "" and "b".
        out.push_back(text.substr(start, here - start));
        start = static_cast<std::size_t>(at);
    }
    // The last line is added without a test, so "a\n" gives "a" and "", and the result has at
    // least one entry.
    out.push_back(text.substr(start));
    return out;
}

std::string_view trimWhitespace(std::string_view text) {
    return trimWith(text, [](UChar32 c) { return isWhitespace(static_cast<char32_t>(c)); });
}

std::string_view trimBlanks(std::string_view text) {
    return trimWith(text, [](UChar32 c) { return isBlank(static_cast<char32_t>(c)); });
}

std::string_view trimIf(std::string_view text, const std::function<bool(char32_t)>& trimmed) {
    return trimWith(text, [&trimmed](UChar32 c) { return trimmed(static_cast<char32_t>(c)); });
}

std::string_view trimStartIf(std::string_view text, const std::function<bool(char32_t)>& trimmed) {
    return trimStartWith(text, [&trimmed](UChar32 c) { return trimmed(static_cast<char32_t>(c)); });
}

std::string_view trimEndIf(std::string_view text, const std::function<bool(char32_t)>& trimmed) {
    return trimEndWith(text, [&trimmed](UChar32 c) { return trimmed(static_cast<char32_t>(c)); });
}

std::string_view trimCharacters(std::string_view text, std::u32string_view set) {
    return trimWith(text, [set](UChar32 c) { return set.find(static_cast<char32_t>(c)) != std::u32string_view::npos; });
}

std::size_t graphemeCount(std::string_view text) {
    if (isAscii(text)) {
        std::size_t count = 0;
        for (std::size_t at = 0; at < text.size(); at = asciiCharacterEnd(text, at)) ++count;
        return count;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // The byte count stands in when ICU can't open the text, and below when there is no iterator;
    // it is at least the number of characters.
    if (U_FAILURE(status)) return text.size();
    std::size_t count = 0;
    if (auto it = characterBreaks(ut)) {
        // first() stands on the boundary at 0, so each next() short of DONE closes one character.
        it->first();
        while (it->next() != icu::BreakIterator::DONE) ++count;
    } else {
        count = text.size();
    }
    utext_close(ut);
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    if (isAscii(text)) {
        std::size_t end = 0;
        for (std::size_t n = 0; n < count && end < text.size(); ++n) end = asciiCharacterEnd(text, end);
        return text.substr(0, end);
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return text.substr(0, count);
    // The whole text is the answer when count exceeds the characters there are, since next() then
    // gives DONE, and also when no iterator could be made. A count of 0 leaves at on 0 and gives
    // an empty prefix.
    std::size_t end = text.size();
    if (auto it = characterBreaks(ut)) {
        it->first();
        int32_t at = 0;
        for (std::size_t n = 0; n < count && at != icu::BreakIterator::DONE; ++n) at = it->next();
        if (at != icu::BreakIterator::DONE) end = static_cast<std::size_t>(at);
    }
    utext_close(ut);
    return text.substr(0, end);
}

void eachGrapheme(std::string_view text, const std::function<bool(std::size_t start, std::size_t end)>& f) {
    if (isAscii(text)) {
        for (std::size_t at = 0, end = 0; at < text.size(); at = end) {
            end = asciiCharacterEnd(text, at);
            if (!f(at, end)) return;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    if (auto it = characterBreaks(ut)) {
        int32_t start = it->first();
        for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
            // Leaves by break, not return, so that the UText is still closed below.
            if (!f(static_cast<std::size_t>(start), static_cast<std::size_t>(end))) break;
        }
    }
    utext_close(ut);
}

void eachGrapheme(std::string_view text, std::size_t longest,
                  const std::function<bool(std::size_t start, std::size_t end)>& f) {
    // A code point takes up to 4 bytes, so with this floor each piece of valid text has room for
    // at least one.
    longest = std::max<std::size_t>(longest, 4);
    eachGrapheme(text, [&](std::size_t start, std::size_t end) {
        // With longest 4, an "e" and three two-byte accents make 7 bytes: the cut at 4 falls
        // inside the second accent and steps back to 3, giving [0, 3) and then [3, 7).
        while (end - start > longest) {
            // cut lies before end because the rest is longer than longest, so text[cut] can be
            // read. Stopping at start + 1 keeps a run of stray continuation bytes from producing
            // an empty piece and an endless loop.
            std::size_t cut = start + longest;
            while ((static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80 && cut > start + 1) --cut;
            // The false passes through to the outer walk, so a stop in the middle of a character
            // ends everything.
            if (!f(start, cut)) return false;
            start = cut;
        }
        return f(start, end);
    });
}

}  // namespace velto::platform
