#pragma once
// How a fuzz input drives the feed's readers, shared by the records fuzz target and the test that
// replays its seeds: the bytes after the first are read as a feed (entries nested in items, with their
// buttons, guides and threads), blocked work, a run card, the replies of "routine.cards" and
// "routine.result", and as an article's text. A run card or reply that reads, once written, reads back
// equal; a feed without any key keeps a count equal to its rows; words stay UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/feeds/BlockedWords.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/feeds/FeedArticle.h"
#include "VeltoKit/feeds/FeedRunCard.h"
#include "VeltoKit/feeds/RoutineRunResult.h"
#include "VeltoKit/feeds/RunCardWords.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

namespace detail {
// Read, written, read again: it reads, writes the same, and from then on reads back equal. Times are
// written to the millisecond, so the first read may hold finer ones than the second.
template <class T>
std::string roundTrips(std::string_view bytes, const char* what) {
    namespace json = platform::json;
    auto first = json::decode<T>(bytes);
    if (!first) return {};
    const std::string once = json::text(first->toJson());
    auto back = json::decode<T>(once);
    if (!back) return std::string("a written ") + what + " didn't read back: " + back.error().message();
    const std::string twice = json::text(back->toJson());
    if (twice != once) return std::string("a written ") + what + " changed when written again";
    auto again = json::decode<T>(twice);
    if (!again || !(*again == *back)) return std::string("a written ") + what + " read back different";
    return {};
}

inline std::string entryPromises(const kit::FeedEntry& e, int depth = 0) {
    if (e.actions().size() + (e.buttons.size() - e.actions().size()) != e.buttons.size()) return "buttons lost";
    if (e.opening() && !e.opening()->opens()) return "an opening button that doesn't open";
    if (e.press() && !e.press()->primary) return "a press that isn't primary";
    if (!e.hubPlain && e.plain != e.why) return "plain words that aren't the why";
    if (e.hubPlain && e.plain.empty()) return "the hub's plain words empty";
    if (e.row().kind == kit::InboxKind::other && e.kind != kit::FeedKind::other && e.kind != kit::FeedKind::blocked)
        return "a kind lost on the way to the inbox";
    if (e.scopes && e.scopes->empty()) return "empty scopes";
    (void)e.isGroup();
    for (const auto& d : e.documents) {
        (void)d.webPDF();
        if (auto id = d.attachmentID(); id && id->size() != 36) return "an attachment id that isn't a UUID";
    }
    if (depth < 64)
        for (const auto& item : e.items)
            if (auto broken = entryPromises(item, depth + 1); !broken.empty()) return broken;
    return {};
}
}  // namespace detail

// The feed, blocked work, run cards and results, which read JSON only.
inline std::string runFeedReplies(std::string_view bytes) {
    namespace json = platform::json;
    if (auto feed = json::decode<kit::Feed>(bytes)) {
        if (!feed->canSnooze) return "a feed read from a reply that can't snooze";
        for (const auto& e : feed->rows)
            if (auto broken = detail::entryPromises(e); !broken.empty()) return broken;
        const auto asking = feed->askingChatIDs();
        for (const auto& a : feed->asking)
            if (!asking.count(a.chatId)) return "an asking chat left out of the asking chats";
        if (!feed->rows.empty()) {
            auto left = feed->without(feed->rows.front().key);
            if (left.count != static_cast<std::int64_t>(left.rows.size())) return "a count that isn't the rows left";
            for (const auto& e : left.rows)
                if (e.key == feed->rows.front().key) return "a key that stayed";
        }
        kit::Inbox inbox;
        for (const auto& e : feed->rows) inbox.rows.push_back(e.row());
        const auto made = kit::Feed::of(inbox);
        if (made.rows.size() != feed->rows.size() || made.canSnooze) return "an inbox feed that lost rows";
        for (std::size_t i = 0; i < made.rows.size(); ++i)
            if (made.rows[i].row() != inbox.rows[i]) return "an inbox row that changed through the feed";
    }

    if (auto blocked = json::decode<kit::Blocked>(bytes)) {
        const kit::BlockedWords::NameOf name = [](const std::string& id) { return kit::BlockedWords::defaultName(id); };
        const auto line = kit::BlockedWords::line(*blocked, name);
        if (!line.starts_with(blocked->reason)) return "a blocked line that doesn't start with its reason";
        if (kit::BlockedWords::waitingWords(*blocked, name).has_value() == blocked->waiting.empty())
            return "waiting words without anything waited on";
        if (platform::isValidUtf8(bytes) && !platform::isValidUtf8(line)) return "a blocked line that isn't UTF-8";
    }

    if (auto broken = detail::roundTrips<kit::RunCard>(bytes, "run card"); !broken.empty()) return broken;
    if (auto broken = detail::roundTrips<kit::FeedRunCards>(bytes, "run cards reply"); !broken.empty()) return broken;
    if (auto broken = detail::roundTrips<kit::RoutineRunResult>(bytes, "run result"); !broken.empty()) return broken;
    if (auto card = json::decode<kit::RunCard>(bytes)) {
        (void)kit::RunCardWords::chips(*card);
        for (const auto& a : kit::RunCardWords::actions(*card)) {
            if (a.id == "reply" && !card->hasRun()) return "a reply without a run";
            if (a.id == "ack" && !card->canAcknowledge()) return "an acknowledgement that can't be made";
        }
        for (const auto& ask : card->asks) (void)kit::RunCardWords::askLine(ask);
        if (card->failure) (void)kit::RunCardWords::failureLine(*card->failure);
    }
    return {};
}

// The first broken promise, or empty.
inline std::string runFeedsInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // An article is any text; the rest reads JSON only.
    if (parsesAsJson(bytes))
        if (auto broken = runFeedReplies(bytes); !broken.empty()) return broken;

    const kit::FeedArticle article(bytes, false);
    if (!article.body.live.empty()) return "an article with live blocks";
    // Lines end at line feeds; a carriage return before one goes with the line's trailing white space,
    // and a lone one is a character of its line to the reader, as in every other block.
    if (article.title && article.title->find('\n') != std::string::npos) return "a title of two lines";
    return {};
}

}  // namespace velto::fuzz
