/*
 * Checks the small functions that the rows of hub tool calls are worded with, each on its own:
 * links, chips, and words for names, settings, values, actions and triggers. Most take a pointer
 * to a card value that may be null or of the wrong type, and then answer with nothing instead of a
 * guess. Nothing is shared between the tests.
 */
#include "VeltoKit/worklog/HubToolWords.h"

#include <gtest/gtest.h>

using namespace velto::kit;
using Value = AcpToolCard::Value;

namespace {

Value text(const char* s) { return Value{std::string(s)}; }

TEST(HubToolLinks, Cases) {
    // Letters, digits and -_.!~*'() stay, and everything else is escaped byte by byte in UTF-8, so
    // é becomes the two escapes %C3%A9.
    EXPECT_EQ(Steps::linkValue("aZ09-_.!~*'() /?#&=é"), "aZ09-_.!~*'()%20%2F%3F%23%26%3D%C3%A9");
    EXPECT_EQ(Steps::routineLink(std::string("a b")), "#/routines?routine=a%20b");
    EXPECT_EQ(Steps::routineLink(std::nullopt), "#/routines");
    EXPECT_EQ(Steps::taskLink(std::string("t&1")), "#/tasks?task=t%261");
    EXPECT_EQ(Steps::taskLink(std::nullopt), "#/tasks");
    // A bot link needs text that is not blank, and the blanks around it are cut off before it goes
    // into the link.
    const Value blanks = text("   "), number{3.0}, bot = text(" scout ");
    EXPECT_EQ(Steps::botLink(&blanks), std::nullopt);
    EXPECT_EQ(Steps::botLink(&number), std::nullopt);
    EXPECT_EQ(Steps::botLink(&bot), "#/bots?bot=scout");
    EXPECT_EQ(Steps::skillLink("pdf tools"), "#/library?section=skills&skill=pdf%20tools");
    EXPECT_EQ(Steps::chatLink("a/b?c#d"), "#/chat/a%2Fb%3Fc%23d");
}

TEST(HubToolChips, Cases) {
    const struct {
        const char* outcome;
        VeltoCard::Chip chip;
    } outcomes[] = {{"done", {"Done", CardTone::ok}},
                    {"failed", {"Failed", CardTone::bad}},
                    {"running", {"Running", std::nullopt}},
                    {"Running", {"Running", CardTone::ok}},
                    {"", {"", CardTone::ok}}};
    for (const auto& o : outcomes) EXPECT_EQ(Steps::outcomeChip(o.outcome), o.chip) << o.outcome;
    EXPECT_EQ(Steps::checkChip("Mail", std::string("works")), (VeltoCard::Chip{"Mail", CardTone::ok}));
    // A check without a state is a warning, not a pass.
    EXPECT_EQ(Steps::checkChip("Mail", std::nullopt), (VeltoCard::Chip{"Mail", CardTone::warn}));
    const Value project = text("/Users/me/src/my-app");
    EXPECT_EQ(Steps::projectChip(&project), (VeltoCard::Chip{"My App", std::nullopt}));
    EXPECT_EQ(Steps::projectChip(nullptr), std::nullopt);
}

TEST(HubToolWords, Cases) {
    using Names = std::vector<std::string>;
    const struct {
        Names names;
        const char* words;
    } names[] = {{{}, ""}, {{"A"}, "A"}, {{"A", "B"}, "A and B"}, {{"A", "B", "C"}, "A, B and C"}, {{"A", "B", "C", "D", "E"}, "A, B and 3 more"}};
    // Up to three names are written out. From four on, two are shown and the rest counted: five
    // give "A, B and 3 more".
    for (const auto& n : names) EXPECT_EQ(Steps::namesWords(n.names), n.words);

    const struct {
        const char* key;
        const char* words;
    } settings[] = {{"updates.everyHours", "Every hours"}, {"publicRepos", "Public repos"}, {"a.b.maxItemsPerDay", "Max items per day"}, {"", ""}};
    // The part after the last dot is used, split at its capitals.
    for (const auto& s : settings) EXPECT_EQ(Steps::settingWords(s.key), s.words) << s.key;

    const Value three{3.0}, half{2.5}, negative{-7.0}, huge{1e16}, yes{true}, list{Value::Array{}},
        longText = Value{std::string(41, 'x')};
    EXPECT_EQ(Steps::valueWords(&three), "3");
    EXPECT_EQ(Steps::valueWords(&half), "2.5");
    EXPECT_EQ(Steps::valueWords(&negative), "-7");
    EXPECT_EQ(Steps::valueWords(&huge), "1e+16");
    EXPECT_EQ(Steps::valueWords(&yes), "On");
    // Text over the limit is cut so that the ellipsis fits: 41 letters become 39 and the ellipsis.
    EXPECT_EQ(Steps::valueWords(&longText), std::string(39, 'x') + "…");
    EXPECT_EQ(Steps::valueWords(&list), std::nullopt);

    const struct {
        const char* action;
        const char* words;
    } actions[] = {{"skill_add", "Added skill"}, {"toggle_routine", "Switched routine"}, {"plan.item.Update", "Updated plan item"},
                   {"bot.providers", "Bot providers"}, {"getThings", "Get things"}};
    // The verb is found at either end and in any case; without a known verb the words stay in
    // their order.
    for (const auto& a : actions) EXPECT_EQ(Steps::actionWords(a.action), a.words) << a.action;

    const Value oneBot = text("scout");
    // The number and the blank entry are skipped, which leaves a and b.
    const Value bots{Value::Array{text("a"), Value{1.0}, text(" "), text("b")}};
    EXPECT_EQ(Steps::botList(&bots), (Names{"a", "b"}));
    EXPECT_EQ(Steps::botList(&oneBot), (Names{"scout"}));
    EXPECT_EQ(Steps::botList(&three), Names{});

    StepContext context;
    EXPECT_EQ(Steps::triggerWords({{"kind", text("days")}}, context), std::nullopt);
    context.when = [](const StepContext::Trigger& t) { return std::optional<std::string>("every " + std::to_string(t.size())); };
    // The count of 2 shows that the whole trigger is handed over. Below, a kind that is no text
    // stops before the callback is asked.
    EXPECT_EQ(Steps::triggerWords({{"kind", text("days")}, {"at", text("9")}}, context), "every 2");
    EXPECT_EQ(Steps::triggerWords({{"kind", Value{1.0}}}, context), std::nullopt);
}

}  // namespace
