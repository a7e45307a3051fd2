/*
 * Builds the unread count, the list of working bots and the latest chat per bot from the three
 * lists. The work marks are gone through first, because the latest entries use the bots gathered
 * there.
 */
#include "VeltoKit/bots/MenuBarSummary.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace velto::kit {

MenuBarSummary::MenuBarSummary(const std::vector<Chat>& chats, const std::vector<Bot>& bots,
                               const std::vector<ChatWorkMark>& atWork) {
    std::unordered_map<BotID, std::string> names;
    // For a repeated id the first name stays.
    for (const Bot& b : bots) names.try_emplace(b.id, b.name);
    auto nameOf = [&](const BotID& id) {
        auto found = names.find(id);
        return found != names.end() ? found->second : id.rawValue();
    };
    std::unordered_map<std::string, const Chat*> byID;
    // Pointers into the caller's list, used only within this constructor.
    for (const Chat& c : chats) byID.try_emplace(c.id, &c);

    unread = std::count_if(chats.begin(), chats.end(), [](const Chat& c) { return c.unread; });

    std::unordered_set<BotID> workingBots;
    for (const ChatWorkMark& mark : atWork) {
        auto chat = byID.find(mark.chatID);
        working.push_back(Working{mark.chatID, mark.bot, nameOf(mark.bot),
                                  chat != byID.end() ? chat->second->title : std::string(), mark.question.has_value()});
        workingBots.insert(mark.bot);
    }

    std::vector<const Chat*> newest;
    newest.reserve(chats.size());
    for (const Chat& c : chats) newest.push_back(&c);
    // Stable, so chats with equal times keep the order they came in.
    std::stable_sort(newest.begin(), newest.end(), [](const Chat* a, const Chat* b) { return a->updatedAt > b->updatedAt; });
    std::unordered_set<BotID> met;
    for (const Chat* c : newest) {
        // The first chat met for a bot is its newest: A at 5, B at 4 and A at 3 give A's chat at
        // 5, then B's.
        if (!met.insert(c->bot).second) continue;
        if (static_cast<int64_t>(latest.size()) >= limit) continue;
        // Counts the bot's unread chats over the whole list, not just the one shown.
        const auto unreadOfBot = std::count_if(chats.begin(), chats.end(),
                                               [&](const Chat& other) { return other.bot == c->bot && other.unread; });
        latest.push_back(Entry{c->bot, nameOf(c->bot), c->id, static_cast<int64_t>(unreadOfBot),
                               workingBots.contains(c->bot)});
    }
}

}  // namespace velto::kit
