#include "VeltoKit/library/SkillSymbols.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <utility>
#include <vector>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {
namespace {

struct SymbolRow {
    std::string_view symbol;
    std::vector<std::string_view> keywords;
};

const std::vector<SymbolRow>& symbolRows() {
    static const std::vector<SymbolRow> rows = {
        {"rectangle.and.text.magnifyingglass", {"screen", "screenshot", "ui"}},
        {"printer", {"3d", "print", "slice", "filament"}},
        {"checkmark.seal", {"review", "audit", "verify"}},
        {"photo", {"image", "picture", "photo", "draw", "illustrat", "icon"}},
        {"appletvremote.gen4", {"tv", "remote", "channel"}},
        {"shippingbox", {"release", "ship", "deploy", "publish"}},
        {"dollarsign.circle", {"budget", "money", "spend", "finance", "pay", "credit"}},
        {"magnifyingglass", {"research", "compare", "search", "find"}},
        {"note.text", {"meeting", "note", "minutes"}},
        {"list.bullet.clipboard", {"plan", "board", "todo", "task"}},
        {"text.quote", {"word", "writ", "plain", "tone"}},
        {"play.rectangle", {"video", "watch", "film"}},
        {"envelope", {"mail", "email", "inbox"}},
        {"chevron.left.forwardslash.chevron.right", {"code", "swift", "program"}},
    };
    return rows;
}

// Each row's keywords by their first byte, rows in order: a word is held only against the keywords it
// may start with.
using Keyed = std::vector<std::pair<std::size_t, std::string_view>>;
const std::array<Keyed, 256>& keywordsByFirstByte() {
    static const std::array<Keyed, 256> table = [] {
        std::array<Keyed, 256> out;
        const auto& rows = symbolRows();
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (std::string_view keyword : rows[row].keywords)
                out[static_cast<unsigned char>(keyword.front())].emplace_back(row, keyword);
        return out;
    }();
    return table;
}

bool letterOrNumber(UChar32 c) {
    const auto type = U_GET_GC_MASK(c);
    return (type & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// ASCII letters and digits are the only ASCII bytes of a word; a byte from 0x80 may start a longer
// character that is a letter or number, so only there is a character read.
constexpr platform::ByteSet asciiWordBytes = platform::ByteSet().add('a', 'z').add('A', 'Z').add('0', '9');
constexpr platform::ByteSet wordStarts = platform::ByteSet(asciiWordBytes).add(0x80, 0xFF);

// The end of the run of Unicode letters and numbers from `at`; `at` itself when none starts there.
int32_t runEnd(std::string_view text, int32_t at) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    while (at < length) {
        at = static_cast<int32_t>(asciiWordBytes.span(text, static_cast<std::size_t>(at)));
        if (at == length || s[at] < 0x80) break;
        int32_t next = at;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !letterOrNumber(c)) break;
        at = next;
    }
    return at;
}

}  // namespace

std::optional<std::string> SkillSymbols::symbol(std::string_view name, std::string_view id) {
    const std::string text = platform::lowercased(std::string(name) + " " + std::string(id));
    // The first row with a keyword that some word (a longest run of letters and numbers) starts with;
    // the words are read where they lie, and bytes that aren't UTF-8 end a word like any other mark.
    const auto& rows = symbolRows();
    std::size_t first = rows.size();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length && first != 0;) {
        const int32_t end = runEnd(text, at);
        if (end == at) {
            if (bytes[at] < 0x80) {
                // ASCII marks start no word: on to the next byte that may.
                const std::size_t next = wordStarts.find(text, static_cast<std::size_t>(at) + 1);
                at = next == std::string_view::npos ? length : static_cast<int32_t>(next);
                continue;
            }
            UChar32 c;
            U8_NEXT(bytes, at, length, c);
            continue;
        }
        const std::string_view word(text.data() + at, static_cast<std::size_t>(end - at));
        for (const auto& [row, keyword] : keywordsByFirstByte()[static_cast<unsigned char>(word.front())]) {
            if (row >= first) break;
            if (word.starts_with(keyword)) {
                first = row;
                break;
            }
        }
        at = end;
    }
    if (first == rows.size()) return std::nullopt;
    return std::string(rows[first].symbol);
}

}  // namespace velto::kit
