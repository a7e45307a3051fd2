#include "VeltoKit/approvals/PaletteMatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <numeric>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/CharacterBreaks.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

namespace {

bool isAscii(std::string_view text) {
    constexpr platform::ByteSet beyond = platform::ByteSet().add(0x80, 0xFF);
    return !beyond.any(text);
}

bool isWidthForm(UChar32 c) { return c == 0x3000 || (c >= 0xFF01 && c <= 0xFFEE); }

// Whether the UTF-8 text may hold a width form: U+3000 is E3 80 80, U+FF01 to U+FFEE are EF BC 81 to
// EF BF AE (the replacement character, EF BF BD, is none).
bool hasWidthForms(std::string_view text) {
    if (text.find("\xE3\x80\x80") != std::string_view::npos) return true;
    for (std::size_t i = text.find('\xEF'); i != std::string_view::npos && i + 2 < text.size(); i = text.find('\xEF', i + 1)) {
        const auto second = static_cast<unsigned char>(text[i + 1]), third = static_cast<unsigned char>(text[i + 2]);
        if ((second >= 0xBC && second <= 0xBE) || (second == 0xBF && third <= 0xAE)) return true;
    }
    return false;
}

// The characters that a character break may not come before or after: marks, joiners, Hangul jamo
// and syllables, prepended signs and regional indicators.
const icu::UnicodeSet& joiners() {
    static const icu::UnicodeSet* set = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto* kinds = new icu::UnicodeSet(
            icu::UnicodeString(u"[[:GCB=Extend:][:GCB=ZWJ:][:GCB=SpacingMark:][:GCB=Prepend:][:GCB=L:][:GCB=V:][:GCB=T:]"
                               u"[:GCB=LV:][:GCB=LVT:][:GCB=Regional_Indicator:]]"),
            status);
        // Without the set every text takes the break iterator.
        if (U_FAILURE(status)) kinds->clear().complement();
        kinds->freeze();
        return kinds;
    }();
    return *set;
}

// A set of the library's made once and frozen, so that threads may share it; never freed.
const icu::UnicodeSet* frozenSet(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto* set = new icu::UnicodeSet(icu::UnicodeString(pattern), status);
    set->freeze();
    return set;
}

const icu::UnicodeSet& nonspacingMarks() {
    static const icu::UnicodeSet* set = frozenSet(u"[:Mn:]");
    return *set;
}

// What u_isUWhiteSpace holds, as a set: a span over a whole text runs in the library.
const icu::UnicodeSet& whiteSpace() {
    static const icu::UnicodeSet* set = frozenSet(u"[:White_Space:]");
    return *set;
}

// ASCII text folded: its letters lowered, each byte a code point. A leaf loop, kept out of line for the
// fuzz build's ignore list.
[[gnu::noinline]] void asciiFolded(std::string_view text, char32_t* out) {
    std::transform(text.begin(), text.end(), out, [](char c) { return static_cast<char32_t>(platform::asciiLower(c)); });
}

