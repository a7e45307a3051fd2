#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/screens/ScreenParts.h"
#include "VeltoKit/status/StatusWords.h"

using namespace velto::kit;

namespace {

Bot botNamed(const char* id, const char* name) {
    return velto::test::mustRead<Bot>(std::string(R"({"id":")") + id + R"(","name":")" + name +
                                      R"(","machine":"studio","online":true})");
}

TEST(ScreenPartsTest, BotsCountTheChoicesAndListOrOpenOne) {
    ChatState known;
    known.setBots({botNamed("claude", "Claude at home"), botNamed("scout", "Scout")});
    auto status = [](const BotID& id) { return id == BotID::claude() ? StatusWord::online : StatusWord::offline; };
    struct Case {
        const char* name;
        ChatState state;
        std::optional<BotID> open;
        std::map<std::string, std::int64_t> counts;
        std::vector<std::string> ids, visible;
        std::optional<std::string> item;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"known bots listed by their names", known, std::nullopt, {{"bots", 2}, {"online", 1}},
         {"claude", "scout"}, {"Claude at home", "Scout"}, std::nullopt, ""},
        {"before the hub listed any: the three providers", ChatState{}, std::nullopt, {{"bots", 3}, {"online", 1}},
         {"hermes", "claude", "codex"}, {status::displayName(BotID::hermes()), status::displayName(BotID::claude()),
                                         status::displayName(BotID::codex())}, std::nullopt, ""},
        {"an opened bot the state knows", known, BotID::fromRaw("scout"), {{"bots", 2}, {"online", 1}}, {}, {},
         "scout", "Scout"},
        {"an opened bot it doesn't", known, BotID::codex(), {{"bots", 2}, {"online", 1}}, {}, {}, "codex",
         status::displayName(BotID::codex())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenSnapshot snap;
        snap.state = ScreenState::error;
        ScreenParts::bots(c.state, status, c.open, snap);
        EXPECT_EQ(snap.counts, c.counts);
        EXPECT_EQ(snap.ids, c.ids);
        EXPECT_EQ(snap.visible, c.visible);
        EXPECT_EQ(snap.item, c.item);
        EXPECT_EQ(snap.title, c.title);
        EXPECT_EQ(snap.state, ScreenState::error) << "left as it was";
    }
}

}  // namespace
