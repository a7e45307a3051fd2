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

}  // namespace velto::platform
