/*
 * Works out which messages of a chat are folded under a run card's message, as a map from folded
 * id to card id. Each message is first reduced to its facts, then the hub's placements are
 * entered, then a walk in chat order adds what the cards themselves name. That walk only adds
 * missing keys, so a placement by the hub wins. Both functions that return messages filter the
 * list through this same map, which keeps them in agreement.
 */
#include "VeltoKit/feeds/RunCardFold.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace velto::kit::RunCardFold {

Facts::Facts(const Message& m) : id(m.id), chatId(m.chatId), role(m.role), sender(m.sender), inCard(m.inCard) {
    if (!m.card) return;
    // A reply in another chat is dropped here, so `folded` can take a set cardReply as being about
    // this chat.
    if (m.card->chatId && *m.card->chatId == m.chatId) cardReply = m.card->messageId;
    cardRoutine = m.card->routine;
}

FoldMap folded(const std::vector<Facts>& facts) {
    FoldMap map;
    const std::size_t n = facts.size();
    bool anyCard = false, anyPlaced = false;
    for (const auto& f : facts) {
        anyCard = anyCard || f.cardReply.has_value();
        anyPlaced = anyPlaced || f.inCard.has_value();
    }
    if (!anyCard && !anyPlaced) return map;

    // Placed by the hub: only under another message of this list, so a thread loaded in part or a message
    // naming itself never hides it with no card to show it under.
    if (anyPlaced) {
        // The views point into `facts`, which must stay unchanged during the call.
        std::unordered_set<std::string_view> ids;
        ids.reserve(n);
        for (const auto& f : facts) ids.insert(f.id);
        for (const auto& f : facts)
            if (f.inCard && *f.inCard != f.id && ids.count(*f.inCard)) map.insert_or_assign(f.id, *f.inCard);
    }
    if (!anyCard) return map;

    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t> latest;  // positions before the current one
    latest.reserve(n);
    std::vector<std::size_t> youBefore(n, none);  // the nearest user message before each position
    std::size_t lastYou = none;
    for (std::size_t i = 0; i < n; ++i) {
        const Facts& card = facts[i];
        // Recorded before lastYou moves on below, so a user message is never its own predecessor.
        youBefore[i] = lastYou;
        if (card.cardReply) {
            auto found = latest.find(*card.cardReply);
            if (found != latest.end()) {
                // Of two cards answering the same message, the earlier keeps it, since try_emplace
                // leaves an existing entry alone.
                const std::size_t j = found->second;
                const Facts& answered = facts[j];
                // A card never folds under itself, even when ids repeat.
                if (answered.id != card.id) map.try_emplace(answered.id, card.id);
                // With a user message at 0, the answer at 1 and the card at 2, youBefore[1] is 0,
                // so 0 folds too if its sender equals the card's routine.
                const std::size_t k = youBefore[j];
                if (k != none) {
                    const Facts& asked = facts[k];
                    if (asked.sender && card.cardRoutine && *asked.sender == *card.cardRoutine && asked.id != card.id)
                        map.try_emplace(asked.id, card.id);
                }
            }
        }
        // Entered after the lookup, so a card naming a later message folds nothing.
        latest.insert_or_assign(card.id, i);
        if (card.role == Message::Role::you) lastYou = i;
    }
    return map;
}

FoldMap folded(const std::vector<Message>& messages) {
    std::vector<Facts> facts;
    facts.reserve(messages.size());
    for (const auto& m : messages) facts.emplace_back(m);
    return folded(facts);
}

std::vector<Message> shown(const std::vector<Message>& messages) {
    FoldMap map = folded(messages);
    if (map.empty()) return messages;
    std::vector<Message> out;
    for (const auto& m : messages)
        if (!map.count(m.id)) out.push_back(m);
    return out;
}

}  // namespace velto::kit::RunCardFold

namespace velto::kit {

std::vector<Message> folded(const Message& card, const std::vector<Message>& messages) {
    RunCardFold::FoldMap map = RunCardFold::folded(messages);
    std::vector<Message> out;
    if (map.empty()) return out;
    for (const auto& m : messages) {
        auto under = map.find(m.id);
        if (under != map.end() && under->second == card.id) out.push_back(m);
    }
    return out;
}

}  // namespace velto::kit
