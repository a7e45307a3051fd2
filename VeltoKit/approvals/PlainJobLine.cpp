#include "VeltoKit/approvals/PlainJobLine.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/NextByte.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {

namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        auto at = text.find(separator);
        if (at == std::string_view::npos) break;
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    pieces.push_back(text);
    return pieces;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (;;) {
        auto at = text.find(from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    out.append(text);
    return out;
}

// Each word with the place in it of its letter u, f or p, rarer letters than the words' first ones, and
// the letters that may follow there: a piece is passed over by table up to a place where one may lie.
struct Anchored {
    std::string_view word;
    std::size_t at;
};
constexpr std::array<Anchored, 8> anchoredWords{{{"sudo", 1}, {"launchctl", 2}, {"launchagent", 2}, {"launchd", 2},
                                                  {"sfltool", 1}, {"applescript", 1}, {"plist", 0}, {"osascript", 7}}};
constexpr platform::ByteSet anchors("uUfFpP");
constexpr platform::ByteSet afterAnchors("dDnNlLpPtT");

bool isTechnical(std::string_view piece) {
    // No character beyond ASCII lower-cases into a run of these words' letters (the Kelvin sign gives a
    // "k", the dotted capital I an "i" with a mark after it), so the bytes are matched by ASCII case.
    for (std::size_t i = anchors.find(piece, 0); i != std::string_view::npos && i + 1 < piece.size();
         i = anchors.find(piece, i + 1)) {
        if (!afterAnchors.has(piece[i + 1])) continue;
        const char letter = platform::asciiLower(piece[i]);
        for (const auto& [word, at] : anchoredWords)
            if (word[at] == letter && i >= at && platform::startsWithIgnoringAsciiCase(piece.substr(i - at), word))
                return true;
    }
    return false;
}

// The characters of a text, counted no further than one past the longest line: all that telling
// whether it fits needs, so a huge piece costs no more than a short one.
std::size_t fitLength(std::string_view text) {
    constexpr std::size_t most = PlainJobLine::longest + 1;
    // No more characters than bytes: a short text is counted whole at once.
    if (text.size() > most && platform::graphemePrefix(text, most).size() < text.size()) return most;
    return platform::graphemeCount(text);
}

// The first piece, then each next one behind `separator` while the line stays within the longest.
std::string fitting(const std::vector<std::string_view>& pieces, std::string_view separator) {
    std::string out(pieces.front());
    std::size_t length = fitLength(out);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::size_t piece = fitLength(pieces[i]);
        if (length + piece + separator.size() > PlainJobLine::longest) break;
        out.append(separator).append(pieces[i]);
        // A separator can join with its neighbours into fewer characters (a combining mark after it).
        length = fitLength(out);
    }
    return out;
}

// Whether ", ", "; " or ". " lies in the text: one scan for the marks, each then checked for a space.
bool hasSeparator(std::string_view text) {
    constexpr platform::ByteSet marks(",;.");
    for (std::size_t i = marks.find(text, 0); i != std::string_view::npos && i + 1 < text.size(); i = marks.find(text, i + 1))
        if (text[i + 1] == ' ') return true;
    return false;
}

std::string upperFirst(std::string_view text) {
    if (text.empty()) return std::string();
    std::size_t first = worklog::graphemeBoundaryFrom(text, 1);
    return platform::uppercased(text.substr(0, first)) + std::string(text.substr(first));
}

}  // namespace

std::string PlainJobLine::line(std::string_view description) {
    // A single piece, as the steps below leave it, without their copies and lists.
    if (!hasSeparator(description))
        return isTechnical(description) ? std::string(description) : dropUnclosedParenthesis(description);
    const std::string clauses = replaceAll(description, "; ", ", ");
    const auto pieces = split(clauses, ", ");
    if (std::any_of(pieces.begin(), pieces.end(), isTechnical)) {
        std::vector<std::string_view> kept;
        for (auto piece : pieces)
            if (!isTechnical(piece)) kept.push_back(piece.starts_with("so ") ? piece.substr(3) : piece);
        if (kept.empty()) return std::string(description);
        std::string out = upperFirst(kept.front());
        for (std::size_t i = 1; i < kept.size(); ++i) out.append(", ").append(kept[i]);
        return out;
    }
    const auto sentences = split(description, ". ");
    if (sentences.size() >= 2 && fitLength(sentences.front()) <= longest) {
        std::string out = fitting(sentences, ". ");
        if (out.ends_with('.')) out.pop_back();
        return out;
    }
    return dropUnclosedParenthesis(fitting(pieces, ", "));
}

std::string PlainJobLine::dropUnclosedParenthesis(std::string_view text) {
    const std::size_t opening = platform::countOf(text, '(');
    const std::size_t closing = platform::countOf(text, ')');
    if (opening <= closing) return std::string(text);
    return std::string(platform::trimBlanks(text.substr(0, text.rfind('('))));
}

}  // namespace velto::kit
