/*
 * Checks the fixed tables that turn states, bots and bot ids into shown words, and the small rules
 * beside them for settings panes and sheet heights. The status tests go from a bare hub state to a
 * machine, a check and a bot, so the same word is expected whichever record carries the state.
 * Most tests loop over a local table of cases and print the failing input. They share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/status/SettingsSection.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit::status {
namespace {

TEST(StatusWords, RawValuesWordsAndAway) {
    EXPECT_EQ(statusWordFromRaw("needsYou"), StatusWord::needsYou);
    EXPECT_EQ(word(StatusWord::needsYou), "Asking");
    EXPECT_EQ(statusWordFromRaw("Online"), std::nullopt);
    // Collected in the order of allStatusWords, so the comparison pins that order too: resting
    // comes before offline.
    std::vector<StatusWord> away;
    for (auto s : allStatusWords)
        if (isAway(s)) away.push_back(s);
    EXPECT_EQ(away, (std::vector<StatusWord>{StatusWord::resting, StatusWord::offline}));
}

TEST(StatusWords, OfStatesMachinesAndChecks) {
    struct Case {
        HubState state;
        StatusWord word;
    } cases[] = {{HubState::ok, StatusWord::online},
                 {HubState::down, StatusWord::offline},
                 {HubState::off, StatusWord::off},
                 {HubState::resting, StatusWord::resting},
                 {HubState::unknown, StatusWord::unknown}};
    for (const auto& c : cases) {
        EXPECT_EQ(status(c.state), c.word);
        Machine m;
        m.state = c.state;
        EXPECT_EQ(status(m), c.word);
        Check here;
        here.state = c.state;
        EXPECT_EQ(status(here), c.word);
        Check gone = here;
        gone.presence = Presence::gone;
        // A check that is gone says so whatever its last state was, with one exception: a check
        // switched off stays off.
        EXPECT_EQ(status(gone), c.state == HubState::off ? StatusWord::off : StatusWord::gone);
    }
}

// A set availability decides alone: true with online false is still online, and false with online
// true is offline. Unset, a bot that is online gives unknown, since nobody has said whether it can
// answer; one that isn't is resting if it sleeps and offline if not.
TEST(StatusWords, OfBotsByAvailabilityThenOnlineAndSleep) {
    struct Case {
        std::optional<bool> available;
        bool online, sleeps;
        StatusWord word;
    } cases[] = {
        {true, false, true, StatusWord::online},   {false, true, false, StatusWord::offline},
        {std::nullopt, true, true, StatusWord::unknown}, {std::nullopt, false, true, StatusWord::resting},
        {std::nullopt, false, false, StatusWord::offline},
    };
    for (const auto& c : cases) {
        Bot bot = test::mustRead<Bot>(R"({"id":"claude","name":"Claude","machine":"studio","online":false})");
        bot.available = c.available;
        bot.online = c.online;
        bot.sleeps = c.sleeps;
        EXPECT_EQ(status(bot), c.word) << c.online << c.sleeps;
    }
}

TEST(StatusWords, DisplayNamesOfBotIds) {
    struct Case {
        BotID id;
        const char* name;
    } cases[] = {
        {BotID::hermes(), "Hermes"},
        {BotID::codex(), "Codex"},
        {BotID::fromRaw("claude"), "Claude"},
        {BotID::fromRaw("outside:"), "Outside:"},
        {BotID::fromRaw("outside:Mail sorter"), "Mail sorter"},
        {BotID::fromRaw("outside:x"), "x"},
        {BotID::fromRaw("scout"), "Scout"},
        {BotID::fromRaw("Claude"), "Claude"},
        {BotID::fromRaw(""), ""},
        {BotID::fromRaw("ébène"), "Ébène"},
        {BotID::fromRaw("e\u0301cole"), "E\u0301cole"},  // a letter and its mark count as one character
        {BotID::fromRaw("ßot"), "SSot"},
    };
    // The prefix is dropped only when something follows it, and what follows keeps its case:
    // "outside:x" gives "x", while a bare "outside:" is treated like an ordinary id. Otherwise the
    // first whole character is raised by Unicode rules, which can lengthen the name, as ß to SS
    // does.
    for (const auto& c : cases) EXPECT_EQ(displayName(c.id), c.name) << c.id.rawValue();
}

TEST(SettingsSection, SectionsPanesAndTabs) {
    EXPECT_EQ(SettingsSection(SettingsPane::bots), SettingsSection::chats);
    EXPECT_EQ(SettingsSection(SettingsPane::bots).start(), SettingsPane::chats);
    EXPECT_EQ(SettingsSection(SettingsPane::advanced), SettingsSection::system);
    EXPECT_EQ(SettingsSection::fromRaw("Chats & bots"), SettingsSection::chats);
    EXPECT_EQ(SettingsSection::fromRaw("chats"), std::nullopt);
    EXPECT_EQ(SettingsSection::tabTitle(SettingsPane::advanced), "Setup");
    EXPECT_EQ(SettingsSection::tabTitle(SettingsPane::bots), "Defaults & approvals");
    EXPECT_EQ(SettingsSection::tab(SettingsPane::bots), SettingsPane::chats);
    EXPECT_EQ(SettingsSection::tab(SettingsPane::backup), SettingsPane::backup);
    EXPECT_EQ(SettingsSection(SettingsSection::system).symbol(), "gearshape.2");
    // Every pane but bots is in the list of exactly the section it maps to.
    for (auto pane : SettingsPane::allCases) {
        int listed = 0;
        for (auto section : SettingsSection::allCases)
            for (auto p : section.panes())
                if (p == pane) {
                    ++listed;
                    EXPECT_EQ(SettingsSection(pane), section) << pane.rawValue();
                }
        // The bots pane is listed nowhere because it is reached through the chats tab; a pane
        // listed twice or forgotten fails here.
        EXPECT_EQ(listed, pane == SettingsPane::bots ? 0 : 1) << pane.rawValue();
    }
}

// The margin is 80 and the floor 300: a space of 600 leaves 520, and 350 would leave 270, so 300
// is used. An ideal below the floor is kept, as 250 is. A space that is absent, zero or negative
// counts as not measured and leaves the ideal alone.
TEST(SheetFit, KeepsTheIdealSizeShrinksToTheMarginNeverBelowTheFloor) {
    struct Case {
        double ideal;
        std::optional<double> space;
        double fitted;
    } cases[] = {{700, 1000, 700}, {700, 600, 520}, {700, 350, 300}, {250, 350, 250},
                 {700, std::nullopt, 700}, {700, 0, 700}, {700, -5, 700}, {700, 780, 700}};
    for (const auto& c : cases) EXPECT_EQ(SheetFit::fit(c.ideal, c.space), c.fitted) << c.ideal << " " << c.space.value_or(-1);
}

}  // namespace
}  // namespace velto::kit::status
