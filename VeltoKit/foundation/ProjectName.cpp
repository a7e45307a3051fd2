/*
 * Makes a readable project name from a path or slug: it keeps the last path piece, splits that
 * into words, and words each one through a table or by raising its first letter.
 */
#include "VeltoKit/foundation/ProjectName.h"

#include <map>
#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Text.h"

namespace velto::kit {
namespace {

// Empty pieces are dropped, so "a//b" gives "a" and "b". The views point into text and are valid
// only as long as it is.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is closed like the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && separators.find(text[i]) == std::string_view::npos) continue;
        if (i > start) out.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return out;
}

// The first character in its full upper case (ß becomes SS); the rest as written.
std::string capitalised(std::string_view word) {
    int32_t end = 0;
    UChar32 c = 0;
    // Reads a whole UTF-8 character, not a byte, and moves end past it; c is negative when the
    // bytes are malformed.
    U8_NEXT(word.data(), end, static_cast<int32_t>(word.size()), c);
    if (c < 0) return std::string(word);
    std::string first;
    // The root locale keeps the result the same whatever the user's language.
    icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(first);
    return first + std::string(word.substr(static_cast<std::size_t>(end)));
}

}  // namespace

std::string projectName(std::string_view id) {
    static const std::map<std::string, std::string> table = {
        {"mcp", "MCP"}, {"tv", "TV"},   {"3d", "3D"},   {"espn", "ESPN"},
        {"ai", "AI"},   {"api", "API"}, {"ios", "iOS"}, {"imagegen", "Image Generator"},
    };
    auto pieces = split(id, "/");
    // An id that is empty or only slashes has no pieces and is used whole.
    std::string_view kept = pieces.empty() ? id : pieces.back();
    std::string out;
    for (auto word : split(kept, "-_")) {
        if (!out.empty()) out += ' ';
        // The table's words are ASCII, so lowering ASCII letters finds every spelling of them.
        auto found = table.find(platform::asciiLowercased(word));
        // "apps/my-tv_guide" becomes "My TV Guide".
        out += found != table.end() ? found->second : capitalised(word);
    }
    return out;
}

}  // namespace velto::kit
