// The visible text of inline markdown, in one pass plus the emphasis matching; every lookup is
// prepared up front, so no input makes it quadratic. White space and line breaks stay as written.

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/NextByte.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/worklog/ReplyBlocks.h"

namespace velto::kit {

namespace {

bool asciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// The next byte of a few in a text: the next bytes are looked up one by one in a table, so text dense
// with marks costs a step per byte; past a short look memchr jumps, so a long run of plain text costs
// no step per byte. The places asked for must only grow.
// The bytes looked for and their table, made once.
struct Marks {
    std::string_view bytes;
    std::array<bool, 256> table{};
};

constexpr Marks marksOf(std::string_view bytes) {
    Marks out{bytes};
    for (const char c : bytes) out.table[static_cast<unsigned char>(c)] = true;
    return out;
}

constexpr Marks pairMarks = marksOf("\\`[]()");
constexpr Marks inlineMarks = marksOf("\\`&<![]*_~");

class NextMark {
public:
    NextMark(std::string_view text, const Marks& marks) : text_(text), marks_(marks) {}
    std::size_t from(std::size_t i) {
        for (const std::size_t near = std::min(text_.size(), i + 16); i < near; ++i)
            if (marks_.table[static_cast<unsigned char>(text_[i])]) return i;
        if (i >= text_.size()) return std::string_view::npos;
        if (!far_) far_.emplace(text_, marks_.bytes);
        return far_->from(i);
    }

private:
    std::string_view text_;
    const Marks& marks_;
    std::optional<platform::NextByteOf> far_;
};

// Code spans: a run of n backticks up to the next run of exactly n. Gives each opening run's position
// and where its closing run starts, in order.
struct CodeSpans {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // Where the run at `at` closes, or npos when it opens no span.
    std::size_t closeOf(std::size_t at) const {
        auto it = std::lower_bound(spans.begin(), spans.end(), std::pair{at, std::size_t{0}});
        return it != spans.end() && it->first == at ? it->second : std::string_view::npos;
    }
};

CodeSpans codeSpans(std::string_view s) {
    CodeSpans out;
    struct Run {
        std::size_t at, length;
    };
    std::vector<Run> runs;
    for (std::size_t i = s.find('`'); i != std::string_view::npos; i = s.find('`', i)) {
        std::size_t j = i;
        while (j < s.size() && s[j] == '`') ++j;
        runs.push_back({i, j - i});
        i = j;
    }
    // Next run of each length after a given one, found from the back.
    std::vector<std::size_t> nextSame(runs.size(), std::string_view::npos);
    std::vector<std::pair<std::size_t, std::size_t>> seen;  // length -> run index, small
    for (std::size_t k = runs.size(); k-- > 0;) {
        bool found = false;
        for (auto& [length, index] : seen)
            if (length == runs[k].length) {
                nextSame[k] = index;
                index = k;
                found = true;
                break;
            }
        if (!found) seen.emplace_back(runs[k].length, k);
        if (seen.size() > 64) seen.erase(seen.begin());
    }
    for (std::size_t k = 0; k < runs.size();) {
        const bool escaped = runs[k].at > 0 && s[runs[k].at - 1] == '\\';
        if (!escaped && nextSame[k] != std::string_view::npos) {
            out.spans.emplace_back(runs[k].at, runs[nextSame[k]].at);
            const std::size_t after = nextSame[k];
            k = after + 1;
        } else {
            ++k;
        }
    }
    return out;
}

struct Node {
    // A text node's bytes in the texts read: where they start and how many.
    std::size_t from = 0;
    std::size_t size = 0;
    char delim = 0;  // '*', '_' or '~' for a delimiter run; 0 for text
    int count = 0;
    int length = 0;  // the run's length as written
    bool canOpen = false;
    bool canClose = false;
    int prev = -1, next = -1;  // the active delimiter list
    bool active = false;
};

UChar32 scalarBefore(std::string_view s, std::size_t i) {
    if (i == 0) return ' ';
    int32_t k = static_cast<int32_t>(i);
    UChar32 c;
    U8_PREV(s.data(), 0, k, c);
    return c < 0 ? 0xFFFD : c;
}

UChar32 scalarAt(std::string_view s, std::size_t i) {
    if (i >= s.size()) return ' ';
    std::size_t k = i;
    UChar32 c;
    U8_NEXT(s.data(), k, s.size(), c);
    return c < 0 ? 0xFFFD : c;
}

bool isSpace(UChar32 c) { return u_isUWhiteSpace(c); }
bool isPunct(UChar32 c) { return (c < 0x80 && asciiPunctuation(static_cast<char>(c))) || u_ispunct(c); }

std::string utf8(UChar32 c) {
    if (c <= 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    return std::string(buf, static_cast<std::size_t>(n));
}

// "&amp;", "&#38;", "&#x26;" and a few common names; the length read, or 0.
std::size_t entity(std::string_view s, std::size_t i, std::string& out) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> names{{
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\u00A0"},
        {"copy", "\u00A9"}, {"reg", "\u00AE"}, {"trade", "\u2122"}, {"hellip", "\u2026"}, {"mdash", "\u2014"},
        {"ndash", "\u2013"}, {"lsquo", "\u2018"}, {"rsquo", "\u2019"}, {"ldquo", "\u201C"}, {"rdquo", "\u201D"},
        {"middot", "\u00B7"},
    }};
    // An entity is short: the seek stops where the longest would end, so a run of "&" costs its length.
    const std::size_t semi = s.substr(0, i + 34).find(';', i + 1);
    if (semi == std::string_view::npos) return 0;
    const std::string_view body = s.substr(i + 1, semi - i - 1);
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > (hex ? 6u : 7u)) return 0;
        UChar32 c = 0;
        for (char d : digits) {
            const int v = hex ? platform::hexValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
            if (v < 0) return 0;
            c = c * (hex ? 16 : 10) + v;
        }
        out += utf8(c);
        return semi - i + 1;
    }
    for (const auto& [name, text] : names)
        if (body == name) {
            out += text;
            return semi - i + 1;
        }
    return 0;
}

