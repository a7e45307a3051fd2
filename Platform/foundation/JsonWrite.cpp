#include "Platform/foundation/JsonWrite.h"

namespace velto::platform::json {

namespace {

// Counts the brackets outside strings; the parser itself would build every level before anything
// could be refused.
bool nestsWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<nlohmann::json> parseForChange(std::string_view text) {
    if (!nestsWithin(text, deepestNesting)) return std::nullopt;
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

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
