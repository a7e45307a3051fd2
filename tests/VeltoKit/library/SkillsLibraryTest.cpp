/*
 * Checks the skills library from the hub's reply to the words on screen: decoding, the places of a
 * skill for each bot, lists and filters, result texts, symbols and the calls themselves. The call
 * tests run against a recording hub that answers with canned JSON, so they cover both what is sent
 * and how the answer is decoded.
 */
#include "VeltoKit/library/SkillsLibrary.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/library/SkillSymbols.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using Places = std::map<std::string, SkillPlace>;

// The skill is in the library, with no hash and no bot wanting it, so what the tests see depends
// on its places, name and description alone.
LibrarySkill skillOn(std::string name, std::map<std::string, Places> on, std::string description = "") {
    return LibrarySkill{std::move(name), std::move(description), true, std::nullopt, {}, std::move(on), {}};
}

// "beamed" is deliberately not a known place word, and the hash is an explicit null.
const char* const wholeReply = R"({"skills":[
    {"name":"pdf","description":"Reads PDFs","inLibrary":true,"hash":null,"wanted":["claude"],
     "on":{"claude":{"studio":"library","attic":"beamed"}},"cannot":[]}],
    "bots":[{"id":"claude","name":"Claude","count":1}]})";

TEST(SkillsLibrary, ReadsStrictly) {
    auto lib = json::decode<SkillsLibrary>(wholeReply);
    ASSERT_TRUE(lib) << lib.error().message();
    EXPECT_EQ(lib->skills[0].on.at("claude").at("attic"), SkillPlace::unknown) << "a newer place word still reads";
    EXPECT_EQ(lib->skills[0].hash, std::nullopt);
    // Decoding what was written shows that the writer produces each key the strict reader insists
    // on.
    auto back = json::decode<SkillsLibrary>(json::text(lib->toJson()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->skills[0].on.at("claude").at("studio"), SkillPlace::library);

    // A single bad part fails the whole reply instead of being skipped. The last two show it
    // plainly: one bot without its count, then no list of bots at all.
    for (const char* bad : {
             R"({"skills":[{"name":"x","description":"","inLibrary":true,"on":{},"cannot":[]}],"bots":[]})",
             R"({"skills":[{"name":"x","description":"","inLibrary":true,"wanted":[],"on":{}}],"bots":[]})",
             R"({"skills":[{"name":"x","description":"","inLibrary":true,"wanted":[],"on":{"c":{"s":1}},"cannot":[]}],"bots":[]})",
             R"({"skills":[],"bots":[{"id":"c","name":"C"}]})",
             R"({"skills":[]})",
         })
        EXPECT_FALSE(json::decode<SkillsLibrary>(bad)) << bad;
}

TEST(LibrarySkill, PlacesOfABot) {
    // "empty" has an entry for the bot but no places in it, which must read the same as having no
    // entry.
    const LibrarySkill s = skillOn("s", {{"own", {{"studio", SkillPlace::own}, {"attic", SkillPlace::own}}},
                                         {"mixed", {{"studio", SkillPlace::own}, {"attic", SkillPlace::library}}},
                                         {"edited", {{"Studio", SkillPlace::changed}, {"Attic", SkillPlace::changed},
                                                     {"mini", SkillPlace::old}}},
                                         {"behind", {{"mini", SkillPlace::old}, {"max", SkillPlace::library}}},
                                         {"empty", {}}});
    struct Case {
        const char* bot;
        bool has, onlyOwn;
        std::optional<std::string> words;
    };
    // onlyOwn needs at least one place and all of them own, so one library copy is enough to end
    // it. In the words a hand-made change wins over an old copy: "edited" also has an old one on
    // mini, but only Attic and Studio are named, in sorted order. Own and library copies say
    // nothing.
    const Case cases[] = {
        {"nobody", false, false, std::nullopt},
        {"empty", false, false, std::nullopt},
        {"own", true, true, std::nullopt},
        {"mixed", true, false, std::nullopt},
        {"edited", true, false, "Changed on Attic and Studio"},
        {"behind", true, false, "Newer version on its way"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.has(c.bot), c.has) << c.bot;
        EXPECT_EQ(s.onlyOwn(c.bot), c.onlyOwn) << c.bot;
        EXPECT_EQ(s.words(c.bot), c.words) << c.bot;
    }
    EXPECT_TRUE(s.changedSomewhere());
    // No bots gives false, not true by default; the notEverywhere filter has the same outcome when
    // the library lists no bots.
    EXPECT_FALSE(s.onEvery({}));
    // A bot's own copy counts as having the skill.
    EXPECT_TRUE(s.onEvery({"own", "mixed"}));
    EXPECT_FALSE(s.onEvery({"own", "empty"}));
}

TEST(SkillsLibrary, ListsAndFilters) {
    // zeta is on both bots, alpha on one and mail on none. They stand out of name order because
    // the lists keep the library's order.
    SkillsLibrary lib{{skillOn("zeta", {{"a", {{"m", SkillPlace::library}}}, {"b", {{"m", SkillPlace::library}}}}, "ships"),
                       skillOn("alpha", {{"a", {{"m", SkillPlace::changed}}}}, "mail helper"),
                       skillOn("mail", {})},
                      {}};
    auto names = [](const std::vector<LibrarySkill>& skills) {
        std::vector<std::string> out;
        for (const auto& s : skills) out.push_back(s.name);
        return out;
    };
    EXPECT_EQ(names(lib.top(SkillsLibrary::Filter::notEverywhere, "")), (std::vector<std::string>{"zeta", "alpha", "mail"}))
        << "no bots: nothing is on every bot";
    lib.bots = {{"a", "A", 2}, {"b", "B", 1}};
    EXPECT_EQ(names(lib.top(SkillsLibrary::Filter::notEverywhere, "")), (std::vector<std::string>{"alpha", "mail"}));
    EXPECT_EQ(names(lib.top(SkillsLibrary::Filter::changed, "")), (std::vector<std::string>{"alpha"}));
    // The search is trimmed and ignores case, and here it reads descriptions too: alpha matches
    // through "mail helper".
    EXPECT_EQ(names(lib.top(SkillsLibrary::Filter::all, " MAIL ")), (std::vector<std::string>{"alpha", "mail"}));
    // The skill called mail does match the search, but bot a doesn't have it, so the column is
    // empty.
    EXPECT_EQ(names(lib.column("a", "mail")), (std::vector<std::string>{})) << "the column searches names only";
    EXPECT_EQ(names(lib.column("a", "")), (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ(lib.changedCount(), 1);
    // The filter is looked up by the words shown to the user, so the plain "changed" finds
    // nothing.
    EXPECT_EQ(skillsLibraryFilter("Changed by hand"), SkillsLibrary::Filter::changed);
    EXPECT_EQ(skillsLibraryFilter("changed"), std::nullopt);
}

TEST(SkillResult, WordsAndFailure) {
    using R = std::vector<SkillResult>;
    // A lone result leaves out its computer, as "studio" shows. With several, each is led by its
    // computer unless that is empty, as in the third check.
    EXPECT_EQ(SkillResult::words({}), "");
    EXPECT_EQ(SkillResult::words(R{{"studio", "done", "Added."}}), "Added.");
    EXPECT_EQ(SkillResult::words(R{{"", "done", "Added."}, {"attic", "failed", "Disk full."}}), "Added. attic: Disk full.");
    struct Case {
        const char* state;
        bool failed;
    };
    // One bad result is enough, even after a done one. The state is matched exactly, so "Failed"
    // doesn't count, while "unknown" is treated as a failure.
    for (const auto& c : {Case{"failed", true}, Case{"unknown", true}, Case{"Failed", false}, Case{"done", false},
                          Case{"skipped", false}})
        EXPECT_EQ(SkillResult::anyFailed(R{{"m", "done", ""}, {"n", c.state, ""}}), c.failed) << c.state;
}

TEST(SkillSymbols, PicksByWordBeginnings) {
    struct Case {
        const char* name;
        const char* id;
        std::optional<std::string> symbol;
    };
    // A key has to stand at the start of a word, though the word may go on: "uint" gets the symbol
    // of "UI". The id is searched too, which is how "Digest" becomes an envelope. Underscores and
    // invalid bytes end a word, so "\xFFphoto" matches but "ph\xFFoto" falls into two useless
    // pieces. A letter beyond ASCII belongs to its word, so "ü" in front of "photo" hides it,
    // while a combining accent is no letter and lets "mail" start afresh.
    const Case cases[] = {
        {"Screenshot tool", "x1", "rectangle.and.text.magnifyingglass"},
        {"3D printing", "x1", "printer"},
        {"UI review", "x1", "rectangle.and.text.magnifyingglass"},
        {"uint helper", "x1", "rectangle.and.text.magnifyingglass"},
        {"e-mail digest", "x1", "envelope"},
        {"Digest", "inbox-digest", "envelope"},
        {"Quarterly numbers", "q1", std::nullopt},
        {"Bücher_ship", "", "shippingbox"},
        {"Écrire", "", std::nullopt},
        {"ph\xFFoto", "", std::nullopt},
        {"\xFFphoto", "", "photo"},
        {"\u00FCphoto", "", std::nullopt},
        // A run of ASCII marks passed over at once, a word going on past ASCII, a mark that isn't a letter.
        {"..::photo", "", "photo"},
        {"mail\u00E9s", "", "envelope"},
        {"e\u0301mail", "", "envelope"},
        {"\u00E9\u00E9 ~~ 3d", "", "printer"},
    };
    for (const auto& c : cases) EXPECT_EQ(SkillSymbols::symbol(c.name, c.id), c.symbol) << c.name;
}

TEST(SkillsLibraryCalls, ActionsAndInputs) {
    velto::test::RecordingHub hub;
    hub.reply("skills.library", wholeReply);
    // One canned reply serves both gives made below.
    hub.reply("skill.give", R"([{"computer":"studio","state":"done","detail":"Added."}])");
    hub.reply("skill.take", R"([])");
    ASSERT_TRUE(velto::test::runToEnd(skillsLibrary(hub)));
    auto given = velto::test::runToEnd(giveSkill(hub, "pdf", "claude"));
    ASSERT_TRUE(given);
    EXPECT_EQ(SkillResult::words(*given), "Added.");
    ASSERT_TRUE(velto::test::runToEnd(takeSkill(hub, "pdf", "claude")));
    ASSERT_TRUE(velto::test::runToEnd(giveSkill(hub, "pdf", "claude")));

    ASSERT_EQ(hub.calls.size(), 4u);
    EXPECT_EQ(json::text(hub.calls[0].input), "{}");
    std::vector<std::string> ids;
    // Starts at 1 because call 0 is the library request, which has an empty input. The rest are
    // give, take and give.
    for (size_t i = 1; i < 4; ++i) {
        const auto& input = hub.calls[i].input;
        EXPECT_FALSE(hub.calls[i].timeout);
        EXPECT_EQ(input.size(), 3u);
        EXPECT_EQ(input["name"], "pdf");
        EXPECT_EQ(input["bot"], "claude");
        const std::string id = input["clientId"].get<std::string>();
        // The usual text form of a UUID has 36 characters: 32 hex digits and 4 hyphens.
        EXPECT_EQ(id.size(), 36u);
        EXPECT_TRUE(platform::Uuid::parse(id));
        ids.push_back(id);
    }
    EXPECT_EQ(hub.calls[2].name, "skill.take");
    // ids skips the library call, so 0 and 2 are the two gives, which are otherwise identical.
    EXPECT_NE(ids[0], ids[2]) << "every give is a new request";
    // Checks the order of the keys. Only the first 28 characters are compared, since the clientId
    // after them differs from run to run.
    EXPECT_EQ(json::text(hub.calls[1].input).substr(0, 28), R"({"name":"pdf","bot":"claude")");
}

TEST(SkillsLibraryCalls, BadRepliesFail) {
    velto::test::RecordingHub hub;
    hub.reply("skills.library", "<html><body>OK</body></html>");
    EXPECT_FALSE(velto::test::runToEnd(skillsLibrary(hub))) << "a page answered with 200 is not a library";
    // A single result outside a list is refused, even though its own keys are complete.
    hub.reply("skill.give", R"({"computer":"studio","state":"done","detail":""})");
    EXPECT_FALSE(velto::test::runToEnd(giveSkill(hub, "pdf", "claude"))) << "the answer is a list";
    // The hub's own error has to reach the caller unchanged, so it can be told apart from a reply
    // that didn't decode.
    hub.fail("skill.take", HubError::unreachable());
    auto taken = velto::test::runToEnd(takeSkill(hub, "pdf", "claude"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), HubFailure(HubError::unreachable()));
}

}  // namespace
}  // namespace velto::kit
