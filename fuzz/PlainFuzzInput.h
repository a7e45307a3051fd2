#pragma once
// How a fuzz input drives the plain texts and the palette's scoring, shared by the fuzz target and the
// test that replays what it found. The first byte picks the feed entry's kind; the rest, split at 0x1F,
// gives why, detail, taskId, plain, details, text and a second text for scoring (a missing piece is
// absent). Promises: no text behind details is blank; a note has no mark left at either end; a job line
// without separators at most loses an unclosed parenthesis; a score lies within 1 to 1000 and a text
// matches itself exactly. The pieces are also the palette's items (each piece a title, the next its term,
// the groups in turn): a search by a piece's title finds that item among the two its group shows, and
// no section but the pages of a blank query holds more than asked.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/approvals/PaletteIndex.h"
#include "VeltoKit/approvals/PaletteMatch.h"
#include "VeltoKit/approvals/PlainFeedText.h"
#include "VeltoKit/approvals/PlainJobLine.h"
#include "VeltoKit/approvals/PlainNote.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runPlainInput(const std::uint8_t* data, std::size_t size) {
    using namespace kit;
    if (size == 0) return {};
    const std::string bytes =
        platform::utf8WithReplacement(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        auto at = bytes.find('\x1f', from);
        pieces.push_back(std::string_view(bytes).substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    auto piece = [&](std::size_t i) -> std::optional<std::string> {
        return i < pieces.size() ? std::optional(std::string(pieces[i])) : std::nullopt;
    };

    FeedEntry entry;
    entry.kind = allFeedKinds[data[0] % allFeedKinds.size()];
    entry.why = pieces[0];
    entry.detail = piece(1);
    entry.taskId = piece(2);
    entry.setPlain(piece(3));
    entry.details = piece(4).value_or("");
    entry.text = piece(5);
    (void)plainTitle(entry);
    (void)plainExplanation(entry);
    if (auto shown = technicalDetail(entry); shown && platform::trimWhitespace(*shown).empty())
        return "a blank technical detail";

    for (const std::string_view text : pieces) {
        if (auto note = plainNote(text)) {
            constexpr std::string_view marks = " ;:,.-";
            if (note->empty() || marks.find(note->front()) != std::string_view::npos ||
                marks.find(note->back()) != std::string_view::npos || note->ends_with("\u00B7"))
                return "a note with a mark left at an end";
        }
        bool separated = text.find(", ") != std::string::npos || text.find("; ") != std::string::npos ||
                         text.find(". ") != std::string::npos;
        auto line = PlainJobLine::line(text);
        if (!separated && line != text && line != PlainJobLine::dropUnclosedParenthesis(text))
            return "a plain job line changed a single piece";
    }

    // Each text folded once: scoring two texts is scoring their folded forms, and a long piece costs
    // its folding once rather than at every score.
    const PaletteText why(entry.why);
    const PaletteText other = pieces.size() > 6 ? PaletteText(pieces[6]) : why;
    for (bool loosely : {true, false}) {
        if (auto score = PaletteMatch::score(why, other, loosely); score && (*score < 1 || *score > 1000))
            return "a score out of range";
        if (!why.empty() && PaletteMatch::score(why, why, loosely) != 1000) return "a text that doesn't match itself";
    }

    std::vector<PaletteItem> list;
    list.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PaletteGroup group = allPaletteGroups[i % allPaletteGroups.size()];
        // Made in its place in the list, not moved there.
        PaletteItem& item = list.emplace_back(PaletteTarget::page(std::to_string(i)), group, std::string(pieces[i]));
        if (i + 1 < pieces.size()) item.terms.emplace_back(pieces[i + 1]);
        if (group == PaletteGroup::chats) item.updatedAt = platform::Date{static_cast<double>(i)};
    }
    const PaletteCatalog catalog(std::move(list));
    const std::vector<PaletteItem>& items = catalog.items();
    // A search is a function of the catalog and the query: a title that comes again (pieces often
    // repeat) is checked against the sections found for it the first time.
    struct Searched {
        std::string_view title;
        std::vector<PaletteSection> sections;
        bool folded;
    };
    std::vector<Searched> searched;
    for (std::size_t i = 0; i < items.size() && i < 8; ++i) {
        // A blank query lists every page.
        const bool blank = platform::trimWhitespace(items[i].title).empty();
        auto seen = std::find_if(searched.begin(), searched.end(), [&](const Searched& s) { return s.title == items[i].title; });
        if (seen == searched.end()) {
            // The first title is the entry's why, folded above.
            std::optional<PaletteText> own;
            const PaletteText& query = i == 0 ? why : own.emplace(items[i].title);
            searched.push_back({items[i].title, catalog.search(query, 2, 2), !blank && !query.empty()});
            seen = searched.end() - 1;
            for (const auto& section : seen->sections)
                if (section.items.empty() || (section.items.size() > 2 && !(blank && section.group == PaletteGroup::pages)))
                    return "a palette section of the wrong size";
        }
        if (!seen->folded) continue;
        // Its own title scores an item 1000, the most any item scores, and equals keep their order in the
        // list: only an earlier item of its group may come first, and the first eight (the groups in
        // turn) hold at most one such.
        const bool found = std::any_of(seen->sections.begin(), seen->sections.end(), [&](const PaletteSection& section) {
            return section.group == items[i].group && std::any_of(section.items.begin(), section.items.end(), [&](const PaletteItem& item) {
                       return item.target == items[i].target;
                   });
        });
        if (!found) return "a palette search that misses an item by its own title";
    }
    return {};
}

}  // namespace velto::fuzz
