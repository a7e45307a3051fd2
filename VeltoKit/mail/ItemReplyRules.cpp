/*
 * Rebuilds what was said about an item from two sources that overlap: words the inbox tracked and
 * messages read from the chat. spokenIn pulls the user's words out of the messages, spokes pairs
 * them with the tracked ones and adds what is left over, and stateOf judges the answer to each.
 * The remaining functions turn a spoke or its state into display text. Matching goes by collapsed
 * text, so wordsOf has to strip the wrapping from a message before its words can meet the tracked
 * ones.
 */
#include "VeltoKit/mail/ItemReplyRules.h"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

namespace {

// Code points of UTF-8 text; an invalid sequence reads as one negative value and is stepped over.
template <class F>
void eachScalar(std::string_view text, F&& f) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        // start and i bound the bytes of this code point, since U8_NEXT has already moved i past
        // it. A false from f ends the walk.
        if (!f(c, static_cast<std::size_t>(start), static_cast<std::size_t>(i))) return;
    }
}

// An invalid sequence arrives as a negative value and counts as content, so collapsed keeps its
// bytes.
bool isSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

std::string collapsed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool gap = false;
    eachScalar(text, [&](UChar32 c, std::size_t start, std::size_t end) {
        if (isSpace(c)) {
            // Stays false until some text is out, which drops leading space; a gap at the end is
            // never written. " a \t b " becomes "a b".
            gap = !out.empty();
        } else {
            if (gap) out.push_back(' ');
            gap = false;
            out.append(text.substr(start, end - start));
        }
        return true;
    });
    return out;
}


// White space counts as a mark, so "- * Done" loses all its leading marks in one pass. 0x2022 is
// the bullet.
bool isMark(UChar32 c) {
    return isSpace(c) || c == '>' || c == '#' || c == '*' || c == '-' || c == 0x2022 || c == '`';
}

// The line without its leading characters (whole graphemes) whose first scalar is a mark.
std::string_view withoutLeadingMarks(std::string_view line) {
    UChar32 first = -1;
    eachScalar(line, [&](UChar32 c, std::size_t, std::size_t) {
        first = c;
        return false;
    });
    if (line.empty() || !isMark(first)) return line;
    // Stays at the end if no other character turns up, so a line of marks alone, such as "---",
    // comes out empty and firstLine moves on to the next.
    std::size_t cut = line.size();
    platform::eachGrapheme(line, [&](std::size_t start, std::size_t) {
        UChar32 c = -1;
        eachScalar(line.substr(start), [&](UChar32 s, std::size_t, std::size_t) {
            c = s;
            return false;
        });
        if (isMark(c)) return true;
        cut = start;
        return false;
    });
    return line.substr(cut);
}

// Emphasis marks go wherever they stand: "**Done** in `main`" gives "Done in main". Comparing
// bytes is enough, as these ASCII values don't occur inside longer UTF-8 sequences.
std::string cleanLine(std::string_view line) {
    std::string out;
    for (char c : withoutLeadingMarks(line))
        if (c != '*' && c != '_' && c != '`') out.push_back(c);
    return std::string(platform::trimWhitespace(out));
}

}  // namespace

ReplyLine::ReplyLine(const Message& message)
    : id(message.id), isYou(message.role == Message::Role::you), text(std::string(message.text)),
      status(message.status), createdAt(message.createdAt), sender(message.sender) {}

bool ItemReply::reached() const {
    return std::any_of(spokes.begin(), spokes.end(),
                       [](const ReplySpoke& s) { return s.phase == ReplySaid::Phase::sent; });
}

bool ItemReplyRules::sameWords(std::string_view a, std::string_view b) { return collapsed(a) == collapsed(b); }

std::string ItemReplyRules::wordsOf(std::string_view text) {
    static constexpr std::string_view marker = "\nMy question or reply:\n";
    // Searches from the end, so a marker quoted in the text before the user's words doesn't cut
    // too early.
    if (auto at = text.rfind(marker); at != std::string_view::npos) return std::string(platform::trimWhitespace(text.substr(at + marker.size())));

    static constexpr std::string_view answered = "The user answered your question \u201C";
    static constexpr std::string_view close = "\u201D: ";
    if (text.starts_with(answered)) {
        auto at = text.find(close, answered.size());
        if (at != std::string_view::npos && at + close.size() < text.size())
            return std::string(platform::trimWhitespace(text.substr(at + close.size())));
    }
    // These messages hold no words of the user's own. The empty result makes spokenIn skip them.
    if (text.starts_with("The user approved:") || text.starts_with("The user said not now to ")) return {};
    if (text.starts_with(">")) {
        std::size_t start = 0;
        // Drops the quoted lines at the top: "> Plan\n> B\nLooks good" gives "Looks good". A
        // message that is all quote gives an empty text.
        while (start < text.size() && text[start] == '>') {
            auto end = text.find('\n', start);
            start = end == std::string_view::npos ? text.size() : end + 1;
        }
        return std::string(platform::trimWhitespace(text.substr(start)));
    }
    return std::string(platform::trimWhitespace(text));
}

