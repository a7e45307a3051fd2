#include "VeltoKit/approvals/PlainNote.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/NextByte.h"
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

bool isAsciiLetter(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(UChar32 c) { return c >= '0' && c <= '9'; }

bool isWord(UChar32 c) {
    if (c < 0x80) return isAsciiLetter(c) || isDigit(c) || c == '_';
    return classes().word.contains(c);
}

bool isSpace(UChar32 c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return classes().space.contains(c);
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isPathChar(UChar32 c) { return c == '.' || c == '-' || isWord(c); }            // [\w.\-]
bool isNameChar(UChar32 c) { return c == '-' || isWord(c); }                        // [\w\-]
bool touchesPath(UChar32 c) { return c == '~' || c == '/' || isPathChar(c); }        // [\w.~/\-]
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

template <typename Class>
std::size_t skip(View s, std::size_t i, Class inClass) {
    while (i < s.size() && inClass(at(s, i))) i = after(s, i);
    return i;
}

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

// The last segment of "/segment/segment..." from i, when at least `least` follow each other.
std::optional<Span> lastSlashed(View s, std::size_t i, int least) {
    std::optional<Span> last;
    int count = 0;
    while (i < s.size() && s[i] == '/') {
        const std::size_t end = skip(s, i + 1, isPathChar);
        if (end == i + 1) break;
        last = Span{i + 1, end};
        if (count < least) ++count;
        i = end;
    }
    if (count < least) return std::nullopt;
    return last;
}

// "segment/segment/...segment" with at least one slash: the last segment.
std::optional<Span> lastOfChain(View s, std::size_t i) {
    const std::size_t first = skip(s, i, isPathChar);
    if (first == i) return std::nullopt;
    return lastSlashed(s, first, 1);
}

// [\w\-]+\.[A-Za-z]\w{0,5}\b from i: where it ends.
std::optional<std::size_t> fileName(View s, std::size_t i) {
    const std::size_t dot = skip(s, i, isNameChar);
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
    if (!isHex(s[i]) || !wordBoundary(s, i)) return std::nullopt;
    bool digit = false;
    bool letter = false;
    std::size_t end = i;
    for (; end < s.size() && isHex(s[end]); ++end) (isDigit(s[end]) ? digit : letter) = true;
    const std::size_t length = end - i;
    if (length < 7 || length > 40 || !digit || !letter || !wordBoundary(s, end)) return std::nullopt;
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

std::optional<Match> relativeFile(View s, std::size_t i) {
    if (!pathMayStart(s, i)) return std::nullopt;
    std::size_t slash = skip(s, i, isPathChar);
    if (slash == i || slash >= s.size() || s[slash] != '/') return std::nullopt;
    // The longest run of "segment/" first, then each shorter one, as a greedy pattern backtracks.
    std::size_t slashes = 1;
    for (;;) {
        const std::size_t end = skip(s, slash + 1, isPathChar);
        if (end == slash + 1 || end >= s.size() || s[end] != '/') break;
        slash = end;
        ++slashes;
    }
    for (;; --slashes) {
        if (const auto end = fileName(s, slash + 1)) return Match{*end, s.substr(slash + 1, *end - slash - 1), {}};
        if (slashes == 1) return std::nullopt;
        slash = s.rfind('/', slash - 1);
    }
}

std::optional<Match> branchPath(View s, std::size_t i) {
    if ((s[i] != 'b' && s[i] != 'B') || !wordBoundary(s, i)) return std::nullopt;
    std::size_t word = foldedWord(s, i, "branch");
    if (word == View::npos) return std::nullopt;
    const std::size_t plural = foldedWord(s, word, "es");
    if (plural != View::npos && plural < s.size() && isSpace(at(s, plural))) word = plural;
    const std::size_t name = skip(s, word, isSpace);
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
    return Match{skip(s, second, isSpace), " ", {}};
}

using Step = std::optional<Match> (*)(View, std::size_t);

// A step with what any match of it needs: the bytes it may start with (any, when none are named; white
// space beyond ASCII starts with C2, E1, E2 or E3) and whether a slash must come at or after its start.
// The bytes between are passed over with memchr.
struct Rule {
    Step step;
    View leads;
    bool slash = false;
};

// In this order: hashes go first so that a path made of one keeps nothing of it.
constexpr std::array<Rule, 7> steps{Rule{hash, {}}, Rule{homePath, "~.", true}, Rule{absolutePath, "/", true},
                                    Rule{relativeFile, {}, true}, Rule{branchPath, "bB"}, Rule{committed, "cC"},
                                    Rule{spaces, " \t\n\v\f\r\xC2\xE1\xE2\xE3"}};

void replaceAll(View s, const Rule& rule, std::string& out) {
    out.clear();
    std::size_t kept = 0;
    platform::NextByteOf leads(s, rule.leads);
    // No match starts past the last slash of a rule that needs one.
    const void* slashAt = rule.slash && !s.empty() ? memrchr(s.data(), '/', s.size()) : nullptr;
    const std::size_t lastSlash = slashAt ? static_cast<std::size_t>(static_cast<const char*>(slashAt) - s.data()) : View::npos;
    if (rule.slash && !slashAt) {
        out.append(s);
        return;
    }
    for (std::size_t i = 0; i < s.size();) {
        if (rule.slash && i > lastSlash) break;
        if (!rule.leads.empty()) {
            // A byte below 0x80 or a lead byte starts a character in valid UTF-8.
            i = leads.from(i);
            if (i == View::npos) break;
        }
        if (const auto m = rule.step(s, i)) {
            out.append(s.substr(kept, i - kept)).append(m->with).append(m->also);
            i = kept = m->end;
        } else {
            i = after(s, i);
        }
    }
    out.append(s.substr(kept));
}

bool isEndMark(UChar32 c) { return c == 0xB7 || (c < 0x80 && View(" ;:,.-").find(static_cast<char>(c)) != View::npos); }

}  // namespace

std::optional<std::string> plainNote(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string keep;
    const View valid = Steps::scan::asIcuReads(text, keep);
    std::string note;
    replaceAll(valid, steps[0], note);
    std::string next;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        replaceAll(note, steps[i], next);
        note.swap(next);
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
    return note.substr(start, end - start);
}

}  // namespace velto::kit
