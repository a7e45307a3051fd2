/*
 * Lower-cases UTF-8 by way of ICU's UTF-16 string, with the root locale so that system language
 * settings don't change the result.
 */
#include "VeltoKit/approvals/ApprovalText.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velto::kit::approvals {

std::string fullLowered(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace velto::kit::approvals
