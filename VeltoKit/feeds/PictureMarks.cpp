#include "VeltoKit/feeds/PictureMarks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <unicode/utext.h>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/CharacterBreaks.h"
#include "Platform/foundation/NextByte.h"
#include "Platform/foundation/Text.h"

namespace velto::kit {

namespace {

// Where characters as the user sees them begin (one byte per place, the end included), so that a
// bracket with a combining mark on it, or the line feed of a CR LF pair, is not taken for a bracket or a
// line break. Between two ASCII bytes a character always begins but inside CR LF, so the thread's
// iterator walks only the stretches around other bytes, from and to such a place; stretches with
// little ASCII between them are walked as one. Out of line, so the fuzz build can leave this byte scan
// out of its coverage by name.
[[gnu::noinline]] std::vector<char> characterStarts(std::string_view text) {
    constexpr std::size_t apart = 64;
    const std::size_t n = text.size();
    std::vector<char> starts(n + 1, 1);
    for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1))
        if (i + 1 < n && text[i + 1] == '\n') starts[i + 1] = 0;
    icu::BreakIterator* breaks = platform::threadCharacterBreaks();
    for (std::size_t done = 0, i = platform::nextNonAscii(text, 0); i < n; i = platform::nextNonAscii(text, done)) {
        // From the last place before i between two ASCII bytes, or where the last stretch ended.
        std::size_t from = i > done ? i - 1 : done;
        if (from > done && !starts[from]) --from;
        // To the first such place after i that a long run of ASCII follows, or the end.
        std::size_t to = n;
        for (std::size_t at = i + 1;;) {
            const std::size_t ascii = platform::nextAscii(text, at);
            if (ascii >= n) break;
            const std::size_t other = platform::nextNonAscii(text, ascii);
            const std::size_t place = starts[ascii + 1] ? ascii + 1 : ascii + 2;
            if (place < other && (other == n || other - place >= apart)) {
                to = place;
                break;
            }
            at = other;
        }
        char* const mine = starts.data() + from;
        if (to > from + 1) std::memset(mine + 1, 0, to - from - 1);
        const std::string_view stretch = text.substr(from, to - from);
        UErrorCode status = U_ZERO_ERROR;
        UText* ut = utext_openUTF8(nullptr, stretch.data(), static_cast<int64_t>(stretch.size()), &status);
        if (breaks && U_SUCCESS(status)) {
            breaks->setText(ut, status);
            if (U_SUCCESS(status))
                for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next()) mine[at] = 1;
        }
        utext_close(ut);
        done = to;
    }
    return starts;
}

bool isLocal(std::string_view target) {
    target = platform::trimSpacesAndTabs(target);
    if (target.empty()) return false;
    for (std::string_view web : {"http://", "https://", "data:", "//"}) {
        if (platform::startsWithIgnoringAsciiCase(target, web)) return false;
    }
    return true;
}

constexpr std::size_t none = std::string_view::npos;

// The bytes a mark's brackets are paired over, looked up in a table: brackets run dense in the texts
// that hold marks, where a search for each kind would cost more than the look.
constexpr platform::ByteSet bracketBytes("[]()\n");

}  // namespace

