// Placing the application's windows on the bot desktop in a test run: which desktop that is, and how a
// window waits hidden until it has landed there alone. A fake window server stands in for the desktops.

#include <gtest/gtest.h>

#include <functional>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/workspace/DesktopSpaces.h"
#include "VeltoConnect/connect/ConnectDesktop.h"

namespace velto::connect {
namespace {

using platform::Duration;
using platform::PropertyList;

// Checks how ConnectDesktop picks the bot desktop and brings a window there, with fakes for the
// window server and the window. FakeSpaces answers with property lists, notes moves and says where
// a moved window then is; FakeWindow notes whether it is hidden. shown() hides a window at once,
// the next loop turn tries to place it, and the window shows again only after it is found alone on
// the bot desktop. The manual clock drives the 3 s retries, so a test must run the loop once
// before it advances the clock.
PropertyList integer(std::int64_t n) { return PropertyList(n); }

// A desktop space: its id and type; `id` or `type` of another kind when asked.
PropertyList space(PropertyList id, std::optional<PropertyList> type = integer(0)) {
    // The id goes in as given, so a test can pass a string or a real number. Without a type the
    // key is left out altogether.
    PropertyList::Dictionary d{{"ManagedSpaceID", std::move(id)}};
    if (type) d.push_back({"type", std::move(*type)});
    return PropertyList(std::move(d));
}
// Plain numbers such as space(5, 4) choose this overload, since a conversion between integers goes
// before one to PropertyList.
PropertyList space(std::int64_t id, std::int64_t type = 0) { return space(integer(id), integer(type)); }

PropertyList display(PropertyList::Array spaces) {
    return PropertyList(PropertyList::Dictionary{{"Spaces", PropertyList(std::move(spaces))}});
}
PropertyList displays(PropertyList::Array list) { return PropertyList(std::move(list)); }

// Starts with one display that has only the active desktop, so there is no bot desktop until a
// test changes the answer.
struct FakeSpaces final : platform::DesktopSpaces {
    platform::ManagedSpaceID active = 1;
    PropertyList answer = displays({display({space(1)})});
    std::vector<std::pair<std::int64_t, platform::ManagedSpaceID>> moves;
    // Where a moved window then is; by default exactly where it was moved.
    std::function<PropertyList(platform::ManagedSpaceID)> landed = [](platform::ManagedSpaceID to) {
        return PropertyList(PropertyList::Array{integer(static_cast<std::int64_t>(to))});
    };
    // Counts requests for the display list, which the placement tests use to count tries.
    int asked = 0;

    platform::ManagedSpaceID activeSpace() override { return active; }
    PropertyList managedDisplaySpaces() override {
        ++asked;
        return answer;
    }
    void moveWindows(const std::vector<std::int64_t>& windows, platform::ManagedSpaceID to) override {
        for (auto w : windows) moves.emplace_back(w, to);
    }
    // Before any move the window is on the active desktop; afterwards landed decides, using the
    // target of the latest move.
    PropertyList spacesForWindows(int mask, const std::vector<std::int64_t>&) override {
        EXPECT_EQ(mask, 7);
        return moves.empty() ? PropertyList(PropertyList::Array{integer(static_cast<std::int64_t>(active))})
                             : landed(moves.back().second);
    }
};

// Hidden means both fully transparent and ignoring the mouse, and showing means neither. With only
// one of the two set, both hidden() and showing() are false.
struct FakeWindow final : DesktopWindow {
    bool shownNow = true;
    std::int64_t windowNumber = 41;
    double alpha = 1;
    bool ignoresMouse = false;
    int hidings = 0;

