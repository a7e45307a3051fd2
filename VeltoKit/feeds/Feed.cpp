/*
 * Builds the feed from its parts, from an inbox or from the hub's JSON, answers which chats are
 * asking, and makes the hub calls that fetch or change it. feed() tries the feed method first and
 * turns to the inbox method when the hub lacks it; snoozing and dismissing send a key and parse
 * the reply as a whole new feed. without() gives a copy with one row gone, needing no hub call.
 */
#include "VeltoKit/feeds/Feed.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

// The chat, bot and request are required, since an ask can't be matched or answered without them;
// a missing project or time is let through.
FeedAsking FeedAsking::read(const platform::json::Obj& o) {
    return FeedAsking{o.required<std::string>("chatId"), o.lenient<std::string>("project"),
                      o.required<std::string>("bot"), o.required<std::string>("requestId"), o.lenientTime("at")};
}

Feed Feed::make(std::vector<FeedEntry> rows, std::vector<FeedEntry> later, std::vector<FeedAsking> asking,
                std::vector<FeedEntry> done, bool canSnooze, std::vector<FeedEntry> inChat,
                std::optional<BotOrder> order) {
    Feed f;
    // Counted before `rows` is moved from on the next line.
    f.count = static_cast<std::int64_t>(rows.size());
    f.rows = std::move(rows);
    f.later = std::move(later);
    f.asking = std::move(asking);
    f.done = std::move(done);
    f.canSnooze = canSnooze;
    f.inChat = std::move(inChat);
    f.order = std::move(order);
    return f;
}

// An inbox has rows alone, so the other lists and the order keep their defaults.
Feed Feed::of(const Inbox& inbox) {
    Feed f;
    f.rows.reserve(inbox.rows.size());
    for (const auto& row : inbox.rows) {
        FeedEntry e;
        e.key = row.key;
        // The inbox kind goes through its raw text, as the two kinds are separate types.
        e.kind = feedKind(rawValue(row.kind));
        e.why = row.why;
        e.detail = row.detail;
        e.at = row.at;
        e.chatId = row.chatId;
        e.taskId = row.taskId;
        e.project = row.project;
        // The place is written twice, on the entry itself and in `from`, so that readers of either
        // find the project, chat and task.
        e.from.project = row.project;
        e.from.chatId = row.chatId;
        e.from.taskId = row.taskId;
        for (const auto& b : row.buttons) e.buttons.push_back(FeedButton::of(b));
        e.exit = row.exit;
        // The plain text is handed on only when `hubPlain` is set; otherwise the entry is told
        // there is none.
        e.setPlain(row.hubPlain ? std::optional<std::string>(row.plain) : std::nullopt);
        e.details = row.details;
        f.rows.push_back(std::move(e));
    }
    f.count = static_cast<std::int64_t>(f.rows.size());
    f.canSnooze = false;
    return f;
}

Feed Feed::read(const platform::json::Obj& o) {
    Feed f;
    f.rows = o.lenientList<FeedEntry>("rows");
    // A sent count is kept even when it differs from the rows that could be read; the fallback
    // needs `rows` read first.
    f.count = o.lenient<std::int64_t>("count", static_cast<std::int64_t>(f.rows.size()));
    f.later = o.lenientList<FeedEntry>("later");
    f.asking = o.lenientList<FeedAsking>("asking");
    f.done = o.lenientList<FeedEntry>("done");
    f.inChat = o.lenientList<FeedEntry>("inChat");
    f.order = o.lenient<BotOrder>("order");
    return f;
}

// Looks at `asking` alone, so a chat whose ask is a feed row gives false here although
// askingChatIDs() includes it.
bool Feed::isAsking(const std::string& chatId) const {
    for (const auto& a : asking)
        if (a.chatId == chatId) return true;
    return false;
}

std::set<std::string> Feed::askingChatIDs() const {
    std::set<std::string> out;
    for (const auto& a : asking) out.insert(a.chatId);
    for (const auto& r : rows) {
        // Rows add their chats too, if they ask and have one. The set keeps a chat found in both
        // lists once.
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

// Leaves `asking` and `done` alone, so a chat listed there still counts as asking.
Feed Feed::without(const std::string& key) const {
    Feed f = *this;
    auto drop = [&key](std::vector<FeedEntry>& list) {
        std::erase_if(list, [&key](const FeedEntry& e) { return e.key == key; });
    };
    drop(f.rows);
    drop(f.later);
    drop(f.inChat);
    // Counted afresh from the rows: with 3 rows and a sent count of 5, removing one row gives 2,
    // not 4.
    f.count = static_cast<std::int64_t>(f.rows.size());
    // The order lists the same row keys, so it has to drop this one as well or its bot would still
    // seem to wait.
    if (f.order) f.order = f.order->without(key);
    return f;
}

platform::json::Ordered FeedSnoozeInput::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["key"] = key;
    out["hours"] = hours;
    out["clientId"] = clientId;
    return out;
}

platform::json::Ordered FeedKeyInput::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["key"] = key;
    out["clientId"] = clientId;
    return out;
}

asio::awaitable<platform::Result<Feed, HubFailure>> feed(HubAPI& api) {
    auto read = co_await api.actionAs<Feed>("feed.read", platform::json::Ordered::object());
    // Only a missing method leads on to the inbox. Other failures go back to the caller as they
    // are, so a failed read is not hidden behind a second call.
    if (read || !hubLacksMethod(read.error())) co_return read;
    auto inbox = co_await api.actionAs<Feed>("inbox.read", platform::json::Ordered::object());
    if (!inbox) co_return inbox;
    Feed f = std::move(inbox).value();
    // Set here as well because this feed was parsed from JSON, and read() doesn't touch the flag.
    f.canSnooze = false;
    co_return f;
}

// The arguments are taken by value, so the coroutine owns them across its suspension; `api` is a
// reference and must outlive the call.
asio::awaitable<platform::Result<Feed, HubFailure>> snooze(HubAPI& api, std::string key, std::int64_t hours,
                                                           std::string clientId) {
    // Made apart from the await: g++ 12 destroys a braced temporary twice in a statement that awaits.
    platform::json::Ordered input = FeedSnoozeInput{std::move(key), hours, std::move(clientId)}.toJson();
    co_return co_await api.actionAs<Feed>("inbox.snooze", std::move(input));
}

asio::awaitable<platform::Result<Feed, HubFailure>> dismissFeedEntry(HubAPI& api, std::string key,
                                                                     std::string clientId) {
    // Made apart from the await: g++ 12 destroys a braced temporary twice in a statement that awaits.
    platform::json::Ordered input = FeedKeyInput{std::move(key), std::move(clientId)}.toJson();
    co_return co_await api.actionAs<Feed>("inbox.dismiss", std::move(input));
}

}  // namespace velto::kit