// Width, then case (full folding), then accents: decomposed, with the nonspacing marks left out. The
// code points are written into a buffer left unfilled and then copied whole, as sizing the text first
// would fill it one code point at a time.
std::u32string fold(std::string_view text) {
    std::u32string out;
    if (isAscii(text)) {
        const auto buffer = std::make_unique_for_overwrite<char32_t[]>(text.size());
        asciiFolded(text, buffer.get());
        out.assign(buffer.get(), text.size());
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatible = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* decomposed = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return out;
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString narrow;
    if (!hasWidthForms(text)) {
        narrow = std::move(source);
    } else {
        for (int32_t i = 0; i < source.length();) {
            UChar32 c = source.char32At(i);
            i += U16_LENGTH(c);
            icu::UnicodeString plain;
            if (isWidthForm(c) && compatible->getDecomposition(c, plain))
                narrow.append(plain);
            else
                narrow.append(c);
        }
    }
    narrow.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString split = decomposed->normalize(narrow, status);
    if (U_FAILURE(status)) return out;
    // Taken run by run between the marks, so a text without them is one copy. No more code points than
    // UTF-16 units.
    const icu::UnicodeSet& marks = nonspacingMarks();
    const auto buffer = std::make_unique_for_overwrite<char32_t[]>(static_cast<std::size_t>(split.length()));
    int32_t filled = 0;
    for (int32_t i = 0; i < split.length();) {
        const int32_t end = marks.span(split, i, USET_SPAN_NOT_CONTAINED);
        if (end > i)
            filled += split.tempSubStringBetween(i, end).toUTF32(reinterpret_cast<UChar32*>(buffer.get() + filled),
                                                                 split.length() - filled, status);
        i = marks.span(split, end, USET_SPAN_CONTAINED);
    }
    if (U_FAILURE(status)) return out;
    out.assign(buffer.get(), static_cast<std::size_t>(filled));
    return out;
}

bool isWhite(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// How many of the letters come in order in the text, each at its next place, with the first and last
// places. A leaf scan, kept out of line for the fuzz build's ignore list.
[[gnu::noinline]] std::size_t lettersInOrder(const wchar_t* text, std::size_t length, const char32_t* letters, std::size_t wanted,
                                      std::size_t& first, std::size_t& last) {
    std::size_t matched = 0;
    for (std::size_t from = 0; matched < wanted; ++matched) {
        const wchar_t* hit = std::wmemchr(text + from, static_cast<wchar_t>(letters[matched]), length - from);
        if (!hit) break;
        const auto place = static_cast<std::size_t>(hit - text);
        if (matched == 0) first = place;
        last = place;
        from = place + 1;
    }
    return matched;
}

// The first place where `query` occurs in `text` and `isStart` holds at both ends, or npos. One walk over
// the text with the query's border table: a long pasted query that almost matches everywhere costs the
// two lengths, where trying it again at each place cost their product.
template <class IsStart>
std::size_t firstPlace(const std::u32string& query, const std::u32string& text, IsStart&& isStart) {
    const std::size_t m = query.size();
    if (m == 0 || m > text.size()) return std::u32string::npos;
    // The library's search first, for a few of its places: where the query is nowhere, or one of its
    // first places starts and ends characters, no walk of ours is needed. The walk then starts from the
    // last place tried, as no place before it is one. A long needle costs the library its length at
    // each call, so a query whose first few code points are nowhere is ruled out by those first.
    const std::size_t bytes = m * sizeof(char32_t);
    if (const std::size_t head = std::min<std::size_t>(m, 16) * sizeof(char32_t);
        head < bytes && !memmem(text.data(), text.size() * sizeof(char32_t), query.data(), head))
        return std::u32string::npos;
    std::size_t from = 0;
    for (int tries = 0; tries < 8; ++tries) {
        const char* rest = reinterpret_cast<const char*>(text.data() + from);
        const void* hit = memmem(rest, (text.size() - from) * sizeof(char32_t), query.data(), bytes);
        if (!hit) return std::u32string::npos;
        // A place in the middle of a code point can't be one; the next whole one after it may.
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - rest);
        const std::size_t at = from + offset / sizeof(char32_t);
        if (offset % sizeof(char32_t) == 0 && isStart(at) && isStart(at + m)) return at;
        from = at + 1;
        if (from + m > text.size()) return std::u32string::npos;
    }
    // border[i]: the length of the longest proper prefix of query[0..i] that also ends it.
    thread_local std::vector<std::uint32_t> border;
    border.assign(m, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && query[i] != query[k]) k = border[k - 1];
        if (query[i] == query[k]) ++k;
        border[i] = static_cast<std::uint32_t>(k);
    }
    // With nothing matched yet, the walk jumps to the next place of the query's first code point.
    static_assert(sizeof(wchar_t) == sizeof(char32_t));
    const auto* units = reinterpret_cast<const wchar_t*>(text.data());
    const auto lead = static_cast<wchar_t>(query[0]);
    for (std::size_t i = from, k = 0; i < text.size(); ++i) {
        if (k == 0) {
            const wchar_t* next = std::wmemchr(units + i, lead, text.size() - i);
            if (!next) break;
            i = static_cast<std::size_t>(next - units);
        }
        while (k > 0 && text[i] != query[k]) k = border[k - 1];
        if (text[i] == query[k]) ++k;
        if (k == m) {
            const std::size_t at = i + 1 - m;
            if (isStart(at) && isStart(at + m)) return at;
            k = border[k - 1];
        }
    }
    return std::u32string::npos;
}

}  // namespace

PaletteText::PaletteText(std::string_view text) : PaletteText(text, true) {}

PaletteText PaletteText::matchedAgainst(std::string_view text) { return PaletteText(text, false); }