    bool visible() const override { return shownNow; }
    std::int64_t number() const override { return windowNumber; }
    void setAlpha(double a) override {
        // Counted separately because a window that was hidden and shown again would look untouched
        // by its alpha alone.
        if (a == 0) ++hidings;
        alpha = a;
    }
    void setIgnoresMouse(bool ignores) override { ignoresMouse = ignores; }
    bool hidden() const { return alpha == 0 && ignoresMouse; }
    bool showing() const { return alpha == 1 && !ignoresMouse; }
};

TEST(BotSpace, TheSecondOrdinaryDesktopOfTheActiveDisplay) {
    struct Case {
        const char* name;
        PropertyList answer;
        std::optional<std::uint64_t> bot;
    };
    // The bot desktop is the second space of type 0 on the first display that lists the active
    // one, counted in list order: with 7, 1, 9 it is 1, even though 1 is active. Spaces of type 4,
    // without a type or with an id that isn't a number are skipped, while 7.0 counts as 7. A
    // display with unusable spaces is passed over, but an entry that isn't a display spoils the
    // whole list.
    const Case cases[] = {
        {"one desktop", displays({display({space(1)})}), std::nullopt},
        {"two desktops", displays({display({space(1), space(7)})}), 7},
        {"on the second already", displays({display({space(7), space(1), space(9)})}), 1},
        {"a full-screen space second", displays({display({space(1), space(5, 4), space(7)})}), 7},
        {"only a full-screen space besides", displays({display({space(1), space(5, 4)})}), std::nullopt},
        {"a space without a type", displays({display({space(1), space(integer(5), std::nullopt), space(7)})}), 7},
        {"an id that isn't a number", displays({display({space(1), space(PropertyList(std::string("5"))), space(7)})}),
         7},
        {"a whole real id", displays({display({space(1), space(PropertyList(7.0))})}), 7},
        {"the active desktop on the second display",
         displays({display({space(3), space(4)}), display({space(1), space(8), space(9)})}), 8},
        {"only the first display that shows it", displays({display({space(1)}), display({space(1), space(8)})}),
         std::nullopt},
        {"no display shows it", displays({display({space(3), space(4)})}), std::nullopt},
        {"a display without spaces is passed over",
         displays({PropertyList(PropertyList::Dictionary{}), display({space(1), space(2)})}), 2},
        {"spaces of another kind count as none",
         displays({PropertyList(PropertyList::Dictionary{{"Spaces", integer(1)}}), display({space(1), space(2)})}), 2},
        {"spaces that aren't all dictionaries count as none",
         displays({display({space(1), integer(2), space(3)}), display({space(1), space(4)})}), 4},
        {"not a list", PropertyList(PropertyList::Dictionary{}), std::nullopt},
        {"a list with something else than a display", displays({display({space(1), space(2)}), integer(3)}),
         std::nullopt},
    };
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    FakeSpaces spaces;
    // One object serves all cases, because botSpace() asks for the display list again on each
    // call.
    ConnectDesktop desktop(loop, clock, spaces, true);
    for (const Case& c : cases) {
        spaces.answer = c.answer;
        EXPECT_EQ(desktop.botSpace(), c.bot) << c.name;
    }
}

struct PlacementTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    FakeSpaces spaces;
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();

