// The engine's values, observation per key, lookups, follow-ups and kept models.

#include <gtest/gtest.h>

#include "Platform/dispatch/ChangeTracking.h"
#include "VeltoKit/connection/NotConnectedYet.h"
#include "VeltoKit/hub/HubHello.h"
#include "VeltoKit/status/StatusWords.h"
#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

TEST(ChatEngineValues, standardPauses) {
    struct Case {
        int attempt;
        bool refused;
        double seconds;
    };
    // The pause doubles with each attempt up to a limit. Not refused, it starts at 1 second:
    // attempt 3 gives 8, and attempt 4 would give 16 but is held at 15. Refused, it starts at 30:
    // attempt 3 gives 240, and attempt 4 would give 480 but is held at 300. A negative attempt
    // counts as 0, and a large one such as 40 stays at the limit.
    for (auto c : std::vector<Case>{{-3, false, 1}, {0, false, 1}, {1, false, 2}, {3, false, 8}, {4, false, 15},
                                    {9, false, 15}, {0, true, 30}, {3, true, 240}, {4, true, 300}, {40, true, 300}})
        EXPECT_EQ(ChatEngine::retryPause(c.attempt, c.refused).count(), c.seconds) << c.attempt << c.refused;
}

TEST(ChatEngineValues, protocolFit) {
    struct Case {
        std::optional<HubHello> hello;
        HubFit fit;
    };
    // The second number is looked at first: 3 asks for a newer app whether the first number is 1
    // or 5. Only then does a first number of 1 mean an older hub. A hub that sent no hello counts
    // as older too.
    for (auto c : std::vector<Case>{{std::nullopt, HubFit::olderHub},
                                    {HubHello{1, 3}, HubFit::updateNeeded},  // the app check comes first
                                    {HubHello{1, 1}, HubFit::olderHub},
                                    {HubHello{2, 2}, HubFit::fits},
                                    {HubHello{5, 3}, HubFit::updateNeeded}})
        EXPECT_EQ(hubFit(c.hello, ChatEngine::appProtocol), c.fit);
}

TEST(ChatEngineValues, troubleWords) {
    EXPECT_EQ(title(HubTrouble::updateNeeded), "Update this app");
    // The way the app was installed decides where the user is sent. Without one, the words point
    // to the menu bar.
    EXPECT_EQ(detailOf(HubTrouble::updateNeeded, InstallWay::testFlight),
              "This app is too old for your Velto, so update it from TestFlight.");
    EXPECT_EQ(detailOf(HubTrouble::updateNeeded),
              "This app is too old for your Velto, so update it from Velto Connect in the menu bar.");
    EXPECT_EQ(title(HubTrouble::keyTurnedOff), "Your Velto turned this app off");
    // Compared with the function that holds the words, not with a copy, so both places must keep
    // saying the same.
    EXPECT_EQ(detailOf(HubTrouble::keyTurnedOff), NotConnectedYet::turnedOffDetailMac());
    EXPECT_EQ(title(HubTrouble::lost), "Can't reach Velto");
    EXPECT_EQ(title(HubTrouble::notJoined), "Not connected to a Velto yet");
    EXPECT_EQ(detailOf(HubTrouble::notJoined), "Chat with your bots, follow their work, and answer their requests.");
}

TEST_F(EngineFixture, anEngineKeepsAChatCacheOnlyWithClientStoreAndTheAsk) {
    // All three flags on give a cache; each line after this turns off a different one, which shows
    // that none can be left out.
    EXPECT_TRUE(make(true, true, true)->hasCache());
    EXPECT_FALSE(make(false, true, true)->hasCache());
    EXPECT_FALSE(make(true, false, true)->hasCache());
    EXPECT_FALSE(make(true, true, false)->hasCache());
}

TEST_F(EngineFixture, anEqualValueTellsNoObserver) {
    engine->setShowing("a");
    engine->setShowing("a");
    EXPECT_EQ(toldOf(ChatStoreField::showing), 1u);
    // Going from no value to false is a change and is told. The second false equals the first and
    // is not.
    engine->setDeviceOnline(false);  // from none
    engine->setDeviceOnline(false);
    EXPECT_EQ(toldOf(LiveLinkField::deviceOnline), 1u);
}

