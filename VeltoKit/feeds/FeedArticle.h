#pragma once
// A routine's long result shown as an article: a title lifted from the top of its markdown and the
// blocks after it; and the chat message an article comes from.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/feeds/FeedRunCard.h"
#include "VeltoKit/feeds/RoutineRunResult.h"
#include "VeltoKit/worklog/ReplyBlocks.h"

namespace velto::kit {

struct FeedArticle {
    // From a heading, or an underlined line, at the top of the text; none otherwise.
    std::optional<std::string> title;
    // Every block settled, none live.
    ReplyBlocks body;
    bool cut = false;  // the text was cut short before it reached the kit

    FeedArticle() = default;
    FeedArticle(std::string_view text, bool cut);
};

struct FeedArticleSource {
    std::string chatID;
    std::string messageID;

    // A source only when both are present and not empty.
    static std::optional<FeedArticleSource> of(const std::optional<std::string>& chatID,
                                               const std::optional<std::string>& messageID);
    // The message of the run's reply: the result's ids, then the run card's, then the feed card's own.
    static std::optional<FeedArticleSource> reply(const FeedRunCard& card, const std::optional<RoutineRunResult>& result);
    // The message that delivered the card: the feed card's own ids first, then as `reply`.
    static std::optional<FeedArticleSource> delivery(const FeedRunCard& card,
                                                     const std::optional<RoutineRunResult>& result);
    bool operator==(const FeedArticleSource&) const = default;
};

}  // namespace velto::kit
