/*
 * Checks the shared store of bot looks and the choice of a bot for a new chat. `take` replaces the
 * stored list and raises the change count only if a look or the set of made bots differs. Whoever
 * read the store under tracking is then told, on the loop given to `tellOn` or, with no loop, on
 * the taking thread. The store is shared by the whole process, so the fixture resets it around
 * each test. The choice tests need none of that and work from plain tables.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/MainLoop.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/chat/BotLooks.h"
#include "VeltoKit/chat/NewChatBotPick.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {
namespace {

// Reads a minimal record and then overwrites the id, look and made flag. Without a symbol the bot
// has no look.
Bot lookBot(std::string id, std::optional<std::string> symbol, bool made = false) {
    Bot b = ::velto::test::mustRead<Bot>(R"({"id":"hermes","name":"","machine":"studio","online":false})");
    b.id = BotID::fromRaw(id);
    if (symbol) b.look = BotLook{*symbol, "blue"};
    b.made = made;
    return b;
}

// Resetting on both sides keeps looks, the count and the loop of one test out of the next.
class BotLooksTest : public ::testing::Test {
protected:
    void SetUp() override { BotLooks::reset(); }
    void TearDown() override { BotLooks::reset(); }
};

TEST_F(BotLooksTest, NothingBeforeTheFirstList) {
    EXPECT_EQ(BotLooks::look("claude"), std::nullopt);
    EXPECT_FALSE(BotLooks::isMade("claude"));
    EXPECT_EQ(BotLooks::changes(), 0);
}

TEST_F(BotLooksTest, TheSameListTwiceRisesOnceAndALookThatGoesIsForgotten) {
    const std::vector<Bot> list{lookBot("claude", "sparkle"), lookBot("outside:Scout", "leaf", true),
                                lookBot("claude", "star")};
    EXPECT_TRUE(BotLooks::take(list));
    EXPECT_FALSE(BotLooks::take(list));
    EXPECT_EQ(BotLooks::changes(), 1);
    EXPECT_EQ(BotLooks::look("claude"), (BotLook{"star", "blue"}));  // the later of one id wins
    EXPECT_TRUE(BotLooks::isMade("outside:Scout"));
    EXPECT_FALSE(BotLooks::isMade("claude"));

    // Claude is still in the list but has no look any more, so the stored one has to go rather
    // than linger.
    EXPECT_TRUE(BotLooks::take({lookBot("claude", std::nullopt), lookBot("outside:Scout", "leaf", true)}));
    EXPECT_EQ(BotLooks::changes(), 2);
    EXPECT_EQ(BotLooks::look("claude"), std::nullopt);
    // Only the made set changing is a change too.
    EXPECT_TRUE(BotLooks::take({lookBot("claude", std::nullopt), lookBot("outside:Scout", "leaf", false)}));
    EXPECT_EQ(BotLooks::changes(), 3);
}

TEST_F(BotLooksTest, AViewReadingALookIsToldOfTheNextChange) {
    platform::MainLoop loop;
    BotLooks::tellOn(loop);
    int told = 0;
    // The tracking reads codex, but the change below is to hermes: a reader is told of a change to
    // the store as a whole, not only to its own bot.
    auto tracking = platform::Tracking::run([] { (void)BotLooks::look("codex"); }, [&] { ++told; });
    BotLooks::take({lookBot("hermes", "bolt")});
    EXPECT_EQ(told, 1);
    BotLooks::take({lookBot("hermes", "bolt")});
    EXPECT_EQ(told, 1);
}

TEST_F(BotLooksTest, TwoThreadsTakingWhileAThirdLooksTellEveryChangeOnTheLoop) {
    platform::MainLoop loop;
    BotLooks::tellOn(loop);
    int told = 0;
    std::function<void()> arm;
    platform::Tracking tracking;
    // A tracking tells once and is then spent, so it has to be armed again before another change
    // can be seen.
    arm = [&] { tracking = platform::Tracking::run([] { (void)BotLooks::changes(); }, [&] { ++told; }); };
    arm();

    std::atomic<std::int64_t> changed{0};
    std::atomic<bool> stop{false};
    auto taker = [&](const char* symbol) {
        // The made flag flips on each round, so a thread's own list differs each time. `changed`
        // counts the takes that returned true, in whatever order the threads meet.
        for (int i = 0; i < 300; ++i)
            if (BotLooks::take({lookBot("claude", symbol, i % 2 == 0)})) ++changed;
    };
    std::thread looker([&] {
        while (!stop) {
            (void)BotLooks::look("claude");
            (void)BotLooks::isMade("claude");
        }
    });
    std::thread a(taker, "sun");
    std::thread b(taker, "moon");
    a.join();
    b.join();
    stop = true;
    looker.join();

    // Equal numbers mean that no rise was lost or counted twice between the threads.
    EXPECT_EQ(BotLooks::changes(), changed.load());
    EXPECT_EQ(told, 0);  // told on the loop, not on the taking threads
    loop.runUntilIdle();
    // Hundreds of changes may lie behind this, but the tracking was armed once and so tells once.
    EXPECT_EQ(told, 1);
    arm();
    EXPECT_TRUE(BotLooks::take({}));
    EXPECT_EQ(told, 2);  // a take on the loop's own thread tells at once
}

// With no loop the taking threads tell for themselves, one at a time (two at once race in the signal;
// ThreadSanitizer shows it): the tracking armed before is told once.
TEST_F(BotLooksTest, WithoutALoopTwoTakingThreadsTellInTurn) {
    // Atomic because the callback runs on one of the taking threads here, not on the thread of the
    // test.
    std::atomic<int> told{0};
    platform::Tracking tracking = platform::Tracking::run([] { (void)BotLooks::changes(); }, [&] { ++told; });
    std::atomic<std::int64_t> changed{0};
    auto taker = [&](const char* symbol) {
        for (int i = 0; i < 300; ++i)
            if (BotLooks::take({lookBot("claude", symbol, i % 2 == 0)})) ++changed;
    };
    std::thread a(taker, "sun");
    std::thread b(taker, "moon");
    a.join();
    b.join();
    EXPECT_EQ(BotLooks::changes(), changed.load());
    EXPECT_EQ(told.load(), 1);
    EXPECT_FALSE(tracking.armed());
}

TEST_F(BotLooksTest, AChangeAfterTheLoopWentIsDroppedQuietly) {
    {
        // The loop is destroyed at the end of this block while the store was told to use it. The
        // later take must not reach it, yet the change still counts.
        platform::MainLoop loop;
        BotLooks::tellOn(loop);
    }
    std::thread t([] { BotLooks::take({lookBot("codex", "cube")}); });
    t.join();
    EXPECT_EQ(BotLooks::changes(), 1);
}

// One row of the choice table: the bots offered, the hub's pick, what is known of each bot's
// availability, and the bot expected.
struct ChooseCase {
    const char* what;
    std::vector<BotID> chatBots;
    std::optional<BotID> hubPick;
    std::vector<std::pair<BotID, std::optional<bool>>> availability;  // unlisted: unknown
    std::optional<BotID> expected;
};

// The hub's pick wins if it is offered and usable, then the first usable bot offered, then the
// pick if it is at least offered, then the first in the list. With h and c offered, both
// unavailable and c picked, the answer is c; if the pick is x, which is not offered, it is h.
TEST(NewChatBotPick, Choose) {
    const BotID h = BotID::hermes(), c = BotID::claude(), x = BotID::codex();
    const std::vector<ChooseCase> cases{
        {"hub pick offered and usable", {h, c, x}, c, {{h, true}, {c, true}}, c},
        {"hub pick not offered", {h, c}, x, {{h, false}, {c, true}}, c},
        {"hub pick not offered, none usable", {h, c}, x, {{h, false}, {c, false}}, h},
        {"hub pick unavailable, another available", {h, c}, c, {{h, true}, {c, false}}, h},
        {"hub pick unavailable, none available", {h, c}, c, {{h, false}, {c, false}}, c},
        {"unknown availability counts as usable", {h, c}, std::nullopt, {{h, false}}, c},
        {"no offered bots", {}, c, {}, std::nullopt},
        {"no hub pick", {x, h}, std::nullopt, {}, x},
        {"an unknown id matches its own text", {BotID::fromRaw("scout"), c}, BotID::fromRaw("scout"), {},
         BotID::fromRaw("scout")},
    };
    for (const auto& k : cases) {
        auto available = [&](const BotID& bot) -> std::optional<bool> {
            for (const auto& [id, value] : k.availability)
                if (id == bot) return value;
            // No value means unknown, which is not the same as false: an unknown bot may still be
            // chosen.
            return std::nullopt;
        };
        EXPECT_EQ(NewChatBotPick::choose(k.chatBots, k.hubPick, available), k.expected) << k.what;
    }
}

TEST(NewChatBotPick, Resolve) {
    const BotID h = BotID::hermes(), c = BotID::claude(), x = BotID::codex();
    // The choice already made stays as long as it is offered, even against the fallback given
    // last.
    EXPECT_EQ(NewChatBotPick::resolve(c, {h, c}, h), c);
    EXPECT_EQ(NewChatBotPick::resolve(x, {h, c}, h), h);  // no longer offered
    // With no choice made the fallback is used, not the first bot in the list.
    EXPECT_EQ(NewChatBotPick::resolve(std::nullopt, {h, c}, c), c);
}

}  // namespace
}  // namespace velto::kit
