/*
 * Reads run cards and the reply that lists them from JSON and writes them back under the same
 * keys. Each type hands its nested part to that part's own read and `toJson`, so a change to a key
 * must be made on both sides to keep the round trip whole.
 */
#include "VeltoKit/feeds/FeedRunCard.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

FeedRunCard FeedRunCard::read(const platform::json::Obj& o) {
    return FeedRunCard{o.required<std::string>("key"), o.required<std::string>("bot"),
                       o.optional<std::string>("chatId"), o.optional<std::string>("messageId"),
                       o.required<RunCard>("run")};
}

// The output keeps the order in which keys are added here, so moving a line changes the written
// text.
platform::json::Ordered FeedRunCard::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["key"] = key;
    out["bot"] = bot;
    platform::json::putOptional(out, "chatId", chatId);
    platform::json::putOptional(out, "messageId", messageId);
    out["run"] = run.toJson();
    return out;
}

FeedRunCards FeedRunCards::read(const platform::json::Obj& o) {
    return FeedRunCards{o.required<std::vector<FeedRunCard>>("cards"), o.optional<bool>("reading")};
}

platform::json::Ordered FeedRunCards::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    platform::json::Ordered list = platform::json::Ordered::array();
    for (const auto& c : cards) list.push_back(c.toJson());
    // Set even when there are no cards, as an empty array, because `read` requires the key.
    out["cards"] = std::move(list);
    platform::json::putOptional(out, "reading", reading);
    return out;
}

}  // namespace velto::kit
