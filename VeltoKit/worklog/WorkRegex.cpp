/*
 * Wraps ICU for two jobs on UTF-8 text. Regex converts the text to UTF-16, matches there and
 * converts the pieces back, while the character functions walk the UTF-8 bytes directly and give
 * byte offsets. Those functions share one break iterator per thread, which a Breaks object points
 * at the text for the length of a call. ICU failures are not reported: a search finds nothing, and
 * a character function returns a fallback.
 */
#include "VeltoKit/worklog/WorkRegex.h"

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace velto::kit::worklog {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse;
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    // Flags of 0 leave multiline mode off, which is why the anchors stand for the whole text.
    impl_->pattern.reset(icu::RegexPattern::compile(text, 0, parse, status));
    // A null pattern is the mark of failure that search, find and findAll test first.
    if (U_FAILURE(status)) impl_->pattern.reset();
}

// Defined here because destroying the unique_ptr needs the complete Impl.
Regex::~Regex() = default;

namespace {

icu::UnicodeString wide(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Offsets are UTF-16 units, as the matcher gives them, not bytes of the original text.
std::string narrow(const icu::UnicodeString& s, int32_t from, int32_t to) {
    std::string out;
    s.tempSubStringBetween(from, to).toUTF8String(out);
    return out;
}

// Needs a matcher whose last find succeeded. With previousEnd at the end of the match before, the
// pieces join up: digits in "a1b2" give before "a", matched "1", after "b2", then before "b",
// matched "2", after "".
RegexMatch matchAt(icu::RegexMatcher& m, const icu::UnicodeString& s, int32_t previousEnd) {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch r;
    const int32_t start = m.start(status);
    const int32_t end = m.end(status);
    r.before = narrow(s, previousEnd, start);
    r.matched = narrow(s, start, end);
    r.after = narrow(s, end, s.length());
    for (int32_t g = 1; g <= m.groupCount(); ++g) {
        const int32_t gs = m.start(g, status);
        // ICU gives -1 for a group that took no part; it gets an empty optional, so it differs
        // from a group that matched "" and groups[g - 1] stays group g.
        if (gs < 0) {
            r.groups.emplace_back();
            continue;
        }
        r.groups.emplace_back(narrow(s, gs, m.end(g, status)));
    }
    return r;
}

}  // namespace

bool Regex::search(std::string_view text) const {
    if (!impl_->pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    // Kept in a named variable because the matcher refers to the string without copying it.
    icu::UnicodeString s = wide(text);
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(s, status));
    return U_SUCCESS(status) && m->find(status);
}

std::optional<RegexMatch> Regex::find(std::string_view text) const {
    if (!impl_->pattern) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString s = wide(text);
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(s, status));
    if (U_FAILURE(status) || !m->find(status)) return std::nullopt;
    return matchAt(*m, s, 0);
}

std::vector<RegexMatch> Regex::findAll(std::string_view text) const {
    std::vector<RegexMatch> out;
    if (!impl_->pattern) return out;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString s = wide(text);
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(s, status));
    if (U_FAILURE(status)) return out;
    int32_t previousEnd = 0;
    // After an empty match ICU's find moves on by itself, so the loop ends even for patterns that
    // can match nothing.
    while (m->find(status) && U_SUCCESS(status)) {
        out.push_back(matchAt(*m, s, previousEnd));
        previousEnd = m->end(status);
    }
    return out;
}

namespace {

// Made once a thread: making an iterator costs more than walking a short piece with it.
icu::BreakIterator* characterIterator() {
    // A failed creation is kept as null for the life of the thread, and the functions below then
    // use their fallbacks. The root locale keeps the breaks independent of the user's settings.
    thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return it.get();
}

// A character break iterator over UTF-8 whose indices are byte offsets; one at a time on a thread.
struct Breaks {
    UText* ut = nullptr;
    icu::BreakIterator* it = nullptr;
    explicit Breaks(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        it = characterIterator();
        if (U_FAILURE(status) || !it) {
            // A null iterator is the failure mark callers must test before use.
            it = nullptr;
            return;
        }
        it->setText(ut, status);
        if (U_FAILURE(status)) it = nullptr;
    }
    ~Breaks() {
        if (ut) utext_close(ut);
    }
    Breaks(const Breaks&) = delete;
    Breaks& operator=(const Breaks&) = delete;
};

// True for UTF-8 bytes of the form 10xxxxxx: in "é", bytes C3 A9, only A9 is one.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t lastGraphemesStart(std::string_view text, std::size_t count) {
    if (count == 0) return text.size();
    if (text.size() <= count) {
        // Fewer bytes than characters wanted: the whole text fits.
        return 0;
    }
    Breaks b(text);
    if (!b.it) return 0;
    // Starts at the end and steps back once per character: "aéb" is 4 bytes, so a count of 2 goes
    // 4, 3, 1 and returns 1.
    int32_t at = b.it->last();
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t p = b.it->previous();
        if (p == icu::BreakIterator::DONE) return 0;
        at = p;
    }
    return static_cast<std::size_t>(at);
}

std::size_t graphemeBoundaryFrom(std::string_view text, std::size_t from) {
    if (from >= text.size()) return text.size();
    Breaks b(text);
    if (b.it) {
        // following() gives a boundary strictly after its offset, so `from` itself has to be
        // tested first.
        const int32_t p = b.it->isBoundary(static_cast<int32_t>(from)) ? static_cast<int32_t>(from)
                                                                         : b.it->following(static_cast<int32_t>(from));
        // A boundary at the very end is refused, leaving the scalar search below: for "e" plus a
        // combining accent (3 bytes) and `from` 1, the result is 1, not 3.
        if (p != icu::BreakIterator::DONE && static_cast<std::size_t>(p) < text.size()) return static_cast<std::size_t>(p);
    }
    std::size_t at = from;
    while (at < text.size() && isContinuation(text[at])) ++at;
    return at;
}

std::size_t firstGraphemesEnd(std::string_view text, std::size_t count) {
    if (count == 0) return 0;
    // A character takes at least one byte, so no text has more characters than bytes.
    if (count >= text.size()) return text.size();
    Breaks b(text);
    if (!b.it) return text.size();
    b.it->first();
    // Moves `count` boundaries on from 0: in "aéb" they are 1, 3 and 4, so a count of 2 gives 3.
    const int32_t p = b.it->next(static_cast<int32_t>(count));
    return p == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(p);
}

std::size_t characterBreaks(std::string_view text, std::size_t from, std::size_t to) {
    to = std::min(to, text.size());
    if (from > to) return 0;
    Breaks b(text);
    if (!b.it) return 0;
    std::size_t n = 0;
    // Starting one byte earlier lets a boundary at `from` count, while a start at 0 leaves 0 out.
    // For "aéb" from 1 to 3 it meets 1 and 3, then stops at 4, giving 2.
    for (int32_t p = b.it->following(static_cast<int32_t>(from > 0 ? from - 1 : 0));
         p != icu::BreakIterator::DONE && static_cast<std::size_t>(p) <= to; p = b.it->next())
        ++n;
    return n;
}

}  // namespace velto::kit::worklog
