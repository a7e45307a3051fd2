#include "Platform/foundation/TextSearch.h"

#include <unicode/coll.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "Platform/foundation/Text.h"

namespace velto::platform {

struct CaseInsensitiveFinder::Search {
    std::unique_ptr<icu::Collator> collator;
    icu::UnicodeString pattern;
    // Made at the first text and pointed at each next one: building it reads the pattern's tables again.
    std::unique_ptr<icu::StringSearch> finder;
    // The query when it and the locale's rules leave nothing to collate in printable ASCII: every such
    // character then weighs apart from all others but its other case, so an ASCII text is searched
    // byte by byte (most texts are, and a collator search costs a hundred times more).
    std::optional<std::string> plain;
};

namespace {

bool printableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}


}  // namespace

CaseInsensitiveFinder::CaseInsensitiveFinder(std::string_view query, const char* locale, bool accentsToo)
    : empty_(query.empty()) {
    if (empty_) return;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    // The C locale's collation orders capitals apart from small letters; it names no language, so the
    // root's rules stand in for it.
    if (std::string_view(where.getName()) == "en_US_POSIX") where = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    auto search = std::make_unique<Search>();
    search->collator.reset(icu::Collator::createInstance(where, status));
    if (U_FAILURE(status) || !dynamic_cast<icu::RuleBasedCollator*>(search->collator.get())) return;
    // Secondary strength: accents count, case doesn't; primary: neither counts.
    search->collator->setStrength(accentsToo ? icu::Collator::PRIMARY : icu::Collator::SECONDARY);
    search->pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(query.data(), static_cast<int32_t>(query.size())));
    if (printableAscii(query) && static_cast<icu::RuleBasedCollator*>(search->collator.get())->getRules().isEmpty()) {
        search->plain.emplace(query.size(), '\0');
        std::transform(query.begin(), query.end(), search->plain->begin(), asciiLower);
    }
    search_ = std::move(search);
}

CaseInsensitiveFinder::~CaseInsensitiveFinder() = default;

bool CaseInsensitiveFinder::foundIn(std::string_view text) const {
    if (empty_) return true;
    if (!search_ || text.empty()) return false;
    if (search_->plain && printableAscii(text)) {
        const std::string& q = *search_->plain;
        return std::search(text.begin(), text.end(), q.begin(), q.end(),
                           [](char a, char b) { return asciiLower(a) == b; }) != text.end();
    }
    auto haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    if (!search_->finder) {
        auto made = std::make_unique<icu::StringSearch>(
            search_->pattern, haystack, static_cast<icu::RuleBasedCollator*>(search_->collator.get()), nullptr, status);
        if (U_FAILURE(status)) return false;
        search_->finder = std::move(made);
    } else {
        search_->finder->setText(haystack, status);
        if (U_FAILURE(status)) return false;
    }
    int32_t at = search_->finder->first(status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
}

bool standardContains(std::string_view text, std::string_view query, const char* locale) {
    return CaseInsensitiveFinder(query, locale, true).foundIn(text);
}

namespace {

icu::UnicodeString wide(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The locale asked for; the C locale names no language, so the root stands in for it.
icu::Locale peopleLocale(const char* locale) {
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    if (std::string_view(where.getName()) == "en_US_POSIX") where = icu::Locale::getRoot();
    return where;
}

}  // namespace

std::string listWords(const std::vector<std::string>& items, const char* locale) {
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(where, ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> pieces;
    pieces.reserve(items.size());
    for (const auto& item : items) pieces.push_back(wide(item));
    icu::UnicodeString joined;
    if (U_SUCCESS(status) && formatter) formatter->format(pieces.data(), static_cast<int32_t>(pieces.size()), joined, status);
    std::string out;
    if (U_FAILURE(status) || !formatter) {
        // Without the locale's data the English form stands in.
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out += items.size() == 2 ? " and " : (i + 1 == items.size() ? ", and " : ", ");
            out += items[i];
        }
        return out;
    }
    joined.toUTF8String(out);
    return out;
}

struct LocalizedOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
};

LocalizedOrder::LocalizedOrder(Kind kind, const char* locale) : collation_(std::make_unique<Collation>()) {
    UErrorCode status = U_ZERO_ERROR;
    collation_->collator.reset(icu::Collator::createInstance(peopleLocale(locale), status));
    if (U_FAILURE(status) || !collation_->collator) {
        collation_->collator.reset();
        return;
    }
    // Secondary strength: accents count, case doesn't.
    collation_->collator->setStrength(icu::Collator::SECONDARY);
    if (kind == Kind::standard) collation_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
}

LocalizedOrder::~LocalizedOrder() = default;

int LocalizedOrder::compare(std::string_view a, std::string_view b) const {
    if (!collation_->collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collation_->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                           icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                           status);
    if (U_FAILURE(status)) return a.compare(b);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace velto::platform
