/*
 * Checks how saved chats are read from JSON and how a search picks among them. Reading a list is
 * lenient towards its chats, while reading one saved chat is strict about the fields around the
 * record. A search looks for its text as one run within the title, project and bots, with case and
 * accents ignored. It can be made for one record or built once and used over a list, and both must
 * agree.
 */
#include "Platform/foundation/Json.h"
#include "VeltoKit/history/ChatRecord.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

// A chat without an id is dropped, and a field of the wrong type falls back to its default:
// messages given as "12" become 0. One bad bot empties the whole bots list, so "claude" isn't kept
// beside the 3.
TEST(ChatRecord, TheListDropsUnreadableChatsAndDefaultsTheRest) {
    auto r = platform::json::decode<RecordsChats>(R"({"folder":"/v/chats","chats":[
        {"title":"no id"},
        {"id":"c2","title":"Plan","messages":"12","bots":["claude",3],"archived":"yes","createdAt":"soon",
         "updatedAt":"2024-05-01T10:00:00.250Z","project":null},
        {"id":"c3","title":"Site","bots":["codex"],"project":"site","archived":true,"messages":4,
         "createdAt":"2024-05-01T10:00:00Z","file":"/v/chats/c3.md"}]})");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->folder, "/v/chats");
    ASSERT_EQ(r->chats.size(), 2u);
    EXPECT_EQ(r->chats[0], (ChatRecord{"c2", "Plan", {}, std::nullopt, false, 0, std::nullopt,
                                       *platform::json::parseHubTime("2024-05-01T10:00:00.250Z"), std::nullopt}));
    EXPECT_EQ(r->chats[1], (ChatRecord{"c3", "Site", {"codex"}, "site", true, 4,
                                       *platform::json::parseHubTime("2024-05-01T10:00:00Z"), std::nullopt, "/v/chats/c3.md"}));

    // A chats value that isn't a list reads as an empty one, but a missing folder fails the read.
    auto noList = platform::json::decode<RecordsChats>(R"({"folder":"/v","chats":"none"})");
    ASSERT_TRUE(noList);
    EXPECT_TRUE(noList->chats.empty());
    EXPECT_FALSE(platform::json::decode<RecordsChats>(R"({"chats":[]})"));
}

// Inside the record only the id is required, so a lone id gives an empty title and no dates.
TEST(ChatRecord, OneSavedChatNeedsEveryField) {
    auto good = platform::json::decode<RecordsChat>(R"({"record":{"id":"c1"},"text":"# Plan\n","path":"/v/c1.md"})");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, (RecordsChat{ChatRecord{"c1", "", {}, std::nullopt, false, 0, std::nullopt, std::nullopt, std::nullopt}, "# Plan\n", "/v/c1.md"}));
    for (const char* bad : {R"({"record":{"title":"x"},"text":"","path":"/p"})", R"({"record":{"id":"c1"},"path":"/p"})",
                            R"({"record":{"id":"c1"},"text":"","path":7})", R"({"text":"","path":"/p"})"})
        EXPECT_FALSE(platform::json::decode<RecordsChat>(bad)) << bad;
}

// The fields are joined by single spaces in the order title, project, bots. A missing project
// still leaves its place, so "Taxes", nothing and "claude" give two spaces in a row: the search
// with two spaces matches and the one with a single space doesn't. Outer spaces and tabs are
// trimmed from the search, but a line end isn't.
TEST(ChatRecord, SearchIgnoresCaseAndAccentsOverTitleProjectAndBots) {
    ChatRecord site{"c1", "Landing page", {"Zoë", "codex"}, "website", false, 3, std::nullopt, std::nullopt, std::nullopt};
    ChatRecord loose{"c2", "Taxes", {"claude"}, std::nullopt, false, 1, std::nullopt, std::nullopt, std::nullopt};
    struct Case {
        const ChatRecord* record;
        const char* search;
        bool match;
    } cases[] = {
        {&site, "", true},
        {&loose, " \t ", true},
        {&site, "  landing ", true},
        {&site, "PAGE", true},
        {&site, "website", true},
        {&site, "page website zoe", true},
        {&site, "zoe", true},
        {&site, "ZOË", true},
        {&site, "claude", false},
        {&site, "landing\n", false},
        {&loose, "taxes  claude", true},
        {&loose, "taxes claude", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.record->matches(c.search, "en_US"), c.match) << c.record->id << " '" << c.search << "'";
    ChatRecord lines{"c3", "line\none", {}, std::nullopt, false, 0, std::nullopt, std::nullopt, std::nullopt};
    // Matches because the title itself holds the line end that the search kept.
    EXPECT_TRUE(lines.matches("line\n", "en_US"));
}

// One search over a list, in the locale the tests run in (C), which names no language: case and accents
// still make no difference.
TEST(ChatRecord, OneSearchOverAListInTheCLocale) {
    const std::vector<ChatRecord> records = {
        {"c1", "Landing page", {"Zoë", "codex"}, "website", false, 3, std::nullopt, std::nullopt, std::nullopt},
        {"c2", "Taxes", {"claude"}, std::nullopt, false, 1, std::nullopt, std::nullopt, std::nullopt},
        {"c3", "ÉTÉ plans", {}, "Garden", false, 1, std::nullopt, std::nullopt, std::nullopt},
    };
    struct Case {
        const char* search;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"PAGE", {"c1"}}, {"zoe", {"c1"}}, {"ete", {"c3"}}, {"garden", {"c3"}}, {" \t", {"c1", "c2", "c3"}},
        {"CLAUDE", {"c2"}}, {"nothing", {}},
    };
    for (const Case& c : cases) {
        // Built once for each case and used on all records, which is how a list is searched.
        const ChatRecordSearch search(c.search);
        std::vector<std::string> ids;
        for (const auto& r : records) {
            if (search.matches(r)) ids.push_back(r.id);
            // The record's own match, with no locale given, must agree with the shared search.
            EXPECT_EQ(r.matches(c.search), search.matches(r)) << r.id << " '" << c.search << "'";
        }
        EXPECT_EQ(ids, c.ids) << c.search;
    }
}

}  // namespace
}  // namespace velto::kit
