// The bots gallery's tiles and summary, the menu-bar summary and the sheet choice.

#include "VeltoKit/bots/BotsGallery.h"

#include <gtest/gtest.h>

#include "VeltoKit/bots/MenuBarSummary.h"
#include "VeltoKit/bots/ModalSheet.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/library/HomeSkills.h"
#include "tests/VeltoKit/bots/BotsTesting.h"

namespace velto::kit {
namespace {

// A fixed present for the wording tests: ages are counted back from it, so the expected words do
// not depend on the day the test runs.
const platform::Date galleryNow{1000000};

// The id is given in raw form, so a test can name an outside bot such as "outside:Scout". The bot
// is not marked as made; a test that needs that sets it.
Bot galleryBot(std::string id, std::string name, std::string machine = "", std::vector<std::string> computers = {}) {
    Bot b = bots_testing::namedBot(BotID::fromRaw(id), std::move(name));
    b.machine = std::move(machine);
    b.computers = std::move(computers);
    return b;
}

// The chat's date and the run's date both lie the given seconds before galleryNow: 300 gives
// 999700 for the chat.
BotRun galleryRun(BotRunState state, double ago) {
    return BotRun{bots_testing::chatAt("c", galleryNow.sinceReference - ago), state, galleryNow - platform::Duration(ago)};
}

// Covers the fallbacks. The computers list wins over the machine, the machine over the stock words
// "a computer", and a missing bot gets those words too.
TEST(BotsGallery, ComputersProviderAndRunsOn) {
    EXPECT_EQ(BotsGallery::computers(nullptr), std::vector<std::string>{"a computer"});
    const Bot bare = galleryBot("claude", "C");
    EXPECT_EQ(BotsGallery::computers(&bare), std::vector<std::string>{"a computer"});
    const Bot one = galleryBot("claude", "C", "Studio");
    EXPECT_EQ(BotsGallery::computers(&one), std::vector<std::string>{"Studio"});
    const Bot many = galleryBot("claude", "C", "Studio", {"Air", "Mini"});
    EXPECT_EQ(BotsGallery::computers(&many), (std::vector<std::string>{"Air", "Mini"}));

    Bot made = galleryBot("outside:Scout", "Scout");
    // The provider counts once the bot is marked as made. Before that, or when it is empty, the
    // bot's own id is the answer.
    made.provider = "codex";
    EXPECT_EQ(BotsGallery::provider(made.id, &made), BotID::fromRaw("outside:Scout")) << "not made: its own id";
    made.made = true;
    EXPECT_EQ(BotsGallery::provider(made.id, &made), BotID::codex());
    made.provider = "";
    EXPECT_EQ(BotsGallery::provider(made.id, &made), made.id);

    Bot models = galleryBot("claude", "C");
    // The bot is named "C" yet the words say "Claude", so they come from the id that is passed in
    // and not from the bot's name.
    EXPECT_EQ(BotsGallery::runsOn(BotID::claude(), nullptr), "Claude");
    EXPECT_EQ(BotsGallery::runsOn(BotID::claude(), &models), "Claude");
    // Effort stands first so that taking the first control would show "High" instead of the model.
    BotControl effort{"effort", "Effort", "effort", "high", {{"high", "High"}}, std::nullopt};
    // The current value m2 picks the second choice, whose name is shown without its outer spaces.
    BotControl model{"model", "Model", "model", "m2", {{"m1", "Small"}, {"m2", "  Opus  "}}, std::nullopt};
    models.controls = {effort, model};
    EXPECT_EQ(BotsGallery::runsOn(BotID::claude(), &models), "Claude \u00b7 Opus");
    // This blanks the name of m2, the current choice. Nothing is left after trimming, so the dot
    // goes as well.
    models.controls[1].choices[1].name = " ";
    EXPECT_EQ(BotsGallery::runsOn(BotID::claude(), &models), "Claude");
}

// A shelf's ids count when the library has such a skill. Claude's three ids give 2 because "gone"
// is unknown, and Codex's single one gives 0, worded "No skills". A bot without a shelf, or a
// missing library, gives no words at all, which is different from zero.
TEST(BotsGallery, SkillsAndLastWork) {
    HomeSkills library;
    library.skills = {HomeSkill{}, HomeSkill{}};
    library.skills[0].id = "s1";
    library.skills[1].id = "s2";
    library.bots = {BotShelf{"claude", "Claude", {"s1", "s2", "gone"}, {}, {}, true},
                    BotShelf{"codex", "Codex", {"gone"}, {}, {}, true}};
    EXPECT_EQ(BotsGallery::skillWords(BotsGallery::skillCount(BotID::claude(), &library)), "2 skills");
    EXPECT_EQ(BotsGallery::skillWords(BotsGallery::skillCount(BotID::codex(), &library)), "No skills");
    EXPECT_EQ(BotsGallery::skillWords(BotsGallery::skillCount(BotID::hermes(), &library)), std::nullopt);
    EXPECT_EQ(BotsGallery::skillWords(BotsGallery::skillCount(BotID::claude(), nullptr)), std::nullopt);
    EXPECT_EQ(BotsGallery::skillWords(1), "1 skill");

    const auto relative = TimeShown::Style::relative;
    // Without a run the project is ignored. Asking and working read alike, and so do failed and
    // done: 300 s becomes "5 min ago" and 7200 s "2 hr ago".
    struct Case {
        std::optional<BotRun> run;
        std::optional<std::string> project;
        const char* words;
    };
    const Case cases[] = {
        {std::nullopt, "Site", "Hasn't worked yet."},
        {galleryRun(BotRunState::asking, 10), std::nullopt, "Working now."},
        {galleryRun(BotRunState::working, 10), "Site", "Working now, in Site."},
        {galleryRun(BotRunState::failed, 300), "Site", "Last worked 5 min ago, in Site."},
        {galleryRun(BotRunState::done, 7200), std::nullopt, "Last worked 2 hr ago."},
    };
    for (const auto& c : cases) EXPECT_EQ(BotsGallery::lastWorked(c.run, c.project, galleryNow, relative), c.words);
}

TEST(BotsGallery, SubtitlesAndTiles) {
    // The "Air and Mini" list is joined in the default locale's language, so that has to be
    // English before the words are compared.
    bots_testing::pinEnglish();
    const Bot two = galleryBot("claude", "C", "", {"Air", "Mini"});
    EXPECT_EQ(BotsGallery::subtitle(&two, StatusWord::resting, std::nullopt, std::nullopt, galleryNow, std::nullopt),
              "Idle on Air and Mini. Hasn't worked yet.");
    EXPECT_EQ(BotsGallery::subtitle(nullptr, StatusWord::gone, std::nullopt, std::nullopt, galleryNow, std::nullopt),
              "Offline on a computer. Hasn't worked yet.");

    ChatState state;
    Bot scout = galleryBot("outside:Scout", "Scout", "Studio");
    scout.made = true;
    scout.provider = "codex";
    state.setBots({galleryBot("claude", "Claude Code", "Air"), scout});
    // chatAt gives the chat to Claude by default, so Scout is left without work.
    Chat chat = bots_testing::chatAt("c1", galleryNow.sinceReference - 120);
    chat.project = "/Users/ana/site";
    LastRun last;
    last.status = MessageStatus::done();
    // The end lies 120 s back, which is the "2 min ago" in the first tile.
    last.endedAt = galleryNow - platform::Duration(120);
    chat.lastRun = last;
    state.setChats({chat});
    // The status and the project name come from callbacks. The null argument is the skills
    // library, which is why the tile's skills are empty below.
    const auto tiles = BotsGallery::tiles(
        state, [](const BotID& id) { return id == BotID::claude() ? StatusWord::online : StatusWord::offline; },
        [](const std::string&) -> std::optional<std::string> { return "Site"; }, nullptr, galleryNow,
        TimeShown::Style::relative);
    // The tiles keep the order given to setBots.
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].name, "Claude Code");
    EXPECT_EQ(tiles[0].lastWorked, "Last worked 2 min ago, in Site.");
    EXPECT_EQ(tiles[0].line, std::string(word(StatusWord::online)) + " on Air. Last worked 2 min ago, in Site.");
    EXPECT_EQ(tiles[0].provider, BotID::claude());
    EXPECT_EQ(tiles[0].skills, std::nullopt);
    EXPECT_EQ(tiles[1].line, "Offline on Studio. Hasn't worked yet.");
    EXPECT_EQ(tiles[1].provider, BotID::codex());
    // The provider is codex, but the words still name Scout.
    EXPECT_EQ(tiles[1].runsOn, "Scout");
}

