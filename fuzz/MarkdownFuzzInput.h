#pragma once
// How a fuzz input drives the markdown reader, shared by the fuzz target and the test that replays the
// inputs it found: the first byte says how the rest is cut into pieces. Fed piece by piece, the reader
// must give the blocks of the whole text and its frozen blocks must only grow (earlier snapshots keep
// theirs); after the 1st, 2nd, 4th, 8th ... piece a snapshot must read as the text so far read afresh
// (and, without fences, as that text with its half line ended) and reading the open blocks must leave the
// reader unchanged; a text without marks must pass `plainInline` as it is, and a line starting with
// invalid UTF-8 must never read as a heading, list or quote.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/worklog/ReplyBlocks.h"

namespace velto::fuzz {

inline std::string runMarkdownInput(const std::uint8_t* data, std::size_t size) {
    using namespace kit;
    if (size == 0) return {};
    // Long inputs come in longer pieces: each snapshot reads the half-received line again.
    const std::size_t step = (data[0] % 64 + 1) * std::max<std::size_t>(1, size / 16384);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Whether a snapshot holds, block by block, what a reader reads now; neither is copied block by block.
    const auto readsAs = [](const ReplyBlocks& shot, const MarkdownReader& r) {
        const ReplyBlocks now = r.snapshot();
        if (shot.count() != now.count()) return false;
        for (std::size_t i = 0; i < shot.count(); ++i)
            if (!(shot[i] == now[i])) return false;
        return true;
    };

    MarkdownReader reader;
    std::vector<ReplyBlocks> shots;
    // A snapshot is taken after every piece of the first 64 and then after about 256 pieces spread over
    // the rest; the frozen blocks are counted after every piece.
    const std::size_t pieces = (text.size() + step - 1) / step;
    const std::size_t every = std::max<std::size_t>(1, pieces / 256);
    std::size_t frozenBefore = 0;
    for (std::size_t from = 0, piece = 0; from < text.size(); from += step, ++piece) {
        // The checks that read the whole text so far run after some pieces only, so a long half line
        // costs the target no more than it costs the reader.
        const bool check = (piece & (piece - 1)) == 0;
        if (check) {
            const auto open = reader.open();
            const auto pending = reader.pending();
            const auto frozen = reader.finished().size();
            const ReplyBlocks shot = reader.snapshot();
            if (!(reader.open() == open) || reader.pending() != pending || reader.finished().size() != frozen)
                return "reading the open blocks changed the reader";
            // One fresh reader reads the text so far, then the line feed that ends its half line.
            MarkdownReader fresh(text.substr(0, from));
            if (!readsAs(shot, fresh)) return "a snapshot that differs from the text so far read afresh";
            // Outside code the half line reads as the whole line it may become.
            if (text.substr(0, from).find("```") == std::string_view::npos) {
                fresh.append("\n");
                if (!readsAs(shot, fresh)) return "a half line that reads unlike the same line ended";
            }
        }
        if (reader.finished().size() < frozenBefore) return "frozen blocks that shrank";
        frozenBefore = reader.finished().size();
        if (check || piece < 64 || piece % every == 0) {
            const ReplyBlocks shot = reader.snapshot();
            if (shot.finished() != frozenBefore) return "a snapshot with other frozen blocks than the reader's";
            if (shots.size() < 8) shots.push_back(shot);
        }
        reader.append(text.substr(from, step));
    }
    const std::vector<ReplyBlock> whole = replyBlocks(text);
    const ReplyBlocks fed = reader.snapshot();
    bool sameAsWhole = fed.count() == whole.size();
    for (std::size_t i = 0; sameAsWhole && i < whole.size(); ++i) sameAsWhole = fed[i] == whole[i];
    if (!sameAsWhole) return "blocks fed in pieces that differ from the whole text's";
    for (const ReplyBlocks& shot : shots)
        for (std::size_t i = 0; i < shot.finished(); ++i)
            if (!(shot.frozen[i] == whole[i])) return "a frozen block that changed";
    (void)plainReply(whole);

    // Each mark is looked for on its own, so the text is searched by the C library, not a byte at a time.
    const std::string_view marks = "\\`*_~[&<";
    const bool marked = std::any_of(marks.begin(), marks.end(), [&](char m) { return text.find(m) != std::string_view::npos; });
    if (!marked && plainInline(text) != text)
        return "a text without marks that plainInline changed";

    // A line made of one invalid byte and a marker's tail is a paragraph.
    for (const char bad : {'\x80', '\xff', '\xc3'}) {
        const std::string line = std::string(1, bad) + " x\n";
        const auto blocks = replyBlocks(line + std::string(text.substr(0, 16)));
        if (blocks.empty() || !blocks.front().as<ReplyBlock::Text>()) return "invalid UTF-8 read as a marker";
    }
    return {};
}

}  // namespace velto::fuzz