// "<scheme:...>": the length read, or 0.
std::size_t autolink(std::string_view s, std::size_t i, std::string& out) {
    std::size_t j = i + 1;
    if (j >= s.size() || !((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z'))) return 0;
    while (j < s.size() && j - i <= 33 && (platform::isAsciiLetterOrDigit(s[j]) || s[j] == '+' || s[j] == '.' || s[j] == '-'))
        ++j;
    if (j - i - 1 < 2 || j >= s.size() || s[j] != ':') return 0;
    for (std::size_t k = j + 1; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c == '>') {
            out.append(s.substr(i + 1, k - i - 1));
            return k - i + 1;
        }
        if (c <= ' ' || c == '<') return 0;
    }
    return 0;
}

// The visible text of a text that holds a byte some rule reads, `next` finding those bytes.
std::string markedInline(std::string_view s, NextMark& next);

}  // namespace

std::string plainInline(std::string_view s) {
    // A text without a byte any rule reads is its own visible text: a table's many short cells cost
    // no lookups prepared for them.
    NextMark next(s, inlineMarks);
    if (next.from(0) == std::string_view::npos) return std::string(s);
    return markedInline(s, next);
}

void appendPlainInline(std::string& out, std::string_view s) {
    NextMark next(s, inlineMarks);
    if (next.from(0) == std::string_view::npos) out.append(s);
    else out += markedInline(s, next);
}

namespace {

std::string markedInline(std::string_view s, NextMark& next) {
    const CodeSpans code = codeSpans(s);

    // Brackets and parentheses matched in one pass, skipping code spans and escapes: each opener's
    // place with its closer's, ordered by the opener.
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    {
        std::vector<std::size_t> brackets, parens;
        NextMark next(s, pairMarks);
        for (std::size_t i = next.from(0); i < s.size(); i = next.from(i + 1)) {
            const char c = s[i];
            if (c == '\\' && i + 1 < s.size() && asciiPunctuation(s[i + 1])) {
                ++i;
            } else if (const std::size_t close = c == '`' ? code.closeOf(i) : std::string_view::npos;
                       close != std::string_view::npos) {
                i = close;
                while (i + 1 < s.size() && s[i + 1] == '`') ++i;
            } else if (c == '[') {
                brackets.push_back(i);
            } else if (c == ']' && !brackets.empty()) {
                pairs.emplace_back(brackets.back(), i);
                brackets.pop_back();
            } else if (c == '(') {
                parens.push_back(i);
            } else if (c == ')' && !parens.empty()) {
                pairs.emplace_back(parens.back(), i);
                parens.pop_back();
            }
        }
        std::sort(pairs.begin(), pairs.end());
    }
    auto match = [&pairs](std::size_t at) {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair{at, std::size_t{0}});
        return it != pairs.end() && it->first == at ? it->second : std::string_view::npos;
    };
    // Where a link's text ends: jump from its "]" past the destination's ")". The reading only moves
    // forward, so the nearest jump is on top and those passed over are dropped.
    std::vector<std::pair<std::size_t, std::size_t>> jumps;
    const auto later = std::greater<>();

    // The text nodes' bytes, one after another.
    std::vector<Node> nodes;
    std::string text;
    text.reserve(s.size());
    std::size_t textFrom = 0;
    auto flush = [&] {
        if (text.size() > textFrom) nodes.push_back(Node{textFrom, text.size() - textFrom});
        textFrom = text.size();
    };

    for (std::size_t i = 0; i < s.size();) {
        // Bytes no rule reads go on the text as they are.
        const std::size_t special = std::min(next.from(i), s.size());
        text.append(s.substr(i, special - i));
        i = special;
        if (i == s.size()) break;
        const char c = s[i];
        while (!jumps.empty() && jumps.front().first < i) {
            std::pop_heap(jumps.begin(), jumps.end(), later);
            jumps.pop_back();
        }
        if (!jumps.empty() && jumps.front().first == i) {
            i = jumps.front().second;
            std::pop_heap(jumps.begin(), jumps.end(), later);
            jumps.pop_back();
            continue;
        }
        if (c == '\\') {
            if (i + 1 < s.size() && asciiPunctuation(s[i + 1])) {
                text += s[i + 1];
                i += 2;
            } else if (i + 1 < s.size() && s[i + 1] == '\n') {
                ++i;  // a hard break: the line break stays
            } else {
                text += c;
                ++i;
            }
            continue;
        }
        if (c == '`') {
            std::size_t j = i;
            while (j < s.size() && s[j] == '`') ++j;
            const std::size_t close = code.closeOf(i);
            if (close == std::string_view::npos) {
                text.append(s.substr(i, j - i));
                i = j;
                continue;
            }
            std::string_view inside = s.substr(j, close - j);
            if (inside.size() >= 2 && inside.front() == ' ' && inside.back() == ' ' &&
                inside.find_first_not_of(' ') != std::string_view::npos)
                inside = inside.substr(1, inside.size() - 2);
            text.append(inside);
            i = close + (j - i);
            continue;
        }
        if (c == '&') {
            if (std::size_t n = entity(s, i, text)) {
                i += n;
                continue;
            }
        }
        if (c == '<') {
            if (std::size_t n = autolink(s, i, text)) {
                i += n;
                continue;
            }
        }
        const bool image = c == '!' && i + 1 < s.size() && s[i + 1] == '[';
        const std::size_t open = image ? i + 1 : i;
        if (c == '[' || image) {
            if (const std::size_t close = match(open); close != std::string_view::npos) {
                if (const std::size_t end = close + 1 < s.size() && s[close + 1] == '(' ? match(close + 1) : std::string_view::npos;
                    end != std::string_view::npos) {
                    jumps.emplace_back(close, end + 1);
                    std::push_heap(jumps.begin(), jumps.end(), later);
                    i = open + 1;
                    continue;
                }
            }
        }
        if (c == '*' || c == '_' || c == '~') {
            std::size_t j = i;
            while (j < s.size() && s[j] == c) ++j;
            const UChar32 before = scalarBefore(s, i);
            const UChar32 after = scalarAt(s, j);
            const bool left = !isSpace(after) && (!isPunct(after) || isSpace(before) || isPunct(before));
            const bool right = !isSpace(before) && (!isPunct(before) || isSpace(after) || isPunct(after));
            Node d;
            d.delim = c;
            d.length = d.count = static_cast<int>(std::min<std::size_t>(j - i, 1 << 20));
            if (c == '_') {
                d.canOpen = left && (!right || isPunct(before));
                d.canClose = right && (!left || isPunct(after));
            } else {
                d.canOpen = left;
                d.canClose = right;
            }
            if (c == '~' && d.length > 2) d.canOpen = d.canClose = false;
            flush();
            nodes.push_back(std::move(d));
            i = j;
            continue;
        }
        text += c;
        ++i;
    }
    flush();

    // Emphasis: each closer takes the nearest fitting opener, as the common rules say.
    int last = -1;
    for (int k = 0; k < static_cast<int>(nodes.size()); ++k) {
        Node& n = nodes[static_cast<std::size_t>(k)];
        if (!n.delim || !(n.canOpen || n.canClose)) continue;
        n.active = true;
        n.prev = last;
        if (last >= 0) nodes[static_cast<std::size_t>(last)].next = k;
        last = k;
    }
    auto unlink = [&](int k) {
        Node& n = nodes[static_cast<std::size_t>(k)];
        if (n.prev >= 0) nodes[static_cast<std::size_t>(n.prev)].next = n.next;
        if (n.next >= 0) nodes[static_cast<std::size_t>(n.next)].prev = n.prev;
        n.active = false;
    };
    // Below this node no opener fits a closer of this char and length class.
    std::array<std::array<int, 6>, 3> bottom;
    for (auto& row : bottom) row.fill(-1);
    auto charIndex = [](char c) { return c == '*' ? 0 : c == '_' ? 1 : 2; };
    for (int k = 0; k < static_cast<int>(nodes.size()); ++k) {
        Node& closer = nodes[static_cast<std::size_t>(k)];
        if (!closer.active || !closer.canClose) continue;
        while (closer.count > 0) {
            const std::size_t slot = static_cast<std::size_t>(closer.length % 3 + (closer.canOpen ? 3 : 0));
            int& floor = bottom[static_cast<std::size_t>(charIndex(closer.delim))][slot];
            int o = closer.prev;
            bool found = false;
            while (o > floor) {
                const Node& op = nodes[static_cast<std::size_t>(o)];
                if (op.delim == closer.delim && op.canOpen && op.count > 0) {
                    const bool oddMatch = closer.delim != '~' && (op.canClose || closer.canOpen) &&
                                          (op.length + closer.length) % 3 == 0 && !(op.length % 3 == 0 && closer.length % 3 == 0);
                    const bool tildeMatch = closer.delim != '~' || op.count == closer.count;
                    if (!oddMatch && tildeMatch) {
                        found = true;
                        break;
                    }
                }
                o = op.prev;
            }
            if (!found) {
                floor = closer.prev;
                if (!closer.canOpen) unlink(k);
                break;
            }
            Node& op = nodes[static_cast<std::size_t>(o)];
            const int use = closer.delim == '~' ? closer.count : (op.count >= 2 && closer.count >= 2 ? 2 : 1);
            op.count -= use;
            closer.count -= use;
            for (int between = op.next; between >= 0 && between != k;) {
                const int after = nodes[static_cast<std::size_t>(between)].next;
                unlink(between);
                between = after;
            }
            if (op.count == 0) unlink(o);
            if (closer.count == 0) unlink(k);
        }
    }

    std::string out;
    out.reserve(s.size());
    for (const Node& n : nodes) {
        if (!n.delim)
            out.append(text, n.from, n.size);
        else
            out.append(static_cast<std::size_t>(n.count), n.delim);
    }
    return out;
}

}  // namespace

}  // namespace velto::kit
