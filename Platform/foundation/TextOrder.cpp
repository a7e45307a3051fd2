/*
 * Puts both texts into one composed form and compares the resulting bytes, so the order depends on
 * no locale. On invalid UTF-8 or an ICU failure the input's own bytes are used instead.
 */
#include "Platform/foundation/TextOrder.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Utf8.h"

namespace velto::platform {

std::string composed(std::string_view text) {
    if (!isValidUtf8(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (nfc->isNormalized(source, status) && U_SUCCESS(status)) return std::string(text);
    // The check above may have left a failure in status, and ICU calls do nothing when handed one.
    status = U_ZERO_ERROR;
    icu::UnicodeString out = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string bytes;
    out.toUTF8String(bytes);
    return bytes;
}

int compareText(std::string_view a, std::string_view b) {
    // UTF-8's byte order is its code points' order.
    return composed(a).compare(composed(b));
}

}  // namespace velto::platform