TEST(BotsGallery, Summaries) {
    using S = StatusWord;
    // Working, needsYou ("asking") and the offline group are counted, and a zero count is left
    // out. Failed, gone and offline form that one group, so gone, offline, online gives "3 bots, 2
    // offline." Online is mentioned when it holds for the whole list; resting, new_ and blocked
    // add nothing beyond the total.
    struct Case {
        std::vector<StatusWord> statuses;
        std::optional<std::string> summary;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{S::online}, "1 bot, online."},
        {{S::online, S::online}, "2 bots, all online."},
        {{S::online, S::resting}, "2 bots."},
        {{S::working, S::needsYou, S::needsYou, S::failed}, "4 bots, 1 working, 2 asking, 1 offline."},
        {{S::gone, S::offline, S::online}, "3 bots, 2 offline."},
        {{S::new_, S::blocked}, "2 bots."},
    };
    for (const auto& c : cases) EXPECT_EQ(BotsGallery::summary(c.statuses), c.summary) << c.summary.value_or("none");
    const auto parts = BotsGallery::summaryParts({S::online, S::online});
    ASSERT_EQ(parts.size(), 2u);
    // The "all online" part has no count of its own, since the first part already gives the total.
    EXPECT_EQ(parts[1], (BotsGallery::SummaryPart{std::nullopt, "all online", S::online}));
}

