#include "VeltoKit/feeds/PictureMarks.h"

#include <vector>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

namespace {

// Where characters as the user sees them begin, so that a bracket with a combining mark on it, or the
// line feed of a CR LF pair, is not taken for a bracket or a line break.
std::vector<bool> characterStarts(std::string_view text) {
    std::vector<bool> starts(text.size() + 1, false);
    starts[text.size()] = true;
    platform::eachGrapheme(text, [&](std::size_t start, std::size_t) {
        starts[start] = true;
        return true;
    });
    return starts;
}

bool isLocal(std::string_view target) {
    target = platform::trimAscii(target, platform::spacesAndTabs);
    if (target.empty()) return false;
    const std::string lower = platform::asciiLowercased(target.substr(0, 8));
    for (std::string_view web : {"http://", "https://", "data:", "//"}) {
        if (std::string_view(lower).starts_with(web)) return false;
    }
    return true;
}

constexpr std::size_t none = std::string_view::npos;

}  // namespace

std::string PictureMarks::removing(std::string_view text) {
    if (text.find("![") == none) return std::string(text);
    const std::vector<bool> starts = characterStarts(text);
    const std::size_t n = text.size();
    // A byte that is a whole character on its own.
    auto single = [&](std::size_t i) { return starts[i] && starts[i + 1]; };

    // Every bracket's partner on its line, found in one pass with a stack per kind: the same partner a
    // walk from the opening bracket that counts only its own kind would find.
    std::vector<std::size_t> partner(n, none);
    std::vector<std::size_t> squares, rounds;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '[' && c != ']' && c != '(' && c != ')' && c != '\n') continue;
        if (!single(i)) continue;
        switch (c) {
            case '\n': squares.clear(); rounds.clear(); break;
            case '[': squares.push_back(i); break;
            case '(': rounds.push_back(i); break;
            case ']':
                if (!squares.empty()) { partner[squares.back()] = i; squares.pop_back(); }
                break;
            case ')':
                if (!rounds.empty()) { partner[rounds.back()] = i; rounds.pop_back(); }
                break;
            default: break;
        }
    }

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
            const std::size_t close = partner[at + 1];
            if (close != none && close + 1 < n && text[close + 1] == '(' && single(close + 1)) {
                const std::size_t shut = partner[close + 1];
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

    // Lines split only at line feeds that are characters of their own.
    const std::vector<bool> after = characterStarts(result);
    std::string lines;
    lines.reserve(result.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i <= result.size(); ++i) {
        const bool lineEnd = i == result.size() || (result[i] == '\n' && after[i] && after[i + 1]);
        if (!lineEnd) continue;
        if (from > 0) lines.push_back('\n');
        lines.append(platform::trimAscii(std::string_view(result).substr(from, i - from), platform::spacesAndTabs));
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
