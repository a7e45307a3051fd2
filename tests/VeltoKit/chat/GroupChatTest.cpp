/*
 * Pins the rules of group chats: which sets of bots may start, grow or shrink a group, how names
 * and titles are put together, and how @ mentions are typed, suggested, inserted and found. The
 * functions work on the lists, texts and naming function handed to them, so no hub or loop is
 * needed. The test names are picked so that matches can be told apart: Scout's raw id differs from
 * his name, and Old Sage has a blank that his handle drops.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/GroupChat.h"

namespace velto::kit {
namespace {

const BotID scout = BotID::fromRaw("scout-bot"), sage = BotID::fromRaw("sage"), claude = BotID::claude();

std::string nameOf(const BotID& bot) {
    if (bot == scout) return "Scout";
    if (bot == sage) return "Old Sage";
    if (bot == claude) return "Claude";
    return bot.rawValue();
}

// A group holds two to six different bots. The list of seven is one too many, and its first six
// make the largest group allowed.
TEST(GroupChatRules, StartAddRemoveAndToggle) {
    const BotID h = BotID::hermes(), c = claude, x = BotID::codex();
    const std::vector<BotID> seven{h, c, x, scout, sage, BotID::fromRaw("a"), BotID::fromRaw("b")};
    EXPECT_FALSE(GroupChat::canStart({h}));
    EXPECT_TRUE(GroupChat::canStart({h, c}));
    EXPECT_FALSE(GroupChat::canStart(seven));
    EXPECT_TRUE(GroupChat::canStart({seven.begin(), seven.begin() + 6}));
    // Three entries, but one bot twice, so the count alone isn't enough.
    EXPECT_FALSE(GroupChat::canStart({h, c, h}));
    EXPECT_TRUE(GroupChat::canAdd({h, c}));
    EXPECT_FALSE(GroupChat::canAdd({seven.begin(), seven.begin() + 6}));
    EXPECT_FALSE(GroupChat::canRemove({h, c}));
    EXPECT_TRUE(GroupChat::canRemove({h, c, x}));

    EXPECT_EQ(GroupChat::toggled(c, {h, c}), std::vector<BotID>{h});  // even below the fewest
    // Just the first copy is taken out: {c, h, c} loses its leading c and keeps the last.
    EXPECT_EQ(GroupChat::toggled(c, {c, h, c}), (std::vector<BotID>{h, c}));
    EXPECT_EQ(GroupChat::toggled(x, {h, c}), (std::vector<BotID>{h, c, x}));
    const std::vector<BotID> six{seven.begin(), seven.begin() + 6};
    // A seventh bot isn't added. The full list comes back unchanged.
    EXPECT_EQ(GroupChat::toggled(seven[6], six), six);
}

TEST(GroupChatRules, NamesTitlesAndHandles) {
    EXPECT_EQ(GroupChat::names({scout, sage}, nameOf), "Scout, Old Sage");
    EXPECT_EQ(GroupChat::title(" \n Team \t", {scout}, nameOf), "Team");
    // A title of nothing but white space counts as none, so the members' names take its place.
    EXPECT_EQ(GroupChat::title(" \n ", {scout, sage}, nameOf), "Scout, Old Sage");
    EXPECT_EQ(GroupChat::handle("Old Sage\tTwo\nLines"), "OldSageTwoLines");
}

// A query runs from an @ to the end of the text. The @ must stand at the start or after white
// space, so mail@sco has none, and a later blank ends it. Inserting replaces the query when there
// is one and otherwise appends, adding no blank in front.
TEST(GroupChatMentions, TypedQueriesSuggestionsAndInsertion) {
    struct Case {
        const char* text;
        std::optional<std::string> query;
        const char* inserted;  // with Scout chosen
    } cases[] = {
        {"ask @sco", "sco", "ask @Scout "},
        {"@", "", "@Scout "},
        {"ask\n@", "", "ask\n@Scout "},
        {"mail@sco", std::nullopt, "mail@sco@Scout "},
        {"ask @sco then", std::nullopt, "ask @sco then@Scout "},
        {"no query", std::nullopt, "no query@Scout "},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(GroupChat::mentionQuery(k.text), k.query) << k.text;
        EXPECT_EQ(GroupChat::inserting(scout, k.text, nameOf), k.inserted) << k.text;
    }
    const std::vector<BotID> members{scout, sage, claude};
    EXPECT_EQ(GroupChat::suggestions("", members, nameOf), members);
    // Case is ignored. The name "Old Sage" doesn't begin with olds, but the handle OldSage does.
    EXPECT_EQ(GroupChat::suggestions("OLDS", members, nameOf), std::vector<BotID>{sage});  // its handle
    EXPECT_EQ(GroupChat::suggestions("old s", members, nameOf), std::vector<BotID>{sage});  // its name
    EXPECT_EQ(GroupChat::suggestions("scout-", members, nameOf), std::vector<BotID>{scout});  // its raw id
    EXPECT_TRUE(GroupChat::suggestions("z", members, nameOf).empty());
}

// Positions count UTF-16 units and lengths include the @. The emoji takes two units, so the @
// after it is at 2. A hyphen at the end is left out, giving 6 units for @Scout-, while the one
// inside @scout-bot counts, giving 10. An @ after a letter or another @ starts nothing.
TEST(GroupChatMentions, CompleteMentionsInUtf16Units) {
    const std::vector<BotID> members{scout, sage, claude};
    struct Case {
        const char* text;
        std::vector<Mention> found;
    } cases[] = {
        {"(@Scout)", {{{1, 6}, scout}}},
        {"a@Scout", {}},
        {"@Scout.", {{{0, 6}, scout}}},
        {"@Scout-.", {{{0, 6}, scout}}},
        {"@scout_", {}},  // the underscore stays part of the handle
        {"😀@Scout", {{{2, 6}, scout}}},
        {"😀 @scout", {{{3, 6}, scout}}},
        {"@nobody @Scout", {{{8, 6}, scout}}},
        {"@@Scout", {}},
        {"\"@oldsage' and [@CLAUDE]", {{{1, 8}, sage}, {{16, 7}, claude}}},
        {"@scout-bot, hi", {{{0, 10}, scout}}},
        {"no at sign", {}},
    };
    for (const auto& k : cases) EXPECT_EQ(GroupChat::mentions(k.text, members, nameOf), k.found) << k.text;

    // A key two members share goes to the first listed.
    const BotID other = BotID::fromRaw("scout");
    // Gives a second bot the name Scout as well, so both answer to @scout. Swapping the list order
    // below must swap the winner.
    auto alsoScout = [&](const BotID& bot) { return bot == other ? std::string("Scout") : nameOf(bot); };
    EXPECT_EQ(GroupChat::mentions("@scout", {other, scout}, alsoScout), (std::vector<Mention>{{{0, 6}, other}}));
    EXPECT_EQ(GroupChat::mentions("@scout", {scout, other}, alsoScout), (std::vector<Mention>{{{0, 6}, scout}}));
}

}  // namespace
}  // namespace velto::kit
