/*
 * Checks which chat messages are folded away under a run card. The first test works on bare facts
 * and compares a map from each folded message's id to the id of the message that holds it. The
 * second works on full messages: shown drops the folded ones from the list, and folded gives those
 * held by one message.
 */
#include <gtest/gtest.h>

#include "VeltoKit/feeds/RunCardFold.h"

namespace velto::kit {
namespace {

using RunCardFold::Facts;
using RunCardFold::FoldMap;
constexpr auto you = Message::Role::you;
constexpr auto bot = Message::Role::bot;

Facts fact(std::string id, Message::Role role, std::optional<std::string> sender = std::nullopt) {
    Facts f;
    f.id = std::move(id);
    f.chatId = "chat";
    f.role = role;
    f.sender = std::move(sender);
    return f;
}
// The default routine equals the sender "Digest" used in the cases, so a user message folds unless
// a case changes one of the two.
Facts cardFact(std::string id, std::optional<std::string> reply, std::string routine = "Digest") {
    Facts f = fact(std::move(id), bot);
    f.cardReply = std::move(reply);
    f.cardRoutine = std::move(routine);
    return f;
}
// Placement by inCard names the holder directly, with no need for a card that replies.
Facts placed(std::string id, std::string under) {
    Facts f = fact(std::move(id), bot);
    f.inCard = std::move(under);
    return f;
}

// In the first case card C names B, so B folds under C. The nearest user message before B is A,
// whose sender equals the card's routine, so A folds too. If that nearest one does not match, the
// search stops: with A0 "Digest" and A "Other", neither folds.
TEST(RunCardFold, FoldMaps) {
    struct Case {
        const char* name;
        std::vector<Facts> facts;
        FoldMap map;
    };
    // Where claims compete, the earlier card keeps what it took: C1 holds B, and C2 gets A only
    // because C1's routine "Daily" does not match the sender "Weekly". A direct placement beats a
    // card's reply, and a later placement beats an earlier one. Among repeated ids the card takes
    // the nearest before it: the second B has A in front of it, the first has nothing.
    const std::vector<Case> cases{
        {"user, output, card", {fact("A", you, "Digest"), fact("B", bot), cardFact("C", "B")}, {{"B", "C"}, {"A", "C"}}},
        {"a bot message between", {fact("A", you, "Digest"), fact("X", bot), fact("B", bot), cardFact("C", "B")},
         {{"B", "C"}, {"A", "C"}}},
        {"another sender", {fact("A", you, "Other"), fact("B", bot), cardFact("C", "B")}, {{"B", "C"}}},
        {"a user message without sender", {fact("A", you), fact("B", bot), cardFact("C", "B")}, {{"B", "C"}}},
        {"only the nearest user message is tried",
         {fact("A0", you, "Digest"), fact("A", you, "Other"), fact("B", bot), cardFact("C", "B")}, {{"B", "C"}}},
        {"the named message comes later", {cardFact("C", "B"), fact("B", bot)}, {}},
        {"a card first never folds by reply", {cardFact("C", "C")}, {}},
        {"the nearest of repeated ids", {fact("B", bot), fact("A", you, "Digest"), fact("B", bot), cardFact("C", "B")},
         {{"B", "C"}, {"A", "C"}}},
        {"two cards name one output",
         {fact("A", you, "Digest"), fact("B", bot), cardFact("C1", "B"), cardFact("C2", "B")},
         {{"B", "C1"}, {"A", "C1"}}},
        {"the later card takes the user message the first didn't",
         {fact("A", you, "Weekly"), fact("B", bot), cardFact("C1", "B", "Daily"), cardFact("C2", "B", "Weekly")},
         {{"B", "C1"}, {"A", "C2"}}},
        {"placement wins", {fact("A", you, "Digest"), placed("B", "Z"), fact("Z", bot), cardFact("C", "B")},
         {{"B", "Z"}, {"A", "C"}}},
        {"a later placement replaces", {fact("Z", bot), fact("Y", bot), placed("B", "Z"), placed("B", "Y")},
         {{"B", "Y"}}},
        {"placed under a message not in the list", {fact("A", bot), placed("B", "missing")}, {}},
        {"placed under itself", {placed("B", "B"), fact("C", bot)}, {}},
        {"a card whose id repeats its output's", {fact("C", bot), cardFact("C", "C")}, {}},
        {"nothing to fold", {fact("A", you, "Digest"), fact("B", bot)}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(RunCardFold::folded(c.facts), c.map) << c.name;
}

Message message(std::string id, Message::Role role, std::optional<std::string> sender = std::nullopt) {
    Message m;
    m.id = std::move(id);
    m.chatId = "chat";
    m.role = role;
    m.sender = std::move(sender);
    return m;
}
// The card's own id differs from the message id on purpose to the result: folding is keyed by the
// message, so the tests expect "C" and not "rc".
Message cardMessage(std::string id, std::optional<std::string> cardChat, std::optional<std::string> answered) {
    Message m = message(std::move(id), bot);
    RunCard card;
    card.id = "rc";
    card.routine = "Digest";
    card.chatId = std::move(cardChat);
    card.messageId = std::move(answered);
    m.card = card;
    return m;
}
std::vector<std::string> idsOf(const std::vector<Message>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.id);
    return out;
}

TEST(RunCardFold, ShownAndFoldedMessages) {
    // A and B both fold under C, so only C is shown, and asking C for its folded messages gives
    // them in chat order. A holds nothing and gives an empty list.
    const std::vector<Message> chat{message("A", you, "Digest"), message("B", bot), cardMessage("C", "chat", "B")};
    EXPECT_EQ(Facts(chat[2]).cardReply, "B");
    EXPECT_EQ(Facts(chat[2]).cardRoutine, "Digest");
    EXPECT_EQ(idsOf(RunCardFold::shown(chat)), std::vector<std::string>{"C"});
    EXPECT_EQ(idsOf(folded(chat[2], chat)), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(folded(chat[0], chat).empty());

    struct Case {
        const char* name;
        std::vector<Message> messages;
        std::vector<std::string> shown;
    };
    // Neither of these two has a usable holder, one naming an absent message and the other itself.
    // They must stay visible, since no other message would show them.
    Message missing = message("M", bot);
    missing.inCard = "not-loaded";
    Message self = message("S", bot);
    self.inCard = "S";
    Message placed = message("P", bot);
    placed.inCard = "C";
    // A card from another chat, or with no chat, folds nothing through its reply. It can still
    // hold a message placed under it: P names C and is hidden, while A, which the card only
    // replies to, stays.
    const std::vector<Case> cases{
        {"a card of another chat", {message("A", you, "Digest"), message("B", bot), cardMessage("C", "other", "B")},
         {"A", "B", "C"}},
        {"a card without a chat", {message("A", you, "Digest"), message("B", bot), cardMessage("C", std::nullopt, "B")},
         {"A", "B", "C"}},
        {"placed under a card of another chat", {message("A", bot), cardMessage("C", "other", "A"), placed}, {"A", "C"}},
        {"placed under a missing message", {message("A", bot), missing}, {"A", "M"}},
        {"placed under itself", {self, message("A", bot)}, {"S", "A"}},
        {"nothing", {message("A", you), message("B", bot)}, {"A", "B"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(RunCardFold::shown(c.messages)), c.shown) << c.name;
}

}  // namespace
}  // namespace velto::kit