PaletteText::PaletteText(std::string_view text, bool query) : chars_(fold(text)), blank_(platform::trimWhitespace(text).empty()) {
    const auto first = std::find_if_not(chars_.begin(), chars_.end(), isWhite);
    const auto last = std::find_if_not(chars_.rbegin(), std::make_reverse_iterator(first), isWhite).base();
    const auto lead = static_cast<std::size_t>(first - chars_.begin());
    const auto kept = static_cast<std::size_t>(last - first);
    chars_.erase(last, chars_.end());
    chars_.erase(chars_.begin(), first);
    // An ASCII text's bytes are its code points, one each: the segmenting reads them in place of a copy.
    segment(kept > 0 && isAscii(text) ? text.substr(lead, kept) : std::string_view());
    // Made once here, so that a query matched loosely against many texts is stripped once.
    if (query && spaced_) letters_ = std::make_shared<const PaletteText>(withoutWhite());
}

PaletteText PaletteText::withoutWhite() const {
    PaletteText letters;
    const icu::UnicodeString wide =
        icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(chars_.data()), static_cast<int32_t>(chars_.size()));
    if (static_cast<std::size_t>(wide.length()) != chars_.size()) {
        letters.chars_ = chars_;
        std::erase_if(letters.chars_, isWhite);
    } else {
        // Each code point one unit: the runs between white space are found by the set's spans.
        const icu::UnicodeSet& white = whiteSpace();
        letters.chars_.reserve(chars_.size());
        for (int32_t i = 0; i < wide.length();) {
            const int32_t end = white.span(wide, i, USET_SPAN_NOT_CONTAINED);
            letters.chars_.append(chars_, static_cast<std::size_t>(i), static_cast<std::size_t>(end - i));
            i = white.span(wide, end, USET_SPAN_CONTAINED);
        }
    }
    letters.segment();
    return letters;
}

void PaletteText::segment(std::string_view ascii) {
    starts_.clear();
    everyPlace_ = false;
    const std::size_t n = chars_.size();
    icu::UnicodeString wide;
    // Without a character that joins its neighbours, every code point starts a character but a line feed
    // after a carriage return. No ASCII character joins.
    bool joined = false;
    if (!ascii.empty()) {
        constexpr platform::ByteSet white(" \t\n\v\f\r");
        spaced_ = white.any(ascii);
    } else {
        wide = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(chars_.data()), static_cast<int32_t>(n));
        spaced_ = whiteSpace().span(wide, 0, USET_SPAN_NOT_CONTAINED) < wide.length();
        joined = joiners().span(wide, 0, USET_SPAN_NOT_CONTAINED) < wide.length();
    }
    icu::BreakIterator* breaks = joined ? platform::threadCharacterBreaks() : nullptr;
    if (!breaks) {
        const auto* chars = reinterpret_cast<const wchar_t*>(chars_.data());
        // Without a line feed after a carriage return, no place needs writing down.
        bool crlf = false;
        for (std::size_t i = 0; !crlf;) {
            const wchar_t* cr = i < n ? std::wmemchr(chars + i, L'\r', n - i) : nullptr;
            if (!cr) break;
            const auto at = static_cast<std::size_t>(cr - chars);
            crlf = at + 1 < n && chars_[at + 1] == U'\n';
            i = at + 1;
        }
        if (!crlf) {
            everyPlace_ = true;
            return;
        }
        starts_.resize(n);
        std::size_t out = 0;
        auto put = [&](std::size_t from, std::size_t to) {
            std::iota(starts_.begin() + static_cast<std::ptrdiff_t>(out), starts_.begin() + static_cast<std::ptrdiff_t>(out + to - from),
                      static_cast<std::uint32_t>(from));
            out += to - from;
        };
        std::size_t from = 0;
        for (std::size_t i = 0;;) {
            const wchar_t* cr = i < n ? std::wmemchr(chars + i, L'\r', n - i) : nullptr;
            if (!cr) break;
            const auto at = static_cast<std::size_t>(cr - chars);
            if (at + 1 < n && chars_[at + 1] == U'\n') {
                put(from, at + 1);
                from = at + 2;
            }
            i = at + 1;
        }
        put(from, n);
        starts_.resize(out);
    } else {
        starts_.reserve(n + 1);
        breaks->setText(wide);
        // Boundaries come in UTF-16 units; walk the code points alongside, unless each is one unit.
        const bool units = static_cast<std::size_t>(wide.length()) == n;
        int32_t unit = 0;
        std::uint32_t index = 0;
        for (int32_t boundary = breaks->first(); boundary != icu::BreakIterator::DONE && boundary < wide.length();
             boundary = breaks->next()) {
            if (units) {
                starts_.push_back(static_cast<std::uint32_t>(boundary));
                continue;
            }
            while (unit < boundary) {
                unit += U16_LENGTH(wide.char32At(unit));
                ++index;
            }
            starts_.push_back(index);
        }
    }
    starts_.push_back(static_cast<std::uint32_t>(n));
    everyPlace_ = starts_.size() == n + 1;
}

