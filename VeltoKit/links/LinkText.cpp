/*
 * Walks the text once, byte by byte, and gives up at the first byte or broken escape a URL can't
 * hold.
 */
#include "VeltoKit/links/LinkText.h"

#include <cstring>

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Text.h"

namespace velto::kit::links {

// Empty text fails too. strchr also matches the terminating zero of its list, so a zero byte is
// ruled out before the lookup.
bool isUrlText(std::string_view text) {
    static const char allowed[] = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || platform::hexValue(text[i + 1]) < 0 || platform::hexValue(text[i + 2]) < 0) return false;
            i += 2;
        } else if (!platform::isAsciiLetterOrDigit(c) && (c == 0 || !std::strchr(allowed, c))) {
            return false;
        }
    }
    return !text.empty();
}

}  // namespace velto::kit::links
