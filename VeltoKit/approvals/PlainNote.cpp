#include "VeltoKit/approvals/PlainNote.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/ByteSet.h"
#include "VeltoKit/worklog/StepScan.h"

namespace velto::kit {

// Each replacement is a single forward scan over valid UTF-8 with the character classes of ICU's
// regular expressions (\w, \s, \b), so a huge line costs its length and no backtracking stack.
namespace {

using View = std::string_view;

struct Classes {
    icu::UnicodeSet word;
    icu::UnicodeSet space;
    Classes() {
        UErrorCode status = U_ZERO_ERROR;
        word.applyPattern(icu::UnicodeString(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
        space.applyPattern(icu::UnicodeString(u"[\\p{White_Space}]"), status);
        word.freeze();
        space.freeze();
    }
};

const Classes& classes() {
    static const Classes c;
    return c;
}

using platform::ByteSet;

// The ASCII members of each class, one table look per byte.
constexpr ByteSet digits = ByteSet().add('0', '9');
constexpr ByteSet asciiLetters = ByteSet().add('a', 'z').add('A', 'Z');
constexpr ByteSet asciiWord = ByteSet("_").add(digits).add(asciiLetters);
constexpr ByteSet asciiSpace(" \t\n\v\f\r");
constexpr ByteSet hexLetters = ByteSet().add('a', 'f');
constexpr ByteSet lowerHex = ByteSet().add(digits).add(hexLetters);
constexpr ByteSet asciiPath = ByteSet(".-").add(asciiWord);  // [\w.\-]
constexpr ByteSet asciiName = ByteSet("-").add(asciiWord);   // [\w\-]
constexpr ByteSet touching = ByteSet("~/").add(asciiPath);  // [\w.~/\-]
constexpr ByteSet pathOrSlash = ByteSet("/").add(asciiPath);

bool isAscii(UChar32 c) { return c < 0x80; }
bool isAsciiLetter(UChar32 c) { return isAscii(c) && asciiLetters.has(static_cast<char>(c)); }

bool isWord(UChar32 c) {
    if (isAscii(c)) return asciiWord.has(static_cast<char>(c));
    return classes().word.contains(c);
}

bool isSpace(UChar32 c) {
    if (isAscii(c)) return asciiSpace.has(static_cast<char>(c));
    return classes().space.contains(c);
}

bool isHex(char c) { return lowerHex.has(c); }
bool isPathChar(UChar32 c) { return isAscii(c) ? asciiPath.has(static_cast<char>(c)) : isWord(c); }
bool isNameChar(UChar32 c) { return isAscii(c) ? asciiName.has(static_cast<char>(c)) : isWord(c); }
bool touchesPath(UChar32 c) { return isAscii(c) ? touching.has(static_cast<char>(c)) : isWord(c); }
bool isExtendOrFormat(UChar32 c) {
    return c >= 0x80 && (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR);
}

UChar32 at(View s, std::size_t i) {
    UChar32 c;
    U8_NEXT_UNSAFE(s.data(), i, c);
    return c;
}

std::size_t after(View s, std::size_t i) {
    U8_FWD_1_UNSAFE(s.data(), i);
    return i;
}

UChar32 before(View s, std::size_t& i) {
    UChar32 c;
    U8_PREV_UNSAFE(s.data(), i, c);
    return c;
}

// As ICU's \b: combining and format characters belong to the character before them.
bool wordBoundary(View s, std::size_t i) {
    bool here = false;
    if (i < s.size()) {
        const UChar32 c = at(s, i);
        if (isExtendOrFormat(c)) return false;
        here = isWord(c);
    }
    bool there = false;
    while (i > 0) {
        const UChar32 c = before(s, i);
        if (!isExtendOrFormat(c)) {
            there = isWord(c);
            break;
        }
    }
    return here != there;
}

// Past the characters of a class whose ASCII members are `ascii`: runs of ASCII pass in one scan.
template <typename Class>
std::size_t skip(View s, std::size_t i, const ByteSet& ascii, Class inClass) {
    for (;;) {
        i = ascii.span(s, i);
        if (i >= s.size() || isAscii(static_cast<unsigned char>(s[i])) || !inClass(at(s, i))) return i;
        i = after(s, i);
    }
}

std::size_t skipPath(View s, std::size_t i) { return skip(s, i, asciiPath, isPathChar); }

// A path may start only where the character before can't belong to one.
bool pathMayStart(View s, std::size_t i) {
    if (i == 0) return true;
    return !touchesPath(before(s, i));
}

// Case-insensitive, one character for one letter.
std::size_t foldedWord(View s, std::size_t i, View word) {
    for (const char letter : word) {
        if (i >= s.size()) return View::npos;
        if (u_foldCase(at(s, i), U_FOLD_CASE_DEFAULT) != static_cast<UChar32>(letter)) return View::npos;
        i = after(s, i);
    }
    return i;
}

struct Match {
    std::size_t end = 0;
    View with;
    View also;
};

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    View of(View s) const { return s.substr(start, end - start); }
};

const void* lastOf(View s, std::size_t from, std::size_t to, char c) {
    return to > from ? memrchr(s.data() + from, c, to - from) : nullptr;
}

// Where the segments of "/segment/segment..." from i end: at the end of its path characters and
// slashes, or at its first empty segment.
std::size_t slashedEnd(View s, std::size_t i) {
    const std::size_t run = skip(s, i, pathOrSlash, isPathChar);
    if (const void* twice = memmem(s.data() + i, run - i, "//", 2))
        return static_cast<std::size_t>(static_cast<const char*>(twice) - s.data());
    return run > i && s[run - 1] == '/' ? run - 1 : run;
}

// The last segment of "/segment/segment..." from i, when at least `least` (one or two) follow each other.
std::optional<Span> lastSlashed(View s, std::size_t i, int least) {
    if (i >= s.size() || s[i] != '/') return std::nullopt;
    const std::size_t end = slashedEnd(s, i);
    if (end == i) return std::nullopt;
    const auto slash = static_cast<std::size_t>(static_cast<const char*>(lastOf(s, i, end, '/')) - s.data());
    if (least > 1 && slash == i) return std::nullopt;
    return Span{slash + 1, end};
}

// "segment/segment/...segment" with at least one slash: the last segment.
std::optional<Span> lastOfChain(View s, std::size_t i) {
    const std::size_t first = skipPath(s, i);
    if (first == i) return std::nullopt;
    return lastSlashed(s, first, 1);
}

// [\w\-]+\.[A-Za-z]\w{0,5}\b from i: where it ends.
std::optional<std::size_t> fileName(View s, std::size_t i) {
    const std::size_t dot = skip(s, i, asciiName, isNameChar);
    if (dot == i || dot + 1 >= s.size() || s[dot] != '.' || !isAsciiLetter(static_cast<unsigned char>(s[dot + 1])))
        return std::nullopt;
    std::array<std::size_t, 6> ends{dot + 2};
    std::size_t count = 1;
    while (count < ends.size() && ends[count - 1] < s.size() && isWord(at(s, ends[count - 1]))) {
        ends[count] = after(s, ends[count - 1]);
        ++count;
    }
    while (count > 0)
        if (wordBoundary(s, ends[--count])) return ends[count];
    return std::nullopt;
}

std::optional<Match> hash(View s, std::size_t i) {
    if (!isHex(s[i])) return std::nullopt;
    const std::size_t end = lowerHex.span(s, i);
    const View run = s.substr(i, end - i);
    if (run.size() < 7 || run.size() > 40 || !digits.any(run) || !hexLetters.any(run)) return std::nullopt;
    if (!wordBoundary(s, i) || !wordBoundary(s, end)) return std::nullopt;
    return Match{end, {}, {}};
}

std::optional<Match> homePath(View s, std::size_t i) {
    std::size_t from = i;
    if (s[i] == '~') {
        from = i + 1;
    } else if (s[i] == '.') {
        from = i + 1 < s.size() && s[i + 1] == '.' ? i + 2 : i + 1;
    } else {
        return std::nullopt;
    }
    if (!pathMayStart(s, i)) return std::nullopt;
    const auto last = lastSlashed(s, from, 1);
    if (!last) return std::nullopt;
    return Match{last->end, last->of(s), {}};
}

std::optional<Match> absolutePath(View s, std::size_t i) {
    if (s[i] != '/' || !pathMayStart(s, i)) return std::nullopt;
    const auto last = lastSlashed(s, i, 2);
    if (!last) return std::nullopt;
    return Match{last->end, last->of(s), {}};
}

// A relative file starts a run of path characters that a slash ends: the place at or after `from`
// where the next such run starts, found from the slashes, or npos. Only a run's first slash can end
// one: behind any later slash of the same stretch of path characters, slashes and "~" lies a "/" or "~".
std::size_t slashedRunFrom(View s, std::size_t from) {
    for (std::size_t slash = s.find('/', from); slash != View::npos;) {
        std::size_t start = slash;
        for (;;) {
            start = asciiPath.spanBack(s, start);
            if (start == 0 || isAscii(static_cast<unsigned char>(s[start - 1]))) break;
            std::size_t back = start;
            if (!isPathChar(before(s, back))) break;
            start = back;
        }
        // A run after "~" or "/" is no path's start.
        if (start >= from && start < slash && (start == 0 || !touching.has(s[start - 1]))) return start;
        const std::size_t past = skip(s, slash + 1, touching, touchesPath);
        slash = past < s.size() ? s.find('/', past) : View::npos;
    }
    return View::npos;
}

std::optional<Match> relativeFile(View s, std::size_t i) {
    if (!pathMayStart(s, i)) return std::nullopt;
    const std::size_t first = skipPath(s, i);
    if (first == i || first >= s.size() || s[first] != '/') return std::nullopt;
    const std::size_t end = slashedEnd(s, first);
    // The longest run of "segment/" first, then each shorter one, as a greedy pattern backtracks; a file
    // name holds a dot, so a segment without one is passed over.
    for (std::size_t limit = end;;) {
        const void* dot = lastOf(s, first + 1, limit, '.');
        if (!dot) return std::nullopt;
        const auto slash = static_cast<std::size_t>(
            static_cast<const char*>(lastOf(s, first, static_cast<std::size_t>(static_cast<const char*>(dot) - s.data()), '/')) -
            s.data());
        if (const auto name = fileName(s, slash + 1)) return Match{*name, s.substr(slash + 1, *name - slash - 1), {}};
        limit = slash;
    }
}

std::optional<Match> branchPath(View s, std::size_t i) {
    if ((s[i] != 'b' && s[i] != 'B') || !wordBoundary(s, i)) return std::nullopt;
    std::size_t word = foldedWord(s, i, "branch");
    if (word == View::npos) return std::nullopt;
    const std::size_t plural = foldedWord(s, word, "es");
    if (plural != View::npos && plural < s.size() && isSpace(at(s, plural))) word = plural;
    const std::size_t name = skip(s, word, asciiSpace, isSpace);
    if (name == word) return std::nullopt;
    const auto last = lastOfChain(s, name);
    if (!last) return std::nullopt;
    return Match{last->end, s.substr(i, name - i), last->of(s)};
}

std::optional<Match> committed(View s, std::size_t i) {
    if ((s[i] != 'c' && s[i] != 'C') || !wordBoundary(s, i)) return std::nullopt;
    const std::size_t end = foldedWord(s, i, "committed");
    if (end == View::npos || !wordBoundary(s, end)) return std::nullopt;
    return Match{end, "Saved", {}};
}

std::optional<Match> spaces(View s, std::size_t i) {
    if (!isSpace(at(s, i))) return std::nullopt;
    const std::size_t second = after(s, i);
    if (second >= s.size() || !isSpace(at(s, second))) return std::nullopt;
    return Match{skip(s, second, asciiSpace, isSpace), " ", {}};
}

// A hash starts a run of at least seven hex digits after no word character: the next such place at or
// after `from`, or npos. A run of seven that starts at or after a place holds the byte six on from it, so
// where that byte isn't a hex digit the seven places up to it are passed over at once.
std::size_t hexRunFrom(View s, std::size_t from) {
    for (std::size_t i = from; i + 7 <= s.size();) {
        const std::size_t probe = i + 6;
        if (!lowerHex.has(s[probe])) {
            i = probe + 1;
            continue;
        }
        const std::size_t start = lowerHex.spanBack(s, probe), end = lowerHex.span(s, probe);
        // A run that began before `from` has a hex digit, a word character, before each of its places.
        if (start >= i && end - start >= 7 && (start == 0 || !asciiWord.has(s[start - 1]))) return start;
        i = end;
    }
    return View::npos;
}

using Step = std::optional<Match> (*)(View, std::size_t);

// A step with what any match of it needs: the bytes it may start with (white space beyond ASCII starts
// with C2, E1, E2 or E3), the bytes before its start that rule it out (an ASCII word or path character
// where a word boundary or a path's start must be), and whether a slash must come at or after its
// start. The places between are passed over by table.
struct Rule {
    Step step;
    ByteSet leads;
    ByteSet notAfter;
    bool slash = false;
    // Where a match may start at or after a place, or npos, in place of the bytes above.
    std::size_t (*next)(View, std::size_t) = nullptr;
};

// In this order: hashes go first so that a path made of one keeps nothing of it.
constexpr std::array<Rule, 7> steps{Rule{hash, {}, {}, false, hexRunFrom},
                                Rule{homePath, ByteSet("~."), touching, true},
                                Rule{absolutePath, ByteSet("/"), touching, true},
                                Rule{relativeFile, {}, {}, true, slashedRunFrom},
                                Rule{branchPath, ByteSet("bB"), asciiWord},
                                Rule{committed, ByteSet("cC"), asciiWord},
                                Rule{spaces, ByteSet(" \t\n\v\f\r\xC2\xE1\xE2\xE3"), {}}};

// The text with each match of the rule replaced, written into `out`, when there is one; else false
// and `out` as it was, so that a text no rule changes is never copied.
bool replaceAll(View s, const Rule& rule, std::string& out) {
    // No match starts past the last slash of a rule that needs one.
    View scanned = s;
    if (rule.slash) {
        const std::size_t lastSlash = s.rfind('/');
        if (lastSlash == View::npos) return false;
        scanned = s.substr(0, lastSlash + 1);
    }
    bool replaced = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < scanned.size();) {
        // A byte below 0x80 or a lead byte starts a character in valid UTF-8.
        i = rule.next ? rule.next(scanned, i) : rule.leads.findNotAfter(scanned, i, rule.notAfter);
        if (i == View::npos) break;
        if (const auto m = rule.step(s, i)) {
            if (!replaced) out.clear();
            replaced = true;
            out.append(s.substr(kept, i - kept)).append(m->with).append(m->also);
            i = kept = m->end;
        } else {
            i = after(s, i);
        }
    }
    if (replaced) out.append(s.substr(kept));
    return replaced;
}

bool isEndMark(UChar32 c) { return c == 0xB7 || (c < 0x80 && View(" ;:,.-").find(static_cast<char>(c)) != View::npos); }

}  // namespace

std::optional<std::string> plainNote(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string keep;
    View note = Steps::scan::asIcuReads(text, keep);
    // Each rule writes into the buffer the note so far isn't in.
    std::string first, second;
    for (const auto& rule : steps) {
        std::string& into = note.data() == first.data() ? second : first;
        if (replaceAll(note, rule, into)) note = into;
    }
    std::size_t start = 0;
    while (start < note.size() && isEndMark(at(note, start))) start = after(note, start);
    std::size_t end = note.size();
    while (end > start) {
        std::size_t back = end;
        if (!isEndMark(before(note, back))) break;
        end = back;
    }
    if (start == end) return std::nullopt;
    return std::string(note.substr(start, end - start));
}

}  // namespace velto::kit