    // Calls shown() before the loop has run, so a test can look at the window between being hidden
    // and being placed.
    std::unique_ptr<ConnectDesktop> make(bool on = true) {
        auto desktop = std::make_unique<ConnectDesktop>(loop, clock, spaces, on);
        desktop->shown(window);
        return desktop;
    }
};

TEST_F(PlacementTest, WithTheSwitchOffNoWindowIsEverHidden) {
    spaces.answer = displays({display({space(1), space(2)})});
    auto desktop = make(false);
    loop.runUntilIdle();
    // Long enough for three retries, had any been set up.
    clock.advance(Duration(10));
    EXPECT_TRUE(window->showing());
    EXPECT_EQ(window->hidings, 0);
    EXPECT_TRUE(spaces.moves.empty());
}

TEST_F(PlacementTest, AWindowWaitsHiddenUntilThereIsABotDesktopThenLandsThere) {
    auto desktop = make();
    EXPECT_TRUE(window->hidden()) << "hidden at once";
    EXPECT_EQ(spaces.asked, 0) << "placed on the next turn";
    loop.runUntilIdle();
    EXPECT_EQ(spaces.asked, 1);
    clock.advance(Duration(2.9));
    EXPECT_EQ(spaces.asked, 1);
    clock.advance(Duration(0.1));
    EXPECT_EQ(spaces.asked, 2) << "tried again every 3 s";
    // Ten more tries, one every 3 s, bring the count from 2 to 12; the one that finds the new
    // desktop is the 13th.
    clock.advance(Duration(30));
    EXPECT_EQ(spaces.asked, 12);
    EXPECT_TRUE(window->hidden());

    spaces.answer = displays({display({space(1), space(2)})});
    clock.advance(Duration(3));
    EXPECT_EQ(spaces.moves, (std::vector<std::pair<std::int64_t, platform::ManagedSpaceID>>{{41, 2}}));
    EXPECT_TRUE(window->showing());
    EXPECT_TRUE(desktop->placed(*window));
    clock.advance(Duration(30));
    EXPECT_EQ(spaces.asked, 13) << "no more tries once placed";

    desktop->shown(window);
    loop.runUntilIdle();
    EXPECT_TRUE(window->showing()) << "a placed window is never hidden again";
    EXPECT_EQ(spaces.moves.size(), 1u);
}

TEST_F(PlacementTest, OnTheBotDesktopItselfTheWindowWaitsForTheUserToLeave) {
    spaces.answer = displays({display({space(1), space(2)})});
    // The active desktop is now the bot desktop itself. The window isn't moved while that is so,
    // but the retries go on, and the first one after the change places it.
    spaces.active = 2;
    auto desktop = make();
    loop.runUntilIdle();
    clock.advance(Duration(9));
    EXPECT_TRUE(spaces.moves.empty());
    EXPECT_TRUE(window->hidden());
    spaces.active = 1;
    clock.advance(Duration(3));
    EXPECT_EQ(spaces.moves.size(), 1u);
    EXPECT_TRUE(window->showing());
}

TEST_F(PlacementTest, AMoveThatDoesntLandTheWindowAloneLeavesItHiddenWithoutARetry) {
    spaces.answer = displays({display({space(1), space(2)})});
    // Four answers that don't count as landed on desktop 2: there and on another one too, on
    // another one only, a string in place of the number, and a bare number that isn't in a list.
    const std::function<PropertyList(platform::ManagedSpaceID)> answers[] = {
        [](platform::ManagedSpaceID to) {
            return PropertyList(PropertyList::Array{integer(static_cast<std::int64_t>(to)), integer(1)});
        },
        [](platform::ManagedSpaceID) { return PropertyList(PropertyList::Array{integer(1)}); },
        [](platform::ManagedSpaceID) { return PropertyList(PropertyList::Array{PropertyList(std::string("2"))}); },
        [](platform::ManagedSpaceID) { return PropertyList(std::int64_t{2}); },
    };
    for (const auto& answer : answers) {
        spaces.moves.clear();
        spaces.landed = answer;
        window = std::make_shared<FakeWindow>();
        auto desktop = make();
        loop.runUntilIdle();
        // Three retries would fit in this time, so a single move shows that a failed landing isn't
        // tried again by itself.
        clock.advance(Duration(10));
        EXPECT_EQ(spaces.moves.size(), 1u);
        EXPECT_TRUE(window->hidden());
        EXPECT_FALSE(desktop->placed(*window));
        desktop->shown(window);
        loop.runUntilIdle();
        EXPECT_EQ(spaces.moves.size(), 2u) << "tried again when shown again";
    }
}

TEST_F(PlacementTest, AWindowGoneOrNeverShownIsLeftAlone) {
    auto desktop = make();
    loop.runUntilIdle();
    const int asked = spaces.asked;
    // Drops the test's reference while a retry is pending. The window must really be gone by then,
    // so ConnectDesktop can't be keeping it alive; the retry ends before it asks for the desktops.
    window.reset();
    spaces.answer = displays({display({space(1), space(2)})});
    clock.advance(Duration(9));
    EXPECT_EQ(spaces.asked, asked) << "the pending retry does nothing";

    window = std::make_shared<FakeWindow>();
    window->shownNow = false;
    window->windowNumber = 0;
    desktop->shown(window);
    loop.runUntilIdle();
    clock.advance(Duration(9));
    // Hiding comes before the check for a number, so even a window that is never tried stays
    // hidden.
    EXPECT_TRUE(window->hidden());
    EXPECT_EQ(spaces.asked, asked) << "no window number, not visible: not tried";
}

TEST(LocalDesktops, ATestRunsWindowLandsOnTheSecondDesktopAndShows) {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    // Takes the place of FakeSpaces here and needs no answers set: its second desktop is the bot
    // desktop, and the window lands there on the first try.
    platform::LocalDesktopSpaces spaces;
    ConnectDesktop desktop(loop, clock, spaces, true);
    auto window = std::make_shared<FakeWindow>();
    desktop.shown(window);
    loop.runUntilIdle();
    EXPECT_TRUE(window->showing());
    EXPECT_TRUE(desktop.placed(*window));
    EXPECT_EQ(desktop.botSpace(), platform::LocalDesktopSpaces::secondDesktop);
}

}  // namespace
}  // namespace velto::connect