std::string ItemReplyRules::firstLine(std::string_view text, int max) {
    const std::size_t limit = static_cast<std::size_t>(std::max(max, 1));
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        line = cleanLine(text.substr(start, end - start));
        if (!line.empty()) break;
        start = end + 1;
    }
    // The limit counts graphemes, and a line of just that length is kept whole. If no line had
    // content, the empty text is returned and state() says only that the bot replied.
    if (line.empty() || platform::graphemeCount(line) <= limit) return line;

    std::string_view head = platform::graphemePrefix(line, limit - 1);
    std::optional<std::size_t> lastSpace;
    eachScalar(head, [&](UChar32 c, std::size_t at, std::size_t) {
        if (isSpace(c)) lastSpace = at;
        return true;
    });
    if (lastSpace) head = head.substr(0, *lastSpace);
    return std::string(platform::trimWhitespace(head)) + "\u2026";
}

// Expects lines in chat order, because an answer is looked for only in the very next line. Of two
// user messages in a row, the first gets none. Lines older than since are skipped; one at exactly
// since counts.
std::vector<ItemReplyRules::Spoken> ItemReplyRules::spokenIn(const std::vector<ReplyLine>& lines,
                                                             const std::optional<platform::Date>& since) {
    std::vector<Spoken> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ReplyLine& line = lines[i];
        if (!line.isYou || line.sender) continue;
        if (since && line.createdAt < *since) continue;
        std::string words = wordsOf(line.text);
        if (words.empty()) continue;
        std::optional<ReplyLine> answer;
        if (i + 1 < lines.size() && !lines[i + 1].isYou) answer = lines[i + 1];
        out.push_back(Spoken{line.id, std::move(words), std::move(answer)});
    }
    return out;
}

std::optional<ReplyLine> ItemReplyRules::answerFrom(const std::vector<ReplyLine>& lines, platform::Date at) {
    for (const auto& line : lines)
        if (!line.isYou && !line.sender && line.createdAt >= at) return line;
    return std::nullopt;
}

// Without an answer, an unreadable chat comes before busy, since nothing can be said about a chat
// that wasn't read. A busy value that isn't known counts as not working. With an answer, its own
// status decides and busy is ignored.
ReplyState ItemReplyRules::stateOf(const std::optional<ReplyLine>& answer, std::optional<bool> busy,
                                   bool unreadable) {
    using K = ReplyState::Kind;
    if (!answer) {
        if (unreadable) return ReplyState::of(K::unknown);
        return ReplyState::of(busy == true ? K::working : K::none);
    }
    switch (answer->status.kind()) {
        case MessageStatus::Case::waiting:
        case MessageStatus::Case::running: return ReplyState::of(K::working);
        case MessageStatus::Case::failed: return ReplyState::of(K::failed);
        case MessageStatus::Case::stopped: return ReplyState::of(K::stopped);
        // An unknown status is treated like done, so the text that did arrive is shown.
        case MessageStatus::Case::done:
        case MessageStatus::Case::unknown: break;
    }
    return ReplyState::answered(firstLine(answer->text, 140));
}

// The result holds words found in the chat first, then tracked words without a match, then at most
// one saved answer. ItemReply::last and end() depend on this order.
std::vector<ReplySpoke> ItemReplyRules::spokes(const std::vector<ReplySaid>& said,
                                               const std::optional<std::vector<ReplyLine>>& messages,
                                               std::optional<bool> busy, bool unreadable,
                                               const std::optional<platform::Date>& since,
                                               const std::optional<SavedAnswer>& answered) {
    const std::vector<Spoken> found = messages ? spokenIn(*messages, since) : std::vector<Spoken>{};
    std::vector<std::string> foundWords;
    foundWords.reserve(found.size());
    for (const auto& f : found) foundWords.push_back(collapsed(f.words));

    // Latest tracked words with the latest message of the same words, and so on back.
    std::vector<std::optional<std::size_t>> pairedSaid(found.size());  // by found index: the said index
    std::vector<bool> saidPaired(said.size(), false);
    // Each tracked reply takes at most one message and each message at most one reply. With "ok"
    // sent twice and found once, the later "ok" gets the message and the earlier one is added
    // below as unmatched.
    for (std::size_t s = said.size(); s-- > 0;) {
        // Words that are still sending or have failed must not claim a message that merely reads
        // the same.
        if (said[s].phase != ReplySaid::Phase::sent) continue;
        const std::string words = collapsed(said[s].words);
        for (std::size_t f = found.size(); f-- > 0;) {
            if (pairedSaid[f] || foundWords[f] != words) continue;
            pairedSaid[f] = s;
            saidPaired[s] = true;
            break;
        }
    }
    std::set<std::string> pairedIds;
    for (std::size_t s = 0; s < said.size(); ++s)
        if (saidPaired[s]) pairedIds.insert(said[s].id);

    std::vector<ReplySpoke> out;
    out.reserve(found.size() + said.size() + 1);
    for (std::size_t f = 0; f < found.size(); ++f) {
        // The tracked id wins, so a spoke keeps its id when its message turns up in the chat.
        std::string id = pairedSaid[f] ? said[*pairedSaid[f]].id : found[f].id;
        out.push_back(ReplySpoke{std::move(id), found[f].words, ReplySaid::Phase::sent, ReplySpoke::How::chat,
                                 stateOf(found[f].answer, busy, unreadable)});
    }
    for (const auto& s : said) {
        if (pairedIds.count(s.id)) continue;
        // Only sent words can be waiting for a reply; the others keep the state none and are told
        // apart by phase.
        ReplyState state = s.phase == ReplySaid::Phase::sent ? stateOf(std::nullopt, busy, unreadable) : ReplyState{};
        out.push_back(ReplySpoke{s.id, s.words, s.phase, ReplySpoke::How::chat, std::move(state)});
    }
    if (answered) {
        // A saved answer may already be listed as chat words. Comparing collapsed text keeps it
        // from showing twice.
        const std::string words = collapsed(answered->words);
        const bool spoken = std::any_of(out.begin(), out.end(),
                                        [&](const ReplySpoke& s) { return collapsed(s.words) == words; });
        if (!spoken) {
            // The saved answer has no message to look behind, so the first bot line from its time
            // on stands in as the reply to it.
            std::optional<ReplyLine> answer = messages ? answerFrom(*messages, answered->at) : std::nullopt;
            out.push_back(ReplySpoke{"answered", answered->words, ReplySaid::Phase::sent, ReplySpoke::How::answer,
                                     stateOf(answer, busy, unreadable)});
        }
    }
    return out;
}

