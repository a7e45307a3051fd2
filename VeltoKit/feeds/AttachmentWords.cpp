/*
 * Words an attachment for display and builds the name it is saved under. The kind comes from the
 * attachment itself or else from its cleaned MIME type, and it supplies the title when there is no
 * name. For saving, fileName() passes the given name through BotFileNames::safe(), falls back to
 * the kind's word, and adds an ending looked up by MIME type. Names are shortened twice over, by
 * characters as a reader counts them and by bytes, and both cuts fall on whole characters.
 */
#include "VeltoKit/feeds/AttachmentWords.h"

#include <algorithm>
#include <map>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/PathName.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/ByteCount.h"

namespace velto::kit {

namespace {

// Byte offsets where characters (grapheme clusters) of valid UTF-8 end, the last being its size.
std::vector<std::size_t> characterEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    if (text.empty()) return ends;
    platform::eachGrapheme(text, [&](std::size_t, std::size_t end) {
        ends.push_back(end);
        return true;
    });
    // Callers rely on the last offset being the full size, so it is added if the walk stopped
    // before it.
    if (ends.empty() || ends.back() != text.size()) ends.push_back(text.size());
    return ends;
}

// Stem, dot and ending within the byte limit: stem characters go from the end (scalars inside one huge
// first character); with no room for any, the whole name is cut.
std::string fitted(std::string_view stem, std::string_view ending) {
    std::string dotted = ending.empty() ? std::string() : "." + std::string(ending);
    if (stem.size() + dotted.size() <= BotFileNames::maxBytes) return std::string(stem) + dotted;
    if (dotted.size() < BotFileNames::maxBytes) {
        // With the ending "jpeg" the dotted part takes 5 bytes, which leaves 250 for the stem.
        const std::size_t budget = BotFileNames::maxBytes - dotted.size();
        std::size_t cut = 0;
        for (std::size_t end : characterEnds(stem)) {
            // The offsets rise, so the first one past the budget ends the search and cut holds the
            // last that fits.
            if (end > budget) break;
            cut = end;
        }
        // Still 0 means the first grapheme cluster alone is larger than the budget; it is then cut
        // between its scalars, so that something of the stem remains.
        if (cut == 0) cut = platform::cutAtCharacterEdge(stem, budget);
        if (cut > 0) return std::string(stem.substr(0, cut)) + dotted;
    }
    // Reached when the dotted ending alone fills the limit or no part of the stem fits. The ending
    // gets no protection here and may be cut too.
    std::string whole = std::string(stem) + dotted;
    whole.resize(platform::cutAtCharacterEdge(whole, BotFileNames::maxBytes));
    return whole;
}

// Stem and ending by the path rule; a name without an ending is all stem.
std::pair<std::string_view, std::string> split(std::string_view name) {
    std::string ending = platform::pathExtension(name);
    if (ending.empty()) return {name, {}};
    // For "photo.jpg" the stem is 9 - 3 - 1 = 5 bytes. It is a view into the given name, which
    // must outlive it; the ending is a string of its own.
    return {name.substr(0, name.size() - ending.size() - 1), std::move(ending)};
}

}  // namespace

std::string_view titleWord(AttachmentKind kind) {
    switch (kind) {
    case AttachmentKind::image: return "Picture";
    case AttachmentKind::pdf: return "PDF";
    case AttachmentKind::audio: return "Sound";
    case AttachmentKind::video: return "Video";
    case AttachmentKind::file: return "File";
    }
    // Covers a value outside the enumerators, which a cast could produce.
    return "File";
}

std::string normalizedMimeType(std::string_view mimeType) {
    const std::string lower = platform::lowercased(platform::utf8WithReplacement(mimeType));
    std::string_view rest(lower);
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        std::string_view piece = rest.substr(0, semi);
        // The first piece that isn't empty counts: "Image/PNG; q=1" gives "image/png", and so does
        // ";image/png". A piece of blanks only is not empty, so it ends the search with an empty
        // result.
        if (!piece.empty()) return std::string(platform::trimBlanks(piece));
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return {};
}

AttachmentKind attachmentKind(std::string_view mimeType) {
    const std::string m = normalizedMimeType(mimeType);
    const std::string_view t(m);
    if (t.starts_with("image/")) return AttachmentKind::image;
    if (t == "application/pdf") return AttachmentKind::pdf;
    if (t.starts_with("audio/")) return AttachmentKind::audio;
    if (t.starts_with("video/")) return AttachmentKind::video;
    return AttachmentKind::file;
}

// A kind that is set wins even when the MIME type says something else. fileName() still takes its
// ending from the MIME type.
AttachmentKind fileKind(const Attachment& a) { return a.kind ? *a.kind : attachmentKind(a.mimeType); }
bool isKept(const Attachment& a) { return !a.note.has_value(); }
bool isPicture(const Attachment& a) { return isKept(a) && fileKind(a) == AttachmentKind::image; }
bool wantsPreview(const Attachment& a) { return a.thumbnail; }

