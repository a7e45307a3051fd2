/*
 * Builds an article from markdown by parsing it into blocks and lifting a title off the top, and
 * picks the chat message that an article belongs to. A heading found by the markdown reader wins.
 * Only when the text opens with a plain text block is the raw text matched against an underline
 * pattern, and what follows the match is then parsed afresh as the body. The source functions are
 * chains of fallbacks over pairs of ids, and a pair lacking either id is passed over whole.
 */
#include "VeltoKit/feeds/FeedArticle.h"

#include <memory>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace velto::kit {

namespace {

// The regex engine's own step budget for the underline, so a crafted text can't hold the caller.
constexpr int32_t underlineTimeLimit = 200;

// Compiled once, on first use, and null if that fails, which `underlined` takes as no heading.
// Leading blank lines are skipped, group 1 is the title line, and the next line must be a run of =
// or - indented by at most three spaces.
const icu::RegexPattern* underlinePattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8("(?:[ \\t]*\\r?\\n)*([^\\r\\n]+)\\r?\\n {0,3}(?:=+|-+)[ \\t]*(?:\\r?\\n|$)"),
            0, where, status));
        if (U_FAILURE(status)) p.reset();
        return p;
    }();
    return pattern.get();
}

struct Underlined {
    std::string title;
    std::string rest;
};

// An underlined heading at the very start of the text; none when there is none or the match gives up.
std::optional<Underlined> underlined(std::string_view text) {
    const icu::RegexPattern* pattern = underlinePattern();
    if (!pattern) return std::nullopt;
    icu::UnicodeString all = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(all, status));
    if (U_FAILURE(status) || !m) return std::nullopt;
    m->setTimeLimit(underlineTimeLimit, status);
    // Anchored at the start but free to end early: "Plan\n====\nBody" gives the title "Plan" and
    // the rest "Body". Running out of the step budget sets a failing status, so it also ends here
    // as no heading.
    if (!m->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
    Underlined out;
    m->group(1, status).toUTF8String(out.title);
    const int32_t end = m->end(status);
    if (U_FAILURE(status)) return std::nullopt;
    // `end` counts UTF-16 units, so the rest has to be cut from `all` and not from the UTF-8
    // `text`.
    icu::UnicodeString(all, end).toUTF8String(out.rest);
    return out;
}

// The unfinished blocks go after the finished ones, so a text that stops in the middle of a block
// keeps its last part, and the live list stays empty.
ReplyBlocks settled(const MarkdownReader& reader) {
    std::vector<ReplyBlock> blocks = reader.finished().toVector();
    for (auto& b : reader.unfinished()) blocks.push_back(std::move(b));
    return ReplyBlocks(FrozenBlocks(std::move(blocks)), {}, reader.source());
}

}  // namespace

FeedArticle::FeedArticle(std::string_view text, bool cut) : cut(cut) {
    MarkdownReader reader(text);
    body = settled(reader);
    if (body.isEmpty()) return;
    const ReplyBlock& first = body[0];
    if (auto heading = first.as<ReplyBlock::Heading>()) {
        title = heading->text.str();
        std::vector<ReplyBlock> rest = body.blocks();
        rest.erase(rest.begin());
        // Without its heading the list no longer equals what the reader produced, and it gets a
        // new source instead of the reader's.
        body = ReplyBlocks(FrozenBlocks(std::move(rest)), {}, ReplyBlocks::newSource());
        return;
    }
    if (!first.as<ReplyBlock::Text>()) return;
    if (auto found = underlined(text)) {
        title = std::move(found->title);
        body = settled(MarkdownReader(found->rest));
    }
}

std::optional<FeedArticleSource> FeedArticleSource::of(const std::optional<std::string>& chatID,
                                                       const std::optional<std::string>& messageID) {
    if (!chatID || !messageID || chatID->empty() || messageID->empty()) return std::nullopt;
    return FeedArticleSource{*chatID, *messageID};
}

std::optional<FeedArticleSource> FeedArticleSource::reply(const FeedRunCard& card,
                                                          const std::optional<RoutineRunResult>& result) {
    // Ids are never mixed between places: a result with a chat but no message is skipped, and the
    // run card's own pair is tried next.
    if (result)
        if (auto s = of(result->chatId, result->messageId)) return s;
    if (auto s = of(card.run.chatId, card.run.messageId)) return s;
    return of(card.chatId, card.messageId);
}

std::optional<FeedArticleSource> FeedArticleSource::delivery(const FeedRunCard& card,
                                                             const std::optional<RoutineRunResult>& result) {
    // The feed card's pair goes first here and last in `reply`. When it fails here, the final try
    // in `reply` fails on it too.
    if (auto s = of(card.chatId, card.messageId)) return s;
    return reply(card, result);
}

}  // namespace velto::kit
