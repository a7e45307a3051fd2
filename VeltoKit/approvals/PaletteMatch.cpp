#include "VeltoKit/approvals/PaletteMatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Text.h"

namespace velto::kit {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isWidthForm(UChar32 c) { return c == 0x3000 || (c >= 0xFF01 && c <= 0xFFEE); }

// Width, then case (full folding), then accents: decomposed, with the nonspacing marks left out.
std::u32string fold(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    if (isAscii(text)) {
        for (char c : text) out.push_back(static_cast<char32_t>(platform::asciiLower(c)));
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatible = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* decomposed = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return out;
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString narrow;
    for (int32_t i = 0; i < source.length();) {
        UChar32 c = source.char32At(i);
        i += U16_LENGTH(c);
        icu::UnicodeString plain;
        if (isWidthForm(c) && compatible->getDecomposition(c, plain))
            narrow.append(plain);
        else
            narrow.append(c);
    }
    narrow.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString split = decomposed->normalize(narrow, status);
    if (U_FAILURE(status)) return out;
    for (int32_t i = 0; i < split.length();) {
        UChar32 c = split.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool isWhite(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// The first place where `query` occurs in `text` and `isStart` holds at both ends, or npos. One walk over
// the text with the query's border table: a long pasted query that almost matches everywhere costs the
// two lengths, where trying it again at each place cost their product.
template <class IsStart>
std::size_t firstPlace(const std::u32string& query, const std::u32string& text, IsStart&& isStart) {
    const std::size_t m = query.size();
    if (m == 0 || m > text.size()) return std::u32string::npos;
    // border[i]: the length of the longest proper prefix of query[0..i] that also ends it.
    thread_local std::vector<std::uint32_t> border;
    border.assign(m, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && query[i] != query[k]) k = border[k - 1];
        if (query[i] == query[k]) ++k;
        border[i] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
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

icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return breaks.get();
}

}  // namespace

PaletteText::PaletteText(std::string_view text) : chars_(fold(text)) {
    auto first = std::find_if_not(chars_.begin(), chars_.end(), isWhite);
    auto last = std::find_if_not(chars_.rbegin(), std::make_reverse_iterator(first), isWhite).base();
    chars_ = std::u32string(first, last);
    segment();
    // Made once here, so that a query matched loosely against many texts is stripped once.
    if (std::any_of(chars_.begin(), chars_.end(), isWhite)) {
        auto letters = std::shared_ptr<PaletteText>(new PaletteText());
        std::copy_if(chars_.begin(), chars_.end(), std::back_inserter(letters->chars_),
                     [](char32_t c) { return !isWhite(c); });
        letters->segment();
        letters_ = std::move(letters);
    }
}

void PaletteText::segment() {
    starts_.clear();
    starts_.reserve(chars_.size() + 1);
    const bool ascii = std::all_of(chars_.begin(), chars_.end(), [](char32_t c) { return c < 0x80; });
    icu::BreakIterator* breaks = ascii ? nullptr : characterBreaks();
    if (!breaks) {
        for (std::size_t i = 0; i < chars_.size(); ++i)
            if (i == 0 || chars_[i] != U'\n' || chars_[i - 1] != U'\r') starts_.push_back(static_cast<std::uint32_t>(i));
    } else {
        icu::UnicodeString wide = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(chars_.data()),
                                                                static_cast<int32_t>(chars_.size()));
        breaks->setText(wide);
        // Boundaries come in UTF-16 units; walk the code points alongside.
        int32_t unit = 0;
        std::uint32_t index = 0;
        for (int32_t boundary = breaks->first(); boundary != icu::BreakIterator::DONE && boundary < wide.length();
             boundary = breaks->next()) {
            while (unit < boundary) {
                unit += U16_LENGTH(wide.char32At(unit));
                ++index;
            }
            starts_.push_back(index);
        }
    }
    starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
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

    auto isStart = [&t](std::size_t at) { return std::binary_search(t.starts_.begin(), t.starts_.end(), at); };
    if (const std::size_t at = firstPlace(q.chars_, t.chars_, isStart); at != std::u32string::npos) {
        if (at == 0) return 800 - extra;
        auto character = std::upper_bound(t.starts_.begin(), t.starts_.end(), at - 1) - 1;
        bool afterLetter = u_hasBinaryProperty(static_cast<UChar32>(t.chars_[*character]), UCHAR_ALPHABETIC);
        return (afterLetter ? 400 : 500) - extra;
    }
    if (!loosely) return std::nullopt;

    const PaletteText& letters = q.letters_ ? *q.letters_ : q;
    if (letters.empty()) return std::nullopt;
    auto same = [](const PaletteText& a, std::size_t i, const PaletteText& b, std::size_t j) {
        const std::size_t from = a.starts_[i], n = a.starts_[i + 1] - from;
        return n == b.starts_[j + 1] - b.starts_[j] &&
               std::equal(a.chars_.data() + from, a.chars_.data() + from + n, b.chars_.data() + b.starts_[j]);
    };
    std::size_t matched = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    const std::size_t length = t.length(), wanted = letters.length();
    for (std::size_t i = 0; i < length && matched < wanted; ++i) {
        if (!same(t, i, letters, matched)) continue;
        if (matched == 0) first = i;
        last = i;
        ++matched;
    }
    if (matched < wanted) return std::nullopt;
    const auto gaps = static_cast<int>(std::min<std::size_t>(last - first + 1 - matched, 1000));
    return std::max(1, 200 - 4 * gaps);
}

}  // namespace velto::kit
