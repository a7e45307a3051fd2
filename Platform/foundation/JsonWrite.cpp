#include "Platform/foundation/JsonWrite.h"

namespace velto::platform::json {

namespace {

// Follows a JSON text one character at a time: outside every string, a string's quote, an escape (the
// backslash or the character it escapes), or a string's own character.
class StringWalk {
public:
    enum class Place { outside, quote, escape, inside };
    Place step(char c) {
        if (!inString_) {
            if (c != '"') return Place::outside;
            inString_ = true;
            return Place::quote;
        }
        if (escaped_) {
            escaped_ = false;
            return Place::escape;
        }
        if (c == '\\') {
            escaped_ = true;
            return Place::escape;
        }
        if (c == '"') {
            inString_ = false;
            return Place::quote;
        }
        return Place::inside;
    }

private:
    bool inString_ = false, escaped_ = false;
};

// Counts the brackets outside strings; the parser itself would build every level before anything
// could be refused.
bool nestsWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    StringWalk walk;
    for (char c : text) {
        if (walk.step(c) != StringWalk::Place::outside) continue;
        if (c == '[' || c == '{') {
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
    StringWalk walk;
    for (char c : encoded) {
        if (walk.step(c) == StringWalk::Place::inside && c == '/') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace velto::platform::json
