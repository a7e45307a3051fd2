/*
 * Pins GroupStart, a list of bots with an optional title. Building one in code trims the title,
 * while reading one from JSON keeps it as it came, so the two paths can give different values for
 * the same text.
 */
#include "VeltoKit/foundation/GroupStart.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;
using test::written;

// Trimming covers Unicode spaces as well as ASCII ones, and a title with nothing left becomes
// nullopt, not an empty string. Text that isn't valid UTF-8 is left as it is.
TEST(GroupStart, TrimsItsTitleWhenMade) {
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> kept;
    } cases[] = {
        {"spaces and line breaks", " \n\tPair work\r\n", "Pair work"},
        {"no-break and line separator spaces", "\u00a0Pair\u2028", "Pair"},
        {"inner spaces stay", "a  b", "a  b"},
        {"only spaces", " \n ", std::nullopt},
        {"empty", "", std::nullopt},
        {"none", std::nullopt, std::nullopt},
        {"bytes that aren't UTF-8 stay", "\xff x \xfe", "\xff x \xfe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupStart({BotID::claude()}, c.given).title, c.kept);
    }
    // The lead is the first bot in the list, so order matters, and an empty list has none.
    EXPECT_EQ(GroupStart({}, std::nullopt).lead(), std::nullopt);
    EXPECT_EQ(GroupStart({BotID::codex(), BotID::claude()}, std::nullopt).lead(), BotID::codex());
}

TEST(GroupStart, JsonKeepsTheTitleAsFound) {
    // An unknown bot name survives the round trip, while the unknown key "other" is not written
    // back.
    auto g = mustRead<GroupStart>(R"({"bots":["codex","x-bot"],"title":"  Pair ","other":1})");
    EXPECT_EQ(g.bots, (std::vector<BotID>{BotID::codex(), BotID::unknown("x-bot")}));
    EXPECT_EQ(g.title, "  Pair ");
    EXPECT_EQ(written(g), R"({"bots":["codex","x-bot"],"title":"  Pair "})");
    EXPECT_EQ(written(GroupStart({}, std::nullopt)), R"({"bots":[]})");
    EXPECT_FALSE(test::read<GroupStart>(R"({"title":"x"})"));
    EXPECT_FALSE(test::read<GroupStart>(R"({"bots":[1]})"));
    // The value and its reread copy must hash and compare equal, so they fill one place; the third
    // differs in bots and title, which makes two.
    std::unordered_set<GroupStart> seen{g, mustRead<GroupStart>(written(g)), GroupStart({BotID::codex()}, "Pair")};
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace velto::kit