Chat chatOf(std::string id, double at, BotID bot, bool unread = false) {
    Chat c = bots_testing::chatAt(std::move(id), at, std::move(bot));
    c.unread = unread;
    return c;
}

// Bots are ranked by their newest chat and cut at five. Claude leads with 100, then bot7 to bot4
// follow with 70, 60, 50 and 40, so the last entry is b4 and bots 1 to 3 drop out.
TEST(MenuBarSummary, LatestPerBotWorkingAndUnread) {
    std::vector<Chat> chats;
    // Seven bots with a chat each: the five newest bots make it.
    for (int i = 1; i <= 7; ++i) chats.push_back(chatOf("b" + std::to_string(i), i * 10, BotID::unknown("bot" + std::to_string(i))));
    // claude with three unread chats, the newest in the middle of the list.
    chats.push_back(chatOf("c-old", 5, BotID::claude(), true));
    // Neither first nor last of Claude's chats, so the newest has to be found by date and not by
    // place.
    chats.push_back(chatOf("c-new", 100, BotID::claude(), true));
    chats.push_back(chatOf("c-mid", 50, BotID::claude(), true));
    // Two bots share the id claude; the first one's name is the one shown.
    const std::vector<Bot> bots{galleryBot("claude", "Claude"), galleryBot("claude", "Second"), galleryBot("bot7", "Seven")};
    // The first mark points to a chat that is not in the list. It is kept, with the bot's id as
    // its name and an empty title, because no bot or chat supplies them.
    const std::vector<ChatWorkMark> marks{{"missing", BotID::codex(), std::nullopt}, {"b7", BotID::unknown("bot7"), "Q"}};
    const MenuBarSummary s(chats, bots, marks);
    EXPECT_EQ(s.unread, 3);
    ASSERT_EQ(s.latest.size(), 5u);
    EXPECT_EQ(s.latest[0], (MenuBarSummary::Entry{BotID::claude(), "Claude", "c-new", 3, false}));
    EXPECT_EQ(s.latest[1], (MenuBarSummary::Entry{BotID::unknown("bot7"), "Seven", "b7", 0, true}));
    EXPECT_EQ(s.latest[4].chatID, "b4");
    EXPECT_EQ(s.working, (std::vector<MenuBarSummary::Working>{{"missing", BotID::codex(), "codex", "", false},
                                                                {"b7", BotID::unknown("bot7"), "Seven", "Chat b7", true}}));
    EXPECT_TRUE(s.isWorking());
    // The first mark decides, even though its chat is not in the list.
    EXPECT_EQ(s.workingBot(), BotID::codex());
    // Same chats without marks: unread chats alone do not make a bot count as working.
    const MenuBarSummary idle(chats, bots, {});
    EXPECT_FALSE(idle.isWorking());
    EXPECT_EQ(idle.workingBot(), std::nullopt);
}

TEST(ModalSheet, CurrentAndRawValues) {
    // The flags are in the order currentSheet takes them, which is not the order of rank: review
    // comes last and still wins over the rest, and addProject wins over newBot.
    struct Case {
        bool archived, addProject, newBot, newGroup, review;
        std::optional<ModalSheet> sheet;
    };
    const Case cases[] = {
        {true, true, true, true, true, ModalSheet::review},  {true, false, false, false, true, ModalSheet::review},
        {false, false, false, true, false, ModalSheet::newGroup}, {false, true, true, false, false, ModalSheet::addProject},
        {false, false, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(currentSheet(c.archived, c.addProject, c.newBot, c.newGroup, c.review), c.sheet);
    EXPECT_EQ(modalSheet("addProject"), ModalSheet::addProject);
    // Raw values have to match exactly, so another spelling finds no sheet.
    EXPECT_EQ(modalSheet("add-project"), std::nullopt);
    for (ModalSheet s : allModalSheets()) EXPECT_EQ(modalSheet(rawValue(s)), s);
}

}  // namespace
}  // namespace velto::kit
