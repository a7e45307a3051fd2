#include "VeltoKit/library/SkillSymbols.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>
#include <vector>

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

// The longest runs of Unicode letters and numbers.
std::vector<std::string> symbolWords(std::string_view text) {
    const icu::UnicodeString wide =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<std::string> out;
    icu::UnicodeString run;
    auto flush = [&] {
        if (run.isEmpty()) return;
        std::string word;
        run.toUTF8String(word);
        out.push_back(std::move(word));
        run.remove();
    };
    for (int32_t i = 0; i < wide.length(); i = wide.moveIndex32(i, 1)) {
        const UChar32 c = wide.char32At(i);
        if (letterOrNumber(c))
            run.append(c);
        else
            flush();
    }
    flush();
    return out;
}

}  // namespace

std::optional<std::string> SkillSymbols::symbol(std::string_view name, std::string_view id) {
    const std::vector<std::string> words = symbolWords(platform::lowercased(std::string(name) + " " + std::string(id)));
    // The first row with a keyword that some word starts with.
    const auto& rows = symbolRows();
    std::size_t first = rows.size();
    for (const auto& word : words) {
        for (const auto& [row, keyword] : keywordsByFirstByte()[static_cast<unsigned char>(word.front())]) {
            if (row >= first) break;
            if (word.starts_with(keyword)) {
                first = row;
                break;
            }
        }
        if (first == 0) break;
    }
    if (first == rows.size()) return std::nullopt;
    return std::string(rows[first].symbol);
}

}  // namespace velto::kit