std::string title(const Attachment& a) {
    if (a.name && !a.name->empty()) return *a.name;
    return std::string(titleWord(fileKind(a)));
}

std::optional<std::string> sizeWords(const Attachment& a) {
    if (!a.size || *a.size <= 0) return std::nullopt;
    return byteCountWords(*a.size);
}

std::string detailLine(const Attachment& a) {
    std::string line = title(a);
    if (auto words = sizeWords(a)) line += ", " + *words;
    return line;
}

std::string fileName(const Attachment& a, std::int64_t position) {
    std::string base = BotFileNames::safe(a.name.value_or(""));
    if (base.empty()) {
        // Unnamed pictures become "Picture" at position 1 and "Picture 2" at position 2, before
        // the ending is added.
        base = std::string(titleWord(fileKind(a)));
        if (position >= 2) base += " " + std::to_string(position);
    }
    // An ending already in the name stays, even one that disagrees with the type. Otherwise the
    // name goes through fitted() once more, because the added ending could push it past the byte
    // limit.
    if (platform::pathExtension(base).empty())
        if (auto e = BotFileNames::ending(a.mimeType)) return fitted(base, *e);
    return base;
}

namespace BotFileNames {

std::string safe(std::string_view name) {
    const std::string text = platform::utf8WithReplacement(name);
    // The last piece between separators.
    std::string_view piece;
    {
        std::string_view rest(text);
        while (!rest.empty()) {
            const auto cut = rest.find_first_of("/\\");
            const std::string_view p = rest.substr(0, cut);
            // Empty pieces are passed over, so "a/b/" gives "b" and not an empty name.
            if (!p.empty()) piece = p;
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
    }
    std::string kept;
    kept.reserve(piece.size());
    for (int32_t i = 0, n = static_cast<int32_t>(piece.size()); i < n;) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past one whole code point, so the bytes from start to i are exactly that
        // character.
        U8_NEXT(piece.data(), i, n, c);
        const auto type = u_charType(c);
        // Format characters include the marks that reverse text direction and the zero-width
        // joiner, so a joined emoji falls apart into its members.
        if (c == ':' || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) continue;
        kept.append(piece.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    // A name made of dots alone, such as "..", comes out empty, and the caller has to supply
    // another.
    const std::string_view s = platform::trimAsciiStart(platform::trimBlanks(kept), ".");
    if (s.empty()) return {};

    const auto [stem, ending] = split(s);
    if (platform::graphemeCount(s) <= maxCharacters) return fitted(stem, ending);
    std::size_t keep = maxCharacters;
    if (!ending.empty()) {
        const std::size_t endingLength = platform::graphemeCount(ending) + 1;
        // An ending of "jpeg" counts 5 with its dot and leaves 75 characters for the stem. The
        // comparison comes first because the subtraction is unsigned and would wrap for a very
        // long ending.
        keep = endingLength >= maxCharacters ? 0 : maxCharacters - endingLength;
    }
    // At least 8 stem characters are asked for however long the ending is, so the result can
    // exceed maxCharacters; fitted() still holds it to maxBytes.
    keep = std::max<std::size_t>(keep, 8);
    return fitted(platform::graphemePrefix(stem, keep), ending);
}

std::optional<std::string> ending(std::string_view mimeType) {
    static const std::map<std::string, std::string, std::less<>> endings{
        {"image/jpeg", "jpg"},       {"image/jpg", "jpg"},         {"image/png", "png"},
        {"image/gif", "gif"},        {"image/webp", "webp"},       {"image/heic", "heic"},
        {"image/heif", "heif"},      {"image/tiff", "tiff"},       {"image/svg+xml", "svg"},
        {"application/pdf", "pdf"},  {"audio/mpeg", "mp3"},        {"audio/mp3", "mp3"},
        {"audio/mp4", "m4a"},        {"audio/x-m4a", "m4a"},       {"audio/m4a", "m4a"},
        {"audio/wav", "wav"},        {"audio/x-wav", "wav"},       {"audio/wave", "wav"},
        {"audio/ogg", "ogg"},        {"video/mp4", "mp4"},         {"video/quicktime", "mov"},
        {"video/webm", "webm"},      {"text/plain", "txt"},        {"text/csv", "csv"},
        {"text/markdown", "md"},     {"application/json", "json"},
    };
    // The keys are lower case without parameters, so the type has to be normalized before the
    // lookup.
    auto it = endings.find(normalizedMimeType(mimeType));
    if (it == endings.end()) return std::nullopt;
    return it->second;
}

}  // namespace BotFileNames

}  // namespace velto::kit
