/*
 * Drives HubRoutes with scripted hello answers in virtual time and checks which address it picks,
 * what it reports through HubSignals and what it keeps in memory and in the store. A World holds
 * the script: a test fills `hello`, `found` or `guesses` and then resolves, and the probe looks up
 * the address and sleeps on the manual clock before it answers. The later tests skip the race and
 * hand replies straight to the routes, to see over which addresses a hub is believed. Time moves
 * when a test advances the clock, so spans of minutes or hours cost no real waiting.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/log/LogCapture.h"
#include "VeltoKit/hub/HubRoutes.h"

using namespace velto::kit;
using namespace velto::platform;

namespace {

const std::string home = "http://192.168.1.20:7480";
const std::string away = "http://100.64.0.7:7480";
// Dereferences the parse unchecked, so it suits text known to parse; the unreadable address in
// WhatItLearns is passed as plain text instead.
Url urlOf(const std::string& s) { return *Url::parse(s); }

ProbeResult hubSays(std::optional<std::string> id, HubAbout about = {}) { return {ProbeResult::Hub{std::move(id), about}}; }
const ProbeResult no{ProbeResult::No{}};

// Hello answers by address, each after a delay of virtual time; counts the hellos.
struct World {
    MainLoop loop;
    // Time starts at 1'000'000, which puts a learnedAt of 900'000 in the past.
    ManualClock clock{loop, Date{1'000'000}};
    MemoryDefaults store;
    HubSignals signals;
    // Address text to a delay in seconds and an answer. The lookup is by exact text, so a key must
    // be what Url::text() gives; an address with no entry says no at once.
    std::map<std::string, std::pair<double, ProbeResult>> hello;
    std::vector<std::string> configured;
    // Addresses worth trying last, such as the hub installed here.
    std::vector<std::string> guesses;
    // Hubs announced on the local network.
    std::vector<FoundHub> found;
    // Noted before the delay, so the order is that of asking, not of answering, and an address
    // asked twice appears twice.
    std::vector<std::string> probed;
    // Declared last and so released first, while the signals, store and clock it was given still
    // exist.
    std::shared_ptr<HubRoutes> routes;

    World(std::vector<std::string> config, HubMemory memory = {}) : configured(std::move(config)) {
        // Saved before the routes are made, under the same name, so that they start out knowing
        // it.
        memory.save("vk_test", store);
        HubRoutes::Sources sources;
        // The sources read the World's fields when called, which lets a test set `found` or
        // `guesses` after construction. They hold `this`, so a World must stay where it was built.
        sources.found = [this]() -> asio::awaitable<std::vector<FoundHub>> { co_return found; };
        sources.configured = [this] {
            std::vector<Url> out;
            for (auto& c : configured) out.push_back(urlOf(c));
            return out;
        };
        sources.guesses = [this] {
            std::vector<Url> out;
            for (auto& g : guesses) out.push_back(urlOf(g));
            return out;
        };
        HelloProbe probe = [this](Url u) -> asio::awaitable<ProbeResult> {
            probed.push_back(u.text());
            auto it = hello.find(u.text());
            if (it == hello.end()) co_return no;
            // Copied before the sleep: a test may replace the entry meanwhile, and this hello
            // still gives the answer that stood when it was sent.
            auto answer = it->second;
            // A sleep that returns false counts as no answer, whatever the script says.
            if (!co_await clock.sleep(Duration(answer.first))) co_return no;
            co_return answer.second;
        };
        routes = HubRoutes::make("vk_test", sources, signals, store, clock, probe);
    }

    // Takes the shared pointer by value, so the routes live as long as the coroutine; `out` is a
    // reference, so the caller's optional has to outlive the task.
    static asio::awaitable<void> resolveInto(std::shared_ptr<HubRoutes> r, std::optional<RouteChoice>& out) {
        out = co_await r->resolveChoice();
    }
    // Starts a resolve; the result lands in `out` as virtual time passes.
    Task start(std::optional<RouteChoice>& out) {
        auto t = spawn(loop, resolveInto(routes, out));
        // Runs what is ready without moving time: a kept choice is in `out` when this returns,
        // while one that waits for a delayed hello is not.
        loop.runUntilIdle();
        return t;
    }
    void pass(double seconds) {
        // Small steps keep a sleep that begins along the way close to its true start; after one
        // big jump it would be measured from the far end.
        for (double t = 0; t < seconds; t += 0.05) clock.advance(Duration(0.05));
        loop.runUntilIdle();
    }
    RouteChoice resolve() {
        std::optional<RouteChoice> out;
        auto t = start(out);
        // At most 400 steps of 0.05 s, or 20 s of virtual time, so a choice that never comes fails
        // the expectation below instead of looping forever.
        for (int i = 0; i < 400 && !out; ++i) pass(0.05);
        EXPECT_TRUE(out);
        return out.value_or(RouteChoice{});
    }
};

}  // namespace

// Home and away are both configured here. When both answer after 0.1 s, home wins the tie. The
// header carries home-failed=1 in the three other cases, whether home says no late, says no soon
// or answers as a different hub.
TEST(HubRoutes, RouteChoiceTable) {
    struct Case {
        const char* name;
        std::map<std::string, std::pair<double, ProbeResult>> hello;
        std::string want;
        std::string header;
        // Unset when nobody answered: the choice still falls back to the away address, but no
        // place is reported for it.
        std::optional<ConnectionPlace> place;
    };
    std::vector<Case> cases{
        {"home answers first", {{home, {0.1, hubSays("h1")}}, {away, {0.1, hubSays("h1")}}}, home, "home", ConnectionPlace::home},
        {"away answers first", {{home, {1.5, no}}, {away, {0.1, hubSays("h1")}}}, away, "away; home-failed=1",
         ConnectionPlace::away},
        {"both fail", {{home, {0.2, no}}, {away, {0.2, no}}}, away, "away; home-failed=1", std::nullopt},
        {"another hub at home", {{home, {0.1, hubSays("other")}}, {away, {0.1, hubSays("h1")}}}, away,
         "away; home-failed=1", ConnectionPlace::away},
    };
    for (auto& c : cases) {
        HubMemory memory;
        // With this id remembered, the hub calling itself "other" does not count as an answer,
        // though it replies as fast as the right one.
        memory.id = "h1";
        World w({home, away}, memory);
        w.hello = c.hello;
        auto choice = w.resolve();
        EXPECT_EQ(choice.url.text(), c.want) << c.name;
        EXPECT_EQ(choice.header(), c.header) << c.name;
        EXPECT_EQ(w.signals.place(), c.place) << c.name;
        EXPECT_EQ(w.signals.searched(), ConnectionSearch::both) << c.name;
    }
}

// An announcement is heard by anyone and answered by anyone: a found address never races the addresses
// the user gave or the hub itself named, is tried only when none of them answered, and counts not at all
// once the hub has given its own list of addresses.
TEST(HubRoutes, AnnouncedAddressesComeLast) {
    const std::string announced = "http://192.168.1.66:7480";
    HubMemory named;
    named.id = "h1";
    named.local = {home};
    // Stands for a hub that has already given its own list. In the third case home says no after
    // 0.1 s and the announced address is still not asked, so home comes back as the fallback.
    named.learnedAt = Date{900'000};
    HubMemory idOnly;
    idOnly.id = "h1";
    struct Case {
        const char* name;
        HubMemory memory;
        std::vector<std::string> configured;
        std::map<std::string, std::pair<double, ProbeResult>> hello;
        std::string want;
        // Compared as a whole with `probed`, so it also proves who was not asked. {home} means the
        // announced address got no hello, although it would have answered 0.4 s sooner; {home,
        // announced} means it was asked second, after home.
        std::vector<std::string> asked;  // in order
    };
    const Case cases[] = {
        {"beside a configured hub that answers later", idOnly, {home},
         {{home, {0.5, hubSays("h1")}}, {announced, {0.1, hubSays("h1")}}}, home, {home}},
        {"beside a remembered hub that answers later", named, {},
         {{home, {0.5, hubSays("h1")}}, {announced, {0.1, hubSays("h1")}}}, home, {home}},
        {"not among the hub's own addresses, which are silent", named, {},
         {{home, {0.1, no}}, {announced, {0.1, hubSays("h1")}}}, home, {home}},
        {"the configured hub is silent and the hub named no address", idOnly, {home},
         {{home, {0.1, no}}, {announced, {0.1, hubSays("h1")}}}, announced, {home, announced}},
        {"nothing else is known", HubMemory{}, {}, {{announced, {0.1, hubSays("h1")}}}, announced, {announced}},
        {"a silent announcement is never the fallback", idOnly, {}, {{announced, {0.1, no}}}, "http://127.0.0.1:7480",
         {announced}},
    };
    for (const auto& c : cases) {
        World w(c.configured, c.memory);
        // Announced with the same id the hub answers with, so an address passed over here is
        // passed over for being announced, not for belonging to another hub.
        w.found = {FoundHub{"h1", "Studio", urlOf(announced)}};
        w.hello = c.hello;
        auto choice = w.resolve();
        EXPECT_EQ(choice.url.text(), c.want) << c.name;
        EXPECT_EQ(w.probed, c.asked) << c.name;
    }
}

// With nobody to say hello to, the loopback address is the answer. No away address took part, so
// the search is reported as home, where the table above has both.
TEST(HubRoutes, NoCandidatesFallsBackToThisComputer) {
    World w({});
    auto choice = w.resolve();
    EXPECT_EQ(choice.url.text(), "http://127.0.0.1:7480");
    EXPECT_EQ(choice.header(), "this-computer");
    EXPECT_EQ(w.signals.searched(), ConnectionSearch::home);
}

// Both hellos are due at 1.0 s and the network changes at 0.5 s. If the first round still counted,
// home would win with its old answer; the second round finds home silent and picks away, for both
// waiting callers.
TEST(HubRoutes, NetworkChangeMidRaceRecordsNothingAndChoosesAgain) {
    World w({home, away});
    w.hello = {{home, {1.0, hubSays("h1")}}, {away, {1.0, hubSays("h1")}}};
    std::optional<RouteChoice> first, second;
    auto t1 = w.start(first);
    auto t2 = w.start(second);
    w.pass(0.5);
    EXPECT_EQ(w.probed.size(), 2u);  // one choosing for both callers
    w.routes->networkChanged();
    // The hellos already under way hold copies of the old answer, so this reaches just those sent
    // from here on.
    w.hello[home] = {0.1, no};
    w.pass(3);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->url.text(), away);
    EXPECT_EQ(*first, *second);
    EXPECT_GT(w.probed.size(), 2u);
    EXPECT_EQ(w.signals.place(), ConnectionPlace::away);
}

// Follows one choice as it ages. At about 10 s it is reused without a hello; at about 100 s it is
// handed out at once while a new choosing runs; about 302 s after that renewal it is too old to
// hand out, and the caller waits.
TEST(HubRoutes, KeepsAndRenewsTheChoice) {
    World w({home});
    w.hello = {{home, {0.1, hubSays("h1")}}};
    w.resolve();
    EXPECT_EQ(w.probed.size(), 1u);
    w.pass(10);
    w.resolve();
    EXPECT_EQ(w.probed.size(), 1u);
    w.pass(90);
    std::optional<RouteChoice> out, out2;
    auto t = w.start(out);
    EXPECT_TRUE(out);  // kept value at once, with one choosing behind it
    // A second caller during the renewal joins it: the count goes from 1 to 2, not to 3.
    auto t2 = w.start(out2);
    w.pass(1);
    EXPECT_EQ(w.probed.size(), 2u);
    w.pass(301);
    std::optional<RouteChoice> late;
    auto t3 = w.start(late);
    EXPECT_FALSE(late);  // waits for a new choosing
    w.pass(1);
    EXPECT_TRUE(late);
    // A failure at another port keeps the choice; at the same origin it forgets it.
    w.routes->failed(urlOf("http://192.168.1.20:9999"));
    w.resolve();
    EXPECT_EQ(w.probed.size(), 3u);
    // The path plays no part in the match: /api/v1/chats at home's scheme, host and port is enough
    // to drop the choice, so the next resolve sends hello number 4.
    w.routes->failed(urlOf(home + "/api/v1/chats"));
    w.resolve();
    EXPECT_EQ(w.probed.size(), 4u);
}

// Both addresses answer after 0.1 s with the right id, so speed and identity would favour home.
// What counts against it is its record: change 10 at date 0, against change 12 at date 121 for
// away.
TEST(HubRoutes, StaleHomeIsGivenUp) {
    // Made before the World, so that it is listening when the resolve logs.
    LogCapture logs;
    HubMemory memory;
    memory.id = "h1";
    World w({home, away}, memory);
    w.hello = {{home, {0.1, hubSays("h1", HubAbout{"Studio", 10, Date{0}})}},
               {away, {0.1, hubSays("h1", HubAbout{"Studio", 12, Date{121}})}}};
    auto choice = w.resolve();
    EXPECT_EQ(choice.url.text(), away);
    EXPECT_EQ(choice.header(), "away; home-failed=1");
    auto lines = logs.messages("HubRoutes");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Giving up on " + home + ": its records stopped at change 10, the address for away is at 12");
    // Not tried again for 600 s.
    w.probed.clear();
    // Drops the kept choice, so the next resolve has to send hellos again; without it, home's
    // count of 0 would prove nothing. Giving up on home outlasts the network change.
    w.routes->networkChanged();
    w.resolve();
    EXPECT_EQ(std::count(w.probed.begin(), w.probed.end(), home), 0);
}

// The move arrives here as a mere hello answer, and neither the name nor the address in it is
// remembered. Contrast movedAway, called directly further down, which does teach both over a route
// already known.
TEST(HubRoutes, UnkeyedMovedAnswerTeachesNoAddress) {
    World w({home});
    w.hello = {{home, {0.1, ProbeResult{ProbeResult::MovedAway{"Studio", "https://elsewhere.example.net"}}}}};
    auto choice = w.resolve();
    EXPECT_EQ(choice.url.text(), "http://127.0.0.1:7480");  // fallback: home is distrusted, nothing answered
    EXPECT_FALSE(w.routes->known().away);
    EXPECT_FALSE(w.routes->known().name);
}

// Whoever answers a route gets the key and can name the hub's id, so the hub's list of its own addresses
// is believed only over a route known before it; believing it makes its addresses known in turn.
TEST(HubRoutes, LearnsTheHubsAddressesOnlyOverARouteTrustedBeforeIt) {
    const std::string announced = "http://192.168.1.66:7480";
    const std::string installed = "http://127.0.0.1:7480";
    HubMemory remembered;
    remembered.id = "h1";
    remembered.local = {home};
    remembered.away = "https://velto.example.com";
    const HubAddressesReply list{"h1", "Studio", {announced, "http://192.168.1.30:7480"},
                                 HubAddressesReply::Away{"tailscale", "http://100.64.0.66:7480"}};
    struct Case {
        const char* name;
        std::vector<std::string> configured, guesses;
        HubMemory memory;
        std::string via;
        bool learnt;
    };
    const Case cases[] = {
        {"over a configured address", {home}, {}, HubMemory{}, home + "/api/v1/addresses", true},
        {"over the installed hub", {}, {installed}, HubMemory{}, installed + "/api/v1/addresses", true},
        {"over a remembered home address", {}, {}, remembered, "HTTP://192.168.1.20:7480/api/v1/addresses", true},
        {"over the remembered away address", {}, {}, remembered, "https://velto.example.com/api/v1/addresses", true},
        {"over an announced address naming itself", {home}, {installed}, remembered, announced + "/api/v1/addresses",
         false},
        {"over a known host at another port", {home}, {}, remembered, "http://192.168.1.20:7481/api/v1/addresses", false},
        {"with nothing known at all", {}, {}, HubMemory{}, announced, false},
    };
    for (const auto& c : cases) {
        World w(c.configured, c.memory);
        w.guesses = c.guesses;
        // A refused list must leave the whole memory as it was, the hub's id and name included, so
        // everything is compared and not just the addresses.
        auto before = w.routes->known();
        w.routes->learnAddresses(list, urlOf(c.via));
        if (c.learnt) {
            EXPECT_EQ(w.routes->known().local, (std::vector<std::string>{announced, "http://192.168.1.30:7480"})) << c.name;
            EXPECT_EQ(w.routes->known().away, "http://100.64.0.66:7480") << c.name;
            EXPECT_TRUE(w.routes->known().learnedAt) << c.name;
        } else {
            EXPECT_EQ(w.routes->known(), before) << c.name;
        }
        // Accepted or refused, the store agrees with what the routes hold, so a restart would
        // begin from the same knowledge.
        EXPECT_EQ(HubMemory::load("vk_test", w.store), w.routes->known()) << c.name;
    }

    // Learnt over the installed hub, the home address it named is a trusted route from then on, and the
    // announced one it did not name stays untrusted.
    World w({});
    w.guesses = {installed};
    // Home is not configured in this World; it becomes known through this reply alone, which is
    // what makes the last step below work.
    w.routes->learnAddresses(HubAddressesReply{"h1", "Studio", {home}, std::nullopt}, urlOf(installed));
    const HubAddressesReply moved{"h1", "Studio", {"http://192.168.1.30:7480"}, std::nullopt};
    w.routes->learnAddresses(HubAddressesReply{"h1", "Studio", {announced}, std::nullopt}, urlOf(announced));
    EXPECT_EQ(w.routes->known().local, std::vector<std::string>{home});
    // Accepted over home, and the new list replaces the old one instead of adding to it: home
    // itself is gone afterwards.
    w.routes->learnAddresses(moved, urlOf(home));
    EXPECT_EQ(w.routes->known().local, std::vector<std::string>{"http://192.168.1.30:7480"});
}

// A keyed "moved" answer names where the hub went only when it came over a route known before it; one
// from an address that was merely announced (or not known at all) still stops that address being used.
TEST(HubRoutes, AKeyedMoveTeachesAnAwayAddressOnlyOverATrustedRoute) {
    const std::string announced = "http://192.168.1.66:7480";
    const std::string installed = "http://127.0.0.1:7480";
    HubMemory remembered;
    remembered.local = {home};
    struct Case {
        const char* name;
        std::vector<std::string> configured, guesses;
        HubMemory memory;
        std::string via;
        bool learnt;
    };
    const Case cases[] = {
        {"over a remembered home address", {}, {}, remembered, home + "/api/v1/chats", true},
        {"over the installed hub's address", {}, {installed}, HubMemory{}, installed, true},
        {"over a configured address", {"http://Studio.local:7480"}, {}, HubMemory{}, "http://studio.local:7480/api/v1/x", true},
        {"over an announced address", {}, {installed}, remembered, announced, false},
        {"over the same host at another port", {}, {}, remembered, "http://192.168.1.20:7481", false},
    };
    for (const auto& c : cases) {
        World w(c.configured, c.memory);
        w.guesses = c.guesses;
        w.routes->movedAway(urlOf(c.via), "Studio", std::string("http://100.64.0.66:7480"));
        // A refused move leaves the away address unset, since no case starts with one. The name
        // "Studio" is taken in every case, even over a route that isn't believed about addresses.
        EXPECT_EQ(w.routes->known().away, c.learnt ? std::optional<std::string>("http://100.64.0.66:7480") : std::nullopt)
            << c.name;
        EXPECT_EQ(w.routes->known().name, "Studio") << c.name;
        EXPECT_EQ(HubMemory::load("vk_test", w.store), w.routes->known()) << c.name;
    }
}

TEST(HubRoutes, WhatItLearns) {
    World w({home});
    auto& r = *w.routes;
    const Url via = urlOf(home + "/api/v1/addresses");
    // Asking is what starts the interval: the first call says yes, the next yes comes 21600 s (six
    // hours) later. The call at 21599 s says no and doesn't restart the count, or the one a second
    // later would say no too.
    EXPECT_TRUE(r.dueToAsk());
    w.clock.advance(Duration(21599));
    EXPECT_FALSE(r.dueToAsk());
    w.clock.advance(Duration(1));
    EXPECT_TRUE(r.dueToAsk());

    HubAddressesReply reply{"h1", "Studio", {"http://192.168.1.20:7480/x", "https://velto.example.com", "::nope"},
                            HubAddressesReply::Away{"custom", "https://velto.example.com/a"}};
    r.learnAddresses(reply, via);
    EXPECT_EQ(r.known().local, std::vector<std::string>{"http://192.168.1.20:7480"});
    EXPECT_EQ(r.known().away, "https://velto.example.com");
    EXPECT_EQ(r.known().awayKind, "custom");
    auto learned = r.known().learnedAt;
    w.clock.advance(Duration(5));
    r.learnAddresses(reply, via);
    // The same list again 5 s later changes nothing, the time of learning included.
    EXPECT_EQ(r.known().learnedAt, learned);
    // The first reply fixed the id as h1, so a reply from "other" is ignored even over a trusted
    // route.
    r.learnAddresses(HubAddressesReply{"other", "Attic", {}, {}}, via);
    EXPECT_EQ(r.known().name, "Studio");
    EXPECT_EQ(HubMemory::load("vk_test", w.store), r.known());

    r.learn(std::string("other"), std::string("Attic"));
    EXPECT_EQ(r.known().id, "h1");

    // A keyed 410 from home names an away address: learnt, home dropped.
    World m({});
    HubMemory mem;
    mem.local = {home};
    mem.save("vk_test", m.store);
    World moved({}, mem);
    moved.routes->movedAway(urlOf(home), "Studio", std::string("http://100.64.0.9:7480/x"));
    EXPECT_EQ(moved.routes->known().away, "http://100.64.0.9:7480");
    EXPECT_TRUE(moved.routes->known().local.empty());
    EXPECT_EQ(moved.routes->known().name, "Studio");
    World configuredAway({away});
    // This World knows just the away address: home is neither configured, guessed nor remembered,
    // and the address named over it is not stored.
    configuredAway.routes->movedAway(urlOf(home), "Studio", std::string("http://100.64.0.9:7480"));
    EXPECT_FALSE(configuredAway.routes->known().away);
}
