/*
 * Drives the engine's chat actions against a scripted hub and checks both what was sent and what
 * the engine remembers afterwards. A test sets a reply or failure for a named action, runs the
 * engine's coroutine to its end, then reads the recorded calls and the engine's state. Client ids
 * come from a counter, so a retry that reuses an id can be told from one that asks for a new one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/chat/ChatPlaces.h"
#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

struct ActionsFixture : EngineFixture {
    int ids = 0;
    void SetUp() override {
        EngineFixture::SetUp();
        // Every request for an id raises the counter, so two calls carrying the same id mean that
        // the engine kept it and didn't ask again.
        engine->newClientId = [this] { return "id-" + std::to_string(++ids); };
    }
    // Runs the work to its end and hands back its result. The optional lets T be a type without a
    // default constructor; it is filled through a reference, so run must not return before the
    // work is done.
    template <class T>
    T await(platform::Awaitable<T> work) {
        std::optional<T> out;
        run([](platform::Awaitable<T> w, std::optional<T>& o) -> platform::Awaitable<void> {
            o.emplace(co_await std::move(w));
        }(std::move(work), out));
        return std::move(*out);
    }
    std::string threadText(const std::string& chatID) { return threadOf(chatAt(chatID, 1), {}).toJson().dump(); }
    // Gives the ids in the order the calls were made; a call without a clientId throws here and
    // fails the test.
    std::vector<std::string> clientIdsOf(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& call : hub->callsOf(name)) out.push_back(call.input["clientId"].get<std::string>());
        return out;
    }
};

// After a 5xx or no connection the hub may already have acted, so the retry carries the same id
// and can be recognised as the same request. A 4xx, a refusal or a success settles the matter, and
// the next switch gets a new id.
TEST_F(ActionsFixture, SwitchingKeepsItsClientIdOnlyWhileTheHubMayHaveIt) {
    struct Case {
        const char* name;
        std::optional<HubFailure> first;
        bool sameId;
    };
    const std::vector<Case> cases = {
        {"a 5xx", HubFailure(HubError::failing("Busy.")), true},
        {"unreachable", HubFailure(HubError::unreachable()), true},
        {"a 4xx", HubFailure(HubError::server("No such bot.")), false},
        {"refused", HubFailure(HubError::refused()), false},
        {"success", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rounds' calls are dropped, so the two ids compared below both belong to this
        // case.
        hub->calls.clear();
        if (c.first)
            hub->fail("chat.bot.switch", *c.first);
        else
            hub->reply("chat.bot.switch", threadText("c1"));
        const auto first = await(engine->switchBot("c1", BotID::codex()));
        EXPECT_EQ(first.has_value(), c.first.has_value());
        // The second try always succeeds, which also clears any kept id. Otherwise it would carry
        // into the next case, which switches the same chat to the same bot.
        hub->reply("chat.bot.switch", threadText("c1"));
        EXPECT_FALSE(await(engine->switchBot("c1", BotID::codex())));
        const auto used = clientIdsOf("chat.bot.switch");
        ASSERT_EQ(used.size(), 2u);
        EXPECT_EQ(used[0] == used[1], c.sameId);
        EXPECT_EQ(hub->callsOf("chat.bot.switch")[0].input.dump(),
                  R"({"chatId":"c1","bot":"codex","clientId":")" + used[0] + R"("})");
    }
}

TEST_F(ActionsFixture, MembersFallBackToTheOlderActionWithTheSameId) {
    const std::vector<BotID> pair = {BotID::claude(), BotID::codex()};
    // Naming one bot twice doesn't make a group of two. Both lists are turned down before anything
    // is sent, as the check after the loop shows.
    for (const auto& bad : std::vector<std::vector<BotID>>{{BotID::claude(), BotID::claude()}, {BotID::claude()}}) {
        EXPECT_EQ(await(engine->setMembers("c1", bad)), "A group has two to six bots.");
    }
    EXPECT_TRUE(hub->callsOf("chat.members").empty());

    hub->fail("chat.members", HubError::server("Unknown action."));
    hub->reply("chat.update", threadText("c1"));
    EXPECT_FALSE(await(engine->setMembers("c1", pair)));
    ASSERT_EQ(hub->callsOf("chat.update").size(), 1u);
    // Equal input includes the client id, so the older action goes out as the same request and not
    // as a second one. Since it succeeded, members don't count as refused.
    EXPECT_EQ(hub->callsOf("chat.update")[0].input.dump(), hub->callsOf("chat.members")[0].input.dump());
    EXPECT_FALSE(engine->membersRefused());

    hub->fail("chat.update", HubError::server("No."));
    EXPECT_TRUE(await(engine->setMembers("c1", pair)));
    EXPECT_TRUE(engine->membersRefused());

    // A 5xx is the answer as it is, and the id is kept for the next try.
    hub->calls.clear();
    hub->fail("chat.members", HubError::failing("Busy."));
    EXPECT_TRUE(await(engine->setMembers("c2", pair)));
    EXPECT_TRUE(hub->callsOf("chat.update").empty());
    // The key is made of the action, the chat and the bots, so a try with other members wouldn't
    // pick up this id.
    EXPECT_EQ(engine->actionIDs.count("members c2 claude,codex"), 1u);
}

TEST_F(ActionsFixture, ARefusedChoiceIsPutBackUnlessChangedSince) {
    BotControl model;
    model.id = "model";
    const Route chat = Route::chat("c1");

    // A count of changes, compared by difference: a refused choice adds two, while an accepted one
    // adds one, giving three in all by the second check.
    const auto before = engine->settingsChanged();
    hub->fail("saveSettings", HubError::server("Not that model."));
    run(engine->choose("big", model, chat));
    EXPECT_EQ(engine->settingsChanged(), before + 2);  // chosen, then put back
    // There was no earlier model, so putting the choice back removes the key and doesn't leave an
    // empty value.
    EXPECT_TRUE(engine->settings(chat).empty());
    EXPECT_EQ(engine->problem(), "Not that model.");

    hub->reply("saveSettings", "{}");
    run(engine->choose("small", model, chat));
    EXPECT_EQ(engine->settingsChanged(), before + 3);
    EXPECT_EQ(engine->settings(chat).at("model"), "small");

    // A new chat's choice stays here until the chat is started.
    const std::size_t saves = hub->callsOf("saveSettings").size();
    // Kept for each bot separately: the choice shows up for codex and not for claude, and no save
    // goes to the hub.
    run(engine->choose("fast", model, Route::new_(BotID::codex())));
    EXPECT_EQ(engine->settings(Route::new_(BotID::codex())).at("model"), "fast");
    EXPECT_TRUE(engine->settings(Route::new_(BotID::claude())).empty());
    EXPECT_EQ(hub->callsOf("saveSettings").size(), saves);
}

TEST_F(ActionsFixture, ArchivedChatsLoadAndComeBack) {
    // Two entries share the id x. Loading keeps both, and bringing x back removes both, because
    // the match is by id; that leaves y alone.
    hub->reply("archivedChats", "[" + chatAt("x", 1).toJson().dump() + "," + chatAt("x", 2).toJson().dump() + "," +
                                    chatAt("y", 3).toJson().dump() + "]");
    run(engine->loadArchived());
    EXPECT_EQ(engine->archivedLoad(), LoadState::loaded());
    ASSERT_EQ(engine->archived().size(), 3u);
    hub->reply("unarchive", "{}");
    EXPECT_TRUE(await(engine->unarchive(chatAt("x", 1))));
    ASSERT_EQ(engine->archived().size(), 1u);
    EXPECT_EQ(engine->archived()[0].id, "y");

    hub->fail("archive", HubError::server("Busy chat."));
    run(engine->archive("y"));
    EXPECT_EQ(engine->problem(), "Busy chat.");

    // An engine without a connection ends in a failed load with a text to show, so it isn't left
    // loading.
    auto alone = make(false);
    run(alone->loadArchived());
    EXPECT_EQ(alone->archivedLoad(), LoadState::failed("Not connected to a Velto yet"));
}

TEST_F(ActionsFixture, PlacesAskWithTheNewChatsProjectAndGiveNoneOnAnyFailure) {
    engine->setNewChatProject("p1");
    hub->reply("chat.places", R"({"bot":"claude","default":"studio","computers":[{"machine":"studio"}]})");
    const auto forNew = await(engine->places(Route::new_(BotID::claude())));
    ASSERT_TRUE(forNew);
    EXPECT_EQ(forNew->fallback, "studio");
    // The project p1 is still set here, yet the request for an existing chat must not include it.
    EXPECT_TRUE(await(engine->places(Route::chat("c1"))));
    const auto asked = hub->callsOf("chat.places");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].input.dump(), R"({"bot":"claude","project":"p1"})");
    EXPECT_EQ(asked[1].input.dump(), R"({"chatId":"c1"})");  // a chat's project is the hub's

    // An answer without its computers and default counts as no places, just like a failed call.
    hub->reply("chat.places", R"({"bot":"claude"})");
    EXPECT_FALSE(await(engine->places(Route::chat("c1"))));
    hub->fail("chat.places", HubError::unreachable());
    EXPECT_FALSE(await(engine->places(Route::chat("c1"))));
    // These failures are told by the empty result alone and leave no problem behind for the user.
    EXPECT_FALSE(engine->problem());
    auto offline = make(false);
    EXPECT_FALSE(await(offline->places(Route::chat("c1"))));
}

// Two forms of answer work together: the one that takes a chat sends a pick and records it by
// request id, and the other fills in the picked choice's name where an answer came without one.
// With o2 recorded for r1, a nameless answer becomes "Deny".
TEST_F(ActionsFixture, AnAnsweredQuestionGetsTheNameOfThePickThisDeviceSent) {
    const std::vector<AskChoice> choices = {{"o1", "Allow", "allow_once"}, {"o2", "Deny", "reject_once"}};
    const AskAnswer bare = AskAnswer::answeredWith(std::nullopt);
    EXPECT_EQ(engine->answer("r1", bare, choices), bare);  // nothing sent from here
    hub->reply("answer", "{}");
    EXPECT_FALSE(await(engine->answer("c1", "r1", "o2")));
    EXPECT_EQ(engine->picked().at("r1"), "o2");
    struct Case {
        const char* name;
        AskAnswer given;
        std::vector<AskChoice> choices;
        AskAnswer expected;
    };
    // The name is added only to an answered question without one, and only if the choices still
    // contain the pick; the other cases come back unchanged.
    const std::vector<Case> cases = {
        {"named by the pick", bare, choices, AskAnswer::answeredWith("Deny")},
        {"no choice has the pick", bare, {choices[0]}, bare},
        {"already named", AskAnswer::answeredWith("Yes"), choices, AskAnswer::answeredWith("Yes")},
        {"still waiting", AskAnswer::waiting(), choices, AskAnswer::waiting()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine->answer("r1", c.given, c.choices), c.expected);
    }
    hub->fail("answer", HubError::failing("Busy."));
    EXPECT_TRUE(await(engine->answer("c1", "r2", "o1")));
    EXPECT_EQ(engine->picked().count("r2"), 0u);  // a failed answer records no pick
}

}  // namespace
}  // namespace velto::kit::test
