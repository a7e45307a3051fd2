/*
 * Checks how a chat's raw title is turned into a short and a full one, and how chats in a picker
 * get titles that differ. The short form strips openings and plan-step wording, cuts at a sentence
 * end or after six words, and sets capitals; the full form stays close to the text. The picker
 * starts from short titles and adds the age, then the date and time, then a number, as far as
 * needed to tell them apart. Those texts depend on locale and time zone, so the picker tests pin
 * both.
 */
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/ChatTitle.h"

namespace velto::kit {
namespace {

// 47 characters long, colon included. It is joined with different endings below: a space and the
// step, a line break, or nothing but quotes and dots.
constexpr const char* step47 = "Please work on this step of the project's plan:";

TEST(ChatTitleTest, ShortAndFullTitles) {
    struct Case {
        std::string text;
        std::string shortTitle;
        std::string fullTitle;
    };
    // An ellipsis at the end of a step means its last word may be cut, so "Set up the database…"
    // loses "database", and the short form then drops the dangling "the" as well. Trailing small
    // words go only if enough is left: "add a test for the" becomes "Add a test", but "fix it for
    // the" stays whole. The first word gets a capital when it is all lowercase letters, so
    // "iPhone", "hello," and a word with a digit are left alone.
    const std::vector<Case> cases{
        {"   \t ", "Untitled chat", ""},
        {std::string(step47) + " Set up the database\u2026", "Step: Set up", "Step: Set up the\u2026"},
        {std::string(step47) + " \"Set up the database\"", "Step: Set up the database", "Step: Set up the database"},
        {std::string(step47) + "\nSet up the database", "Plan step", "Plan step"},
        {std::string(step47) + " \u201C...\u201D \u2026", "Plan step", "Plan step"},
        {"please work on this step: Ship it, then rest", "Step: Ship it, then rest", "Step: Ship it, then rest"},
        // Only the cut word goes, then the marks it leaves at the end.
        {"please work on this step: Migrate the users table, -\u2014...", "Step: Migrate the users table",
         "Step: Migrate the users table\u2026"},
        {"please work on this step: Everything...", "Step: Everything", "Step: Everything\u2026"},
        {"can you fix the login page for me please", "Fix the login page for me",
         "can you fix the login page for me please"},
        {"Help me WRITE THE FIRST PLAN today", "First plan for this project", "Help me WRITE THE FIRST PLAN today"},
        {"Fix it. Then deploy", "Fix it. Then deploy", "Fix it. Then deploy"},
        {"Rename the server. Then deploy", "Rename the server", "Rename the server. Then deploy"},
        {"😀😀 go now. Later", "😀😀 go now", "😀😀 go now. Later"},          // 9 characters before the stop
        {"👍🏽👍🏽 go no. Later", "👍🏽👍🏽 go no. Later", "👍🏽👍🏽 go no. Later"},  // 8 characters, 16 bytes: whole
        {"i think i'm stuck", "I think I'm stuck", "i think i'm stuck"},
        {"so i\u2019d say i, too", "So I\u2019d say I, too", "so i\u2019d say i, too"},
        {"iPhone build fails", "iPhone build fails", "iPhone build fails"},
        {"add a test for the", "Add a test", "add a test for the"},
        {"fix it for the", "Fix it for the", "fix it for the"},
        {"hello, world of the", "hello, world of the", "hello, world of the"},
        {"...", "", "..."},
        {"\n\n  second line first\nthird", "Second line first", "second line first\nthird"},
        {"let's look at the logs for errors...", "Look at the logs", "let's look at the logs for errors..."},
        // A first letter with its accent apart is capitalised as the composed one is.
        {"e\u0301te\u0301 plans", "E\u0301te\u0301 plans", "e\u0301te\u0301 plans"},
        {"\u00e9t\u00e9 plans", "\u00c9t\u00e9 plans", "\u00e9t\u00e9 plans"},
        {"e\u0301t\u00e92 plans", "e\u0301t\u00e92 plans", "e\u0301t\u00e92 plans"},
        {"ßtraße fixen bitte jetzt gleich bald schnell", "SStraße fixen bitte jetzt gleich bald",
         "ßtraße fixen bitte jetzt gleich bald schnell"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ChatTitle::short_(k.text), k.shortTitle) << k.text;
        EXPECT_EQ(ChatTitle::full(k.text), k.fullTitle) << k.text;
    }
    Chat chat = test::chatAt("c", 1);
    chat.title = "can you check it";
    // The overload for a chat goes by its title, so the opening "can you" is dropped here too.
    EXPECT_EQ(shortTitle(chat), "Check it");
}

TEST(ChatTitleTest, AOneMegabyteLineStaysCheap) {
    const std::string line(1 << 20, 'a');
    // The limit counts words, not characters, so a single huge word is kept whole and just gets
    // its capital.
    EXPECT_EQ(ChatTitle::short_(line), std::string(1, 'A') + line.substr(1));
    EXPECT_EQ(ChatTitle::full(line).size(), line.size());
    std::string spaced;
    for (int i = 0; i < 100000; ++i) spaced += "word ";
    // A hundred thousand words come down to six.
    EXPECT_EQ(ChatTitle::short_(spaced), "Word word word word word word");
}

class PickTitles : public ::testing::Test {
protected:
    void SetUp() override {
        // createDefault hands over a copy that the fixture must own, and adoptDefault takes
        // ownership of the zone it is given. The old zone has to be saved before the new one is
        // set.
        saved_.reset(icu::TimeZone::createDefault());
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
    }
    // setDefault copies the zone, so saved_ still owns its own and frees it with the fixture.
    void TearDown() override { icu::TimeZone::setDefault(*saved_); }
    test::PinnedLocale english_{"en_US"};
    std::unique_ptr<icu::TimeZone> saved_;
};

TEST_F(PickTitles, AlikeTitlesAreToldApart) {
    const platform::Date now = platform::Date::fromUnix(1768453260);  // 2026-01-15 00:01 in New York
    auto chat = [&](std::string id, std::string title, double minutesAgo) {
        // chatAt wants seconds on Date's own scale, not Unix time, hence sinceReference.
        Chat c = test::chatAt(std::move(id), (now - platform::Duration(minutesAgo * 60)).sinceReference);
        c.title = std::move(title);
        return c;
    };
    // a, b, d and e share a short title, whatever the case of their first letter. The age sets b
    // apart at 2 hours; a, d and e are all 5 minutes old and fall on the same minute, so they go
    // on to a number. The second "a" is a repeated id and is ignored, which leaves five titles for
    // six chats.
    auto titles = pickTitles({chat("a", "fix the build", 5), chat("b", "Fix the build", 120), chat("c", "Other", 1),
                              chat("d", "Fix the build", 5), chat("e", "fix the build", 5), chat("a", "Shadow", 1)},
                             now);
    EXPECT_EQ(titles.size(), 5u);
    EXPECT_EQ(titles["c"], "Other");
    EXPECT_EQ(titles["b"], "Fix the build \u00B7 2 hr ago");
    // Five minutes before 00:01 is 11:56 PM on the day before, hence Jan 14. The first of the
    // three gets no number; the others count on from 2 in list order.
    EXPECT_EQ(titles["a"], "Fix the build \u00B7 5 min ago \u00B7 Jan 14, 11:56 PM");
    EXPECT_EQ(titles["d"], "Fix the build \u00B7 5 min ago \u00B7 Jan 14, 11:56 PM (2)");
    EXPECT_EQ(titles["e"], "Fix the build \u00B7 5 min ago \u00B7 Jan 14, 11:56 PM (3)");
    EXPECT_TRUE(pickTitles({}, now).empty());
}

}  // namespace
}  // namespace velto::kit
