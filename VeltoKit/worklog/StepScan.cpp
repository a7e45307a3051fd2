/*
 * Matches a few fixed patterns by walking the text with an index instead of running a regex.
 * skipForward and skipBack move over characters that satisfy a test, and the public functions
 * combine them with plain byte searches for ASCII marks. The walkers decode UTF-8 without checks,
 * so text must be valid first; asIcuReads sees to that. The results of routeShape and trailingTime
 * are views into the text given, which must outlive them.
 */
#include "VeltoKit/worklog/StepScan.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Utf8.h"

namespace velto::kit::Steps::scan {
namespace {

bool isSpace(UChar32 c) { return u_isUWhiteSpace(c); }
// What "." doesn't match and what "$" may stand before.
bool isLineEnd(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Moves i past one character. Needs i < s.size() and valid UTF-8, as the macro checks neither.
UChar32 next(std::string_view s, std::size_t& i) {
    UChar32 c;
    U8_NEXT_UNSAFE(s.data(), i, c);
    return c;
}
// Moves i back to the start of the character before it; needs i > 0.
UChar32 previous(std::string_view s, std::size_t& i) {
    UChar32 c;
    U8_PREV_UNSAFE(s.data(), i, c);
    return c;
}
// Returns the index of the first character that fails the test, or the size when none does. The
// step is tried on a copy, so i stays in front of the failing character.
template <class Keep>
std::size_t skipForward(std::string_view s, std::size_t i, Keep keep) {
    while (i < s.size()) {
        std::size_t j = i;
        if (!keep(next(s, j))) break;
        i = j;
    }
    return i;
}
template <class Keep>
std::size_t skipBack(std::string_view s, std::size_t i, Keep keep) {
    while (i > 0) {
        std::size_t j = i;
        if (!keep(previous(s, j))) break;
        i = j;
    }
    return i;
}

}  // namespace

// Valid text is returned as it is and keep is left alone; otherwise the result points into keep,
// so keep must live as long as the view.
std::string_view asIcuReads(std::string_view text, std::string& keep) {
    if (platform::isValidUtf8(text)) return text;
    keep.clear();
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))).toUTF8String(keep);
    return keep;
}

std::optional<Shape> routeShape(std::string_view s) {
    const std::size_t lead = skipForward(s, 0, isSpace);
    // The first of these four marks must be the colon: a bracket or bar before it means the line
    // has no route.
    const std::size_t colon = s.find_first_of(":()|", lead);
    if (colon == std::string_view::npos || s[colon] != ':') return std::nullopt;
    std::size_t start = lead;
    if (colon == lead) {  // the route takes back the last white space, if there is one
        if (lead == 0) return std::nullopt;
        previous(s, start);
    }
    std::size_t count = 0;
    // Counts characters, not bytes, and stops at 61, so a very long route costs little.
    for (std::size_t i = start; i < colon && count <= 60; ++count) next(s, i);
    if (count > 60) return std::nullopt;
    const std::string_view rest = s.substr(colon + 1);
    const std::size_t from = skipForward(rest, 0, isSpace);
    const std::size_t to = skipBack(rest, rest.size(), isSpace);
    if (from < to) {
        const std::string_view core = rest.substr(from, to - from);
        // "." can't cross a line end, so one inside the trimmed rest means no match.
        if (skipForward(core, 0, [](UChar32 c) { return !isLineEnd(c); }) != core.size()) return std::nullopt;
        return Shape{s.substr(start, colon - start), core};
    }
    // White space only: the rest is its last character that "." takes.
    std::size_t end = skipBack(rest, rest.size(), isLineEnd);
    if (end == 0) return std::nullopt;
    std::size_t begin = end;
    previous(rest, begin);
    return Shape{s.substr(start, colon - start), rest.substr(begin, end - begin)};
}

// Reads from the end backwards: white space, bracket, unit, number, comma. For "blocked (403,
// 80ms)" the number is "80", the unit is ms, bracket is true and start is at the comma.
std::optional<Time> trailingTime(std::string_view s) {
    std::size_t at = skipBack(s, s.size(), isSpace);
    Time t{};
    if (at > 0 && s[at - 1] == ')') t.bracket = true, --at;
    if (at == 0 || s[at - 1] != 's') return std::nullopt;
    t.seconds = !(at >= 2 && s[at - 2] == 'm');
    at -= t.seconds ? 1 : 2;
    const std::size_t numberEnd = skipBack(s, at, isSpace);
    std::size_t numberStart = skipBack(s, numberEnd, u_isdigit);
    if (numberStart == numberEnd) return std::nullopt;
    // A point belongs to the number only when digits stand before it: "1.2s" gives "1.2", but
    // "x.5s" gives "5".
    if (numberStart >= 2 && s[numberStart - 1] == '.') {
        const std::size_t whole = skipBack(s, numberStart - 1, u_isdigit);
        if (whole < numberStart - 1) numberStart = whole;
    }
    t.number = s.substr(numberStart, numberEnd - numberStart);
    t.start = skipBack(s, numberStart, isSpace);
    if (t.start > 0 && s[t.start - 1] == ',') --t.start;
    return t;
}

// Tries the closing brackets from left to right and cuts at the first that ends the text or is
// followed by a comma part: "403), tried twice" becomes "403". A bracket followed by other words,
// as in "(a) b", is passed over.
std::string withoutClosing(std::string_view s) {
    // "$" also stands before one line end that closes the text; ".*" stops at any other.
    std::size_t last = s.size();
    // "\r\n" counts as one line end, so both characters go together.
    if (s.ends_with("\r\n")) last -= 2;
    else if (std::size_t i = s.size(); i > 0 && isLineEnd(previous(s, i))) last = i;
    const std::size_t lineEnd = skipBack(s, last, [](UChar32 c) { return !isLineEnd(c); });  // after the last other line end
    for (std::size_t i = s.find(')'); i != std::string_view::npos; i = s.find(')', i + 1)) {
        const std::size_t j = skipForward(s, i + 1, isSpace);
        if (j == s.size()) return std::string(s.substr(0, i));
        if (s[j] == ',' && j >= lineEnd) return std::string(s.substr(0, i)) + std::string(s.substr(last));
    }
    return std::string(s);
}

bool endsWithBracketedAddress(std::string_view line) {
    const std::size_t end = skipBack(line, line.size(), isSpace);
    if (end == 0 || line[end - 1] != ')') return false;
    const std::size_t close = end - 1;
    // The run holds neither white space nor a closing bracket, so finding the opening bracket and
    // scheme in it is enough for a match.
    const std::size_t from = skipBack(line, close, [](UChar32 c) { return c != ')' && !isSpace(c); });
    const std::string_view run = line.substr(from, close - from);
    for (std::string_view lead : {"(http://", "(https://"}) {
        const std::size_t at = run.find(lead);
        // At least one character must follow the scheme.
        if (at != std::string_view::npos && at + lead.size() < run.size()) return true;
    }
    return false;
}


}  // namespace velto::kit::Steps::scan
