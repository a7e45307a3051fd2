/*
 * Hands each call straight to the platform's text functions. The views returned by splitting and
 * trimming own no text, so the caller's text must outlive them.
 */
#include "VeltoKit/setup/text/SetupText.h"

#include "Platform/foundation/Utf8.h"

namespace velto::kit::setup {

std::vector<std::string_view> splitLines(std::string_view text) { return platform::splitAtLineBreaks(text); }

std::string_view trimBlanks(std::string_view text) { return platform::trimBlanks(text); }

std::string_view trimWhitespace(std::string_view text) { return platform::trimWhitespace(text); }

std::string validUtf8(std::string_view bytes) { return platform::utf8WithReplacement(bytes); }

}  // namespace velto::kit::setup
