#include "Platform/foundation/WordsLocale.h"

#include <string_view>

#include <unicode/locid.h>

namespace velto::platform {

icu::Locale wordsLocale(const icu::Locale& user) {
    if (user.isBogus()) return icu::Locale("en");
    if (std::string_view(user.getLanguage()) == "en") return user;
    // Only the region: another language's script, variant or calendar would put its own names in.
    return icu::Locale("en", user.getCountry());
}

void useWordsLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(wordsLocale(icu::Locale::getDefault()), status);
}

}  // namespace velto::platform
