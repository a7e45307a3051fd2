/*
 * Counts the requests waiting in each chat and answers sums over them. The counts are built once,
 * from the feed's asking rows and the chats known to be asking now, and pass through the map
 * constructor, which drops those below 1. The sums all go through plus, so they stop at the
 * largest value. The lookup from a feed key to a chat is separate and uses no counts.
 */
#include "VeltoKit/chat/ChatsWaiting.h"

#include <limits>

#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/foundation/Chat.h"

namespace velto::kit {

namespace {

// Counts come from outside; a sum never wraps.
int64_t plus(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    return a + b;
}

}  // namespace

ChatsWaiting::ChatsWaiting(std::map<std::string, int64_t> counts) {
    for (auto& [chat, n] : counts) {
        if (n >= 1) byChat.emplace(chat, n);
    }
}

// Either source may be missing: a null feed leaves just askingNow. Only rows are counted here, not
// the feed's later entries.
ChatsWaiting::ChatsWaiting(const Feed* feed, const std::set<std::string>& askingNow) {
    std::map<std::string, int64_t> counts;
    if (feed) {
        for (const FeedEntry& e : feed->rows) {
            if (!e.asks()) continue;
            const auto chat = e.chat();
            if (!chat) continue;
            // An asking entry stands for one request, unless it is a bulk or approvals entry with
            // items: one with three items adds 3.
            int64_t amount = 1;
            if (!e.items.empty() && (e.bulk || e.key.starts_with("approvals:")))
                amount = static_cast<int64_t>(e.items.size());
            counts[*chat] = plus(counts[*chat], amount);
        }
    }
    std::set<std::string> asking = askingNow;
    if (feed) asking.merge(feed->askingChatIDs());
    for (const auto& chat : asking) {
        // A chat already counted from its rows keeps that number, so being in both sources doesn't
        // add a request.
        if (!counts.contains(chat)) counts[chat] = 1;
    }
    *this = ChatsWaiting(std::move(counts));
}

const ChatsWaiting& ChatsWaiting::none() {
    static const ChatsWaiting empty;
    return empty;
}

int64_t ChatsWaiting::count(const std::string& chat) const {
    auto it = byChat.find(chat);
    return it == byChat.end() ? 0 : it->second;
}

int64_t ChatsWaiting::requestCount(const std::vector<Chat>& chats) const {
    int64_t sum = 0;
    for (const Chat& c : chats) sum = plus(sum, count(c.id));
    return sum;
}

int64_t ChatsWaiting::count(const BotID& bot, const std::vector<Chat>& chats) const {
    int64_t sum = 0;
    for (const Chat& c : chats) {
        if (c.bot == bot) sum = plus(sum, count(c.id));
    }
    return sum;
}

// Includes chats missing from a caller's list, so it can be higher than requestCount.
int64_t ChatsWaiting::total() const {
    int64_t sum = 0;
    for (const auto& [chat, n] : byChat) sum = plus(sum, n);
    return sum;
}

std::string ChatsWaiting::requestLabel(int64_t count) {
    return count == 1 ? "1 request" : std::to_string(count) + " requests";
}

std::optional<std::string> ChatsWaiting::chat(const std::string& key, const Feed* feed) {
    constexpr std::string_view prefix = "chat:";
    // The id is taken from the key without looking at the feed. A bare "chat:" names no chat and
    // isn't searched for either.
    if (key.starts_with(prefix)) {
        if (key.size() > prefix.size()) return key.substr(prefix.size());
        return std::nullopt;
    }
    if (!feed) return std::nullopt;
    auto chatOf = [](const FeedEntry& e) -> std::optional<std::string> {
        // An empty id counts as missing, so the sender's chat is tried next.
        if (e.chatId && !e.chatId->empty()) return e.chatId;
        if (e.from.chatId && !e.from.chatId->empty()) return e.from.chatId;
        return std::nullopt;
    };
    for (const auto* list : {&feed->rows, &feed->later}) {
        for (const FeedEntry& e : *list) {
            if (e.key == key) {
                // A matching entry without a chat doesn't end the search; its items and the
                // entries after it may still give one.
                if (auto c = chatOf(e)) return c;
            }
            for (const FeedEntry& item : e.items) {
                if (item.key == key) {
                    if (auto c = chatOf(item)) return c;
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace velto::kit
