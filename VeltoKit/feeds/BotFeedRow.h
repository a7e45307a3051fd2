#pragma once
// The rows of a bot's feed page (a feed card, a question waiting in a chat, a routine's result) and the
// day words that split them. Plain values; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/RunCard.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

// One result of a routine: a run card, or a bot message of the routine's chat.
struct BotFeedResult {
    std::string id;  // the card's key or the message's id
    std::string routineID;
    std::string routineName;
    platform::Date at;
    std::string head;
    std::string rest;    // empty for run cards
    std::string chatID;  // empty when none is known
    std::vector<Attachment> attachments;
    std::optional<RunCard> card;
    std::optional<std::string> messageID;

    bool operator==(const BotFeedResult&) const = default;
};

// A question the bot waits on in a chat that no feed card stands for.
struct BotFeedPaused {
    FeedAsking ask;
    std::string title;  // names the chat

    const std::string& id() const { return ask.requestId; }
    bool operator==(const BotFeedPaused&) const = default;
};

struct BotFeedRow {
    std::variant<FeedEntry, BotFeedPaused, BotFeedResult> value;

    static BotFeedRow card(FeedEntry e) { return {std::move(e)}; }
    static BotFeedRow paused(BotFeedPaused p) { return {std::move(p)}; }
    static BotFeedRow result(BotFeedResult r) { return {std::move(r)}; }

    // "card " + key, "paused " + request, "result " + id.
    std::string id() const;
    std::optional<platform::Date> at() const;
    bool operator==(const BotFeedRow&) const = default;
};

// Day words of the feed. `now` and the calendar (its zone and locale) come from the caller.
namespace FeedDay {

// "" for no time, "Today", "Yesterday", "Monday, Mar 3" this year, else "Mar 3, 2024".
std::string title(std::optional<platform::Date> when, platform::Date now, const icu::Calendar& calendar);
// "3:05 PM" (a plain space before the day period); none for no time.
std::optional<std::string> clock(std::optional<platform::Date> when, const icu::Calendar& calendar);
// Whether the row at `position` heads a day: dated, and first or under another day than the row before.
// False for a position outside the list.
bool startsDay(const std::vector<BotFeedRow>& rows, std::size_t position, platform::Date now,
               const icu::Calendar& calendar);

}  // namespace FeedDay

}  // namespace velto::kit
