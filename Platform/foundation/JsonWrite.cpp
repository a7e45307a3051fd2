#include "Platform/foundation/JsonWrite.h"

namespace velto::platform::json {

std::string escapeSlashes(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size() + 8);
    bool inString = false, escaped = false;
    for (char c : encoded) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            } else if (c == '/') {
                out += '\\';
            }
        } else if (c == '"') {
            inString = true;
        }
        out += c;
    }
    return out;
}

}  // namespace velto::platform::json