ReplyWords ItemReplyRules::went(const ReplySpoke& spoke, std::string_view bot) {
    switch (spoke.phase) {
        case ReplySaid::Phase::sending: return {"Sending\u2026", ReplyTone::work};
        case ReplySaid::Phase::failed: return {"Couldn\u2019t send", ReplyTone::bad};
        case ReplySaid::Phase::sent: break;
    }
    if (spoke.how == ReplySpoke::How::answer) return {"Answer saved for " + std::string(bot), ReplyTone::ok};
    return {"Sent to " + std::string(bot) + "\u2019s chat", ReplyTone::ok};
}

// An answered state carries no tone, as it shows the bot's own words and not an outcome. The state
// none has no text at all.
std::optional<ReplyWords> ItemReplyRules::state(const ReplyState& state, std::string_view bot) {
    const std::string name(bot);
    switch (state.kind) {
        case ReplyState::Kind::none: return std::nullopt;
        case ReplyState::Kind::working: return ReplyWords{name + " is working", ReplyTone::work};
        case ReplyState::Kind::failed: return ReplyWords{name + "\u2019s reply failed", ReplyTone::bad};
        case ReplyState::Kind::stopped: return ReplyWords{name + "\u2019s reply was stopped", ReplyTone::quiet};
        case ReplyState::Kind::unknown:
            return ReplyWords{"Not checked: that chat couldn\u2019t be read", ReplyTone::quiet};
        case ReplyState::Kind::answered:
            if (state.text.empty()) return ReplyWords{name + " replied", std::nullopt};
            return ReplyWords{name + ": " + state.text, std::nullopt};
    }
    return std::nullopt;
}

// The short form for an approval is "Still needs your yes or no."; the long one also says what the
// note didn't do. Kinds without a deed of their own only say that the item is open.
std::string ItemReplyRules::still(FeedKind kind, bool whole) {
    std::string_view deed, need;
    switch (kind) {
        case FeedKind::question: deed = "answer it", need = "your choice"; break;
        case FeedKind::approval: deed = "approve or deny anything", need = "your yes or no"; break;
        case FeedKind::review: deed = "settle it", need = "your check"; break;
        default:
            return whole ? "Your note was sent. It didn\u2019t close this, so it is still open." : "Still open.";
    }
    if (!whole) return "Still needs " + std::string(need) + ".";
    return "Your note was sent. It didn\u2019t " + std::string(deed) + ", so it still needs " + std::string(need) + ".";
}

std::optional<ReplyWords> ItemReplyRules::end(const ItemReply& reply) {
    const ReplySpoke* last = reply.last();
    if (!last) return std::nullopt;
    // The phase is checked before the state, because unsent words have the state none, which would
    // read "Sent" below.
    if (last->phase == ReplySaid::Phase::failed) return ReplyWords{"Not sent", ReplyTone::bad};
    if (last->phase == ReplySaid::Phase::sending) return ReplyWords{"Sending", ReplyTone::work};
    switch (last->state.kind) {
        case ReplyState::Kind::answered: return ReplyWords{"Replied", ReplyTone::ok};
        case ReplyState::Kind::none: return ReplyWords{"Sent", ReplyTone::ok};
        case ReplyState::Kind::working: return ReplyWords{"Working", ReplyTone::work};
        case ReplyState::Kind::failed: return ReplyWords{"Failed", ReplyTone::bad};
        case ReplyState::Kind::stopped: return ReplyWords{"Sent", ReplyTone::ok};
        case ReplyState::Kind::unknown: return ReplyWords{"Not checked", ReplyTone::quiet};
    }
    return std::nullopt;
}

}  // namespace velto::kit
