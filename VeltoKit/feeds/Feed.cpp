#include "VeltoKit/feeds/Feed.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

FeedAsking FeedAsking::read(const platform::json::Obj& o) {
    return FeedAsking{o.required<std::string>("chatId"), o.lenient<std::string>("project"),
                      o.required<std::string>("bot"), o.required<std::string>("requestId"), o.lenientTime("at")};
}

Feed Feed::read(const platform::json::Obj& o) {
    Feed f;
    f.rows = o.lenientList<FeedEntry>("rows");
    f.later = o.lenientList<FeedEntry>("later");
    f.asking = o.lenientList<FeedAsking>("asking");
    f.order = o.lenient<BotOrder>("order");
    return f;
}

bool Feed::isAsking(const std::string& chatId) const {
    for (const auto& a : asking)
        if (a.chatId == chatId) return true;
    return false;
}

std::set<std::string> Feed::askingChatIDs() const {
    std::set<std::string> out;
    for (const auto& a : asking) out.insert(a.chatId);
    for (const auto& r : rows) {
        if (!r.asks()) continue;
        if (auto chat = r.chat()) out.insert(*chat);
    }
    return out;
}

std::vector<FeedAsking> Feed::askingIn(const std::string& project) const {
    std::vector<FeedAsking> out;
    for (const auto& a : asking)
        if (a.project == project) out.push_back(a);
    return out;
}

asio::awaitable<platform::Result<Feed, HubFailure>> feed(HubAPI& api) {
    auto read = co_await api.actionAs<Feed>("feed.read", platform::json::Ordered::object());
    if (read || !hubLacksMethod(read.error())) co_return read;
    auto inbox = co_await api.actionAs<Feed>("inbox.read", platform::json::Ordered::object());
    if (!inbox) co_return inbox;
    Feed f = std::move(inbox).value();
    f.canSnooze = false;
    co_return f;
}

}  // namespace velto::kit