std::optional<int> PaletteMatch::score(std::string_view query, std::string_view text, bool loosely) {
    return score(PaletteText(query), PaletteText(text), loosely);
}

std::optional<int> PaletteMatch::score(const PaletteText& q, const PaletteText& t, bool loosely) {
    if (q.empty() || t.empty()) return std::nullopt;
    const int extra = static_cast<int>(std::min<std::ptrdiff_t>(
        99, static_cast<std::ptrdiff_t>(t.length()) - static_cast<std::ptrdiff_t>(q.length())));
    // As bytes: a long text scored against itself costs one memcmp.
    if (t.chars_.size() == q.chars_.size() &&
        std::memcmp(t.chars_.data(), q.chars_.data(), t.chars_.size() * sizeof(char32_t)) == 0)
        return 1000;

    // Where every code point starts a character, any place does.
    const bool everyPlace = t.everyPlace_;
    auto isStart = [&t, everyPlace](std::size_t at) {
        return everyPlace || std::binary_search(t.starts_.begin(), t.starts_.end(), at);
    };
    if (const std::size_t at = firstPlace(q.chars_, t.chars_, isStart); at != std::u32string::npos) {
        if (at == 0) return 800 - extra;
        const std::size_t character =
            everyPlace ? at - 1 : *(std::upper_bound(t.starts_.begin(), t.starts_.end(), at - 1) - 1);
        bool afterLetter = u_hasBinaryProperty(static_cast<UChar32>(t.chars_[character]), UCHAR_ALPHABETIC);
        return (afterLetter ? 400 : 500) - extra;
    }
    return loosely ? looseScore(q, t) : std::nullopt;
}

std::optional<int> PaletteMatch::looseScore(const PaletteText& q, const PaletteText& t) {
    if (q.empty() || t.empty()) return std::nullopt;
    const bool everyPlace = t.everyPlace_;
    std::optional<PaletteText> stripped;
    if (!q.letters_ && q.spaced_) stripped = q.withoutWhite();
    const PaletteText& letters = q.letters_ ? *q.letters_ : stripped ? *stripped : q;
    if (letters.empty()) return std::nullopt;
    auto same = [](const PaletteText& a, std::size_t i, const PaletteText& b, std::size_t j) {
        const std::size_t from = a.start(i), n = a.start(i + 1) - from;
        return n == b.start(j + 1) - b.start(j) &&
               std::equal(a.chars_.data() + from, a.chars_.data() + from + n, b.chars_.data() + b.start(j));
    };
    std::size_t matched = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    const std::size_t length = t.length(), wanted = letters.length();
    // Each letter takes a character of its own.
    if (wanted > length) return std::nullopt;
    // Each letter's next place is found by its first code point with the library's search, then taken
    // where a character of the text starts there and is that letter whole.
    static_assert(sizeof(wchar_t) == sizeof(char32_t));
    const auto* chars = reinterpret_cast<const wchar_t*>(t.chars_.data());
    // Where every code point of both is a character, each place found is that letter whole.
    if (everyPlace && letters.everyPlace_) {
        matched = lettersInOrder(chars, length, letters.chars_.data(), wanted, first, last);
    } else {
        for (std::size_t i = 0; i < length && matched < wanted;) {
            const auto lead = static_cast<wchar_t>(letters.chars_[letters.start(matched)]);
            const std::size_t from = t.start(i);
            const wchar_t* hit = std::wmemchr(chars + from, lead, t.chars_.size() - from);
            if (!hit) break;
            const auto place = static_cast<std::uint32_t>(hit - chars);
            i = everyPlace ? place
                           : static_cast<std::size_t>(
                                 std::lower_bound(t.starts_.begin() + static_cast<std::ptrdiff_t>(i), t.starts_.end() - 1, place) -
                                 t.starts_.begin());
            if (i >= length) break;
            // Inside a character: the search goes on from the next one.
            if (t.start(i) != place) continue;
            if (!same(t, i, letters, matched)) {
                ++i;
                continue;
            }
            if (matched == 0) first = i;
            last = i;
            ++matched;
            ++i;
        }
    }
    if (matched < wanted) return std::nullopt;
    const auto gaps = static_cast<int>(std::min<std::size_t>(last - first + 1 - matched, 1000));
    return std::max(1, 200 - 4 * gaps);
}

}  // namespace velto::kit