std::string PictureMarks::removing(std::string_view text) {
    if (text.find("![") == none) return std::string(text);
    const std::vector<char> starts = characterStarts(text);
    const std::size_t n = text.size();
    // A byte that is a whole character on its own.
    const char* const begins = starts.data();
    auto single = [begins](std::size_t i) { return begins[i] && begins[i + 1]; };

    // Every bracket's partner on its line, found in one pass with a stack per kind: the same partner a
    // walk from the opening bracket that counts only its own kind would find. Kept for the openers
    // alone, in the order they come, so a text of few brackets costs no slot per byte; a "[" also keeps
    // the "(" right after its partner, the only other opener a mark asks for.
    struct Opener {
        std::size_t at;
        std::size_t partner = none;
        std::size_t roundAfter = none;
    };
    std::vector<Opener> openers;
    // Texts that hold marks run dense with brackets: room for one opener in eight bytes saves most of
    // the copies of growing.
    openers.reserve(n / 8);
    std::vector<std::size_t> squares, rounds;
    std::size_t lastShut = none, lastShutOpener = none;
    for (std::size_t i = bracketBytes.find(text, 0); i != none; i = bracketBytes.find(text, i + 1)) {
        if (!single(i)) continue;
        switch (text[i]) {
            case '\n': squares.clear(); rounds.clear(); break;
            case '[': squares.push_back(openers.size()); openers.push_back({i}); break;
            case '(':
                if (lastShut != none && lastShut + 1 == i) openers[lastShutOpener].roundAfter = openers.size();
                rounds.push_back(openers.size());
                openers.push_back({i});
                break;
            case ']':
                if (!squares.empty()) {
                    openers[squares.back()].partner = i;
                    lastShut = i;
                    lastShutOpener = squares.back();
                    squares.pop_back();
                }
                break;
            case ')':
                if (!rounds.empty()) { openers[rounds.back()].partner = i; rounds.pop_back(); }
                break;
            default: break;
        }
    }
    // Marks are looked at in the order they come, so their openers are found walking forward.
    std::size_t seen = 0;
    auto openerAt = [&](std::size_t i) {
        while (seen < openers.size() && openers[seen].at < i) ++seen;
        return seen < openers.size() && openers[seen].at == i ? seen : none;
    };

    std::string result;
    result.reserve(n);
    bool removed = false;
    std::size_t rest = 0;
    for (;;) {
        const std::size_t at = text.find("![", rest);
        if (at == none) break;
        result.append(text, rest, at - rest);
        std::size_t end = none;
        // "!" and "[" must each be characters of their own for the pair to open a mark.
        if (single(at) && single(at + 1)) {
            const std::size_t square = openerAt(at + 1);
            const std::size_t close = square == none ? none : openers[square].partner;
            if (close != none && close + 1 < n && text[close + 1] == '(' && single(close + 1)) {
                const std::size_t round = openers[square].roundAfter;
                const std::size_t shut = round == none ? none : openers[round].partner;
                if (shut != none && isLocal(text.substr(close + 2, shut - close - 2))) end = shut;
            }
        }
        if (end != none) {
            removed = true;
            rest = end + 1;
        } else {
            result.append("![");
            rest = at + 2;
        }
    }
    if (!removed) return std::string(text);
    result.append(text, rest);

    // Lines split only at line feeds that are characters of their own: one always ends its character,
    // and begins it unless a carriage return comes right before.
    std::string lines;
    lines.reserve(result.size());
    std::size_t from = 0;
    for (std::size_t i = result.find('\n');; i = result.find('\n', i + 1)) {
        if (i == std::string::npos) i = result.size();
        else if (i > 0 && result[i - 1] == '\r') continue;
        if (from > 0) lines.push_back('\n');
        lines.append(platform::trimSpacesAndTabs(std::string_view(result).substr(from, i - from)));
        if (i == result.size()) break;
        from = i + 1;
    }
    return std::string(platform::trimAscii(lines, platform::xmlWhitespace));
}

std::vector<ReplyBlock> PictureMarks::removing(const std::vector<ReplyBlock>& blocks) {
    std::vector<ReplyBlock> out;
    out.reserve(blocks.size());
    for (const ReplyBlock& b : blocks) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, ReplyBlock::Code>) {
                    out.push_back(b);
                } else if constexpr (std::is_same_v<T, ReplyBlock::List>) {
                    ReplyBlock::List list{v.ordered, v.start, {}};
                    for (const auto& item : v.items) {
                        std::string s = removing(item);
                        if (!s.empty()) list.items.push_back(std::move(s));
                    }
                    if (!list.items.empty()) out.emplace_back(std::move(list));
                } else if constexpr (std::is_same_v<T, ReplyBlock::Table>) {
                    ReplyBlock::Table table;
                    for (const auto& h : v.headers) table.headers.push_back(removing(h));
                    for (const auto& row : v.rows) {
                        ReplyBlock::Cells cells;
                        for (const auto& c : row) cells.push_back(removing(c));
                        table.rows.push_back(std::move(cells));
                    }
                    out.emplace_back(std::move(table));
                } else {
                    std::string s = removing(v.text);
                    if (!s.empty()) out.emplace_back(T{std::move(s)});
                }
            },
            b.value());
    }
    return out;
}

ReplyBlocks removingPictureMarks(const ReplyBlocks& blocks) {
    return ReplyBlocks(FrozenBlocks(PictureMarks::removing(blocks.frozen.toVector())), PictureMarks::removing(blocks.live),
                       ReplyBlocks::newSource());
}

}  // namespace velto::kit
