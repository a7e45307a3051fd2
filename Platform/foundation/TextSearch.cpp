#include "Platform/foundation/TextSearch.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <memory>

namespace velto::platform {

bool standardContains(std::string_view text, std::string_view query, const char* locale) {
    if (query.empty()) return true;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(where, status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !rules) return false;
    // Primary strength: case and accents make no difference.
    rules->setStrength(icu::Collator::PRIMARY);
    auto pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(query.data(), static_cast<int32_t>(query.size())));
    auto haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (haystack.isEmpty()) return false;
    icu::StringSearch finder(pattern, haystack, rules, nullptr, status);
    if (U_FAILURE(status)) return false;
    int32_t at = finder.first(status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
}

struct CaseInsensitiveFinder::Search {
    std::unique_ptr<icu::Collator> collator;
    icu::UnicodeString pattern;
};

CaseInsensitiveFinder::CaseInsensitiveFinder(std::string_view query, const char* locale) : empty_(query.empty()) {
    if (empty_) return;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    // The C locale's collation orders capitals apart from small letters; it names no language, so the
    // root's rules stand in for it.
    if (std::string_view(where.getName()) == "en_US_POSIX") where = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    auto search = std::make_unique<Search>();
    search->collator.reset(icu::Collator::createInstance(where, status));
    if (U_FAILURE(status) || !dynamic_cast<icu::RuleBasedCollator*>(search->collator.get())) return;
    // Secondary strength: accents count, case doesn't.
    search->collator->setStrength(icu::Collator::SECONDARY);
    search->pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(query.data(), static_cast<int32_t>(query.size())));
    search_ = std::move(search);
}

CaseInsensitiveFinder::~CaseInsensitiveFinder() = default;

bool CaseInsensitiveFinder::foundIn(std::string_view text) const {
    if (empty_) return true;
    if (!search_ || text.empty()) return false;
    auto haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    icu::StringSearch finder(search_->pattern, haystack, static_cast<icu::RuleBasedCollator*>(search_->collator.get()),
                             nullptr, status);
    if (U_FAILURE(status)) return false;
    int32_t at = finder.first(status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
}

}  // namespace velto::platform