TEST_F(EngineFixture, aBatchOfPiecesTellsStatePacedAndChatsNothing) {
    Chat a = chatAt("a", 100);
    // The message is running and empty, so the pieces below build its text from offset 0.
    installOne(a, {message("m1", "a", "", MessageStatus::running())});
    // A list that reads only `chats`, tracked as a view would be.
    bool chatsMoved = false;
    auto tracking = platform::Tracking::run([&] { (void)engine->chats(); }, [&] { chatsMoved = true; });
    // Drops the notices that installing the thread caused, so the counts below start at zero.
    told.clear();
    advance(1);  // the last notice is long past: the first paced one is told at once
    // The number is where the piece begins in the text: "Hel" at 0, "lo" at 3, "!" at 5. Each
    // offset has to equal the length so far.
    apply({deltaEvent("a", "m1", 0, "Hel")});
    EXPECT_EQ(toldOf(ChatStoreField::state), 1u);
    apply({deltaEvent("a", "m1", 3, "lo")});
    apply({deltaEvent("a", "m1", 5, "!")});
    EXPECT_EQ(toldOf(ChatStoreField::state), 1u) << "held to the pace";
    advance(0.2);
    EXPECT_EQ(toldOf(ChatStoreField::state), 2u) << "one notice for both";
    // The pace holds back only the notice. Once it comes, observers find all pieces in the state.
    EXPECT_EQ(engine->state().threads.at("a").back().text, "Hello!");
    EXPECT_EQ(toldOf(ChatStoreField::chats), 0u);
    EXPECT_FALSE(chatsMoved);
    // A change told at once cancels the paced notice.
    apply({deltaEvent("a", "m1", 6, "?")});
    // The "?" left a paced notice waiting. The new chat is told at once and covers that piece too,
    // so the second that passes below adds no further notice. It also changes the list, which
    // finally moves the observer of `chats`.
    apply({chatEvent(chatAt("b", 200))});
    const auto stateTold = toldOf(ChatStoreField::state);
    advance(1);
    EXPECT_EQ(toldOf(ChatStoreField::state), stateTold);
    EXPECT_TRUE(chatsMoved);
}

TEST_F(EngineFixture, lookupsOfBots) {
    Bot studio = namedBot(BotID::claude(), "Claude");
    studio.machine = "Studio";
    studio.online = true;
    studio.available = true;
    Bot off = namedBot(BotID::codex(), "Codex");
    off.machine = "Laptop";
    off.online = true;
    off.available = false;
    Bot sleeper = namedBot(BotID::hermes(), "Hermes");
    sleeper.machine = "Mini";
    sleeper.sleeps = true;
    // Before the hub has named its bots, a built-in choice of three is offered. An empty list from
    // the hub is an answer and replaces it.
    EXPECT_EQ(engine->botChoices(), (std::vector<BotID>{BotID::hermes(), BotID::claude(), BotID::codex()}));
    apply({HubEvent{HubEvent::Bots{{}, std::nullopt}}});
    EXPECT_TRUE(engine->botChoices().empty()) << "the hub said it has none";
    apply({HubEvent{HubEvent::Bots{{studio, off, sleeper}, std::nullopt}}});
    // Not live: nothing is checked.
    EXPECT_EQ(engine->status(BotID::claude()), StatusWord::unknown);
    // The bot says it is online and available, but while the engine isn't live that may be out of
    // date, so neither its status nor its place is claimed. Its name doesn't depend on the
    // connection.
    EXPECT_EQ(engine->place(BotID::claude()), "Not checked");
    EXPECT_EQ(engine->name(BotID::claude()), "Claude");
    // A bot missing from the hub's list falls back to the general display name.
    EXPECT_EQ(engine->name(BotID::unknown("nova")), status::displayName(BotID::unknown("nova")));
}

TEST_F(EngineFixture, aBotsEventWithTheSameBotsCallsNoHook) {
    int changed = 0;
    engine->onBotsChanged = [&] { ++changed; };
    const Bot b = namedBot(BotID::claude(), "Claude");
    // The first event brings a new list and calls the hook. The second holds an equal one, so both
    // the hook and the observers of `bots` stay at one call.
    apply({HubEvent{HubEvent::Bots{{b}, std::nullopt}}});
    apply({HubEvent{HubEvent::Bots{{b}, std::nullopt}}});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(toldOf(ChatStoreField::bots), 1u);
}

}  // namespace
}  // namespace velto::kit::test
