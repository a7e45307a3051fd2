/*
 * Checks how hub addresses are sorted into kinds, put in order and raced. The first tests are
 * plain tables of addresses. The race tests run the real choice on a hand-moved clock with a
 * scripted probe, which notes when each address was tried and answers after a set delay. That
 * makes start times, the winner and leftover timers checkable without waiting in real time.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/hub/AddressChoice.h"

using namespace velto::kit;
using namespace velto::platform;
using K = AddressChoice::Kind;

namespace {
// The text must parse, since the result is dereferenced unchecked.
Url url(std::string_view s) { return *Url::parse(s); }
}  // namespace

TEST(AddressChoice, Kinds) {
    std::vector<std::pair<const char*, std::optional<K>>> cases{
        {"http://localhost:7480/x/y", K::thisComputer},
        {"http://127.0.0.1:7480", K::thisComputer},
        {"http://[::1]:7480", K::thisComputer},
        {"https://studio.local", K::home},
        {"http://studio", K::home},
        {"http://192.168.1.20:7480", K::home},
        {"http://10.0.0.5", K::home},
        {"http://172.16.0.1", K::home},
        {"http://169.254.3.4", K::home},
        {"http://172.32.0.1", K::away},
        {"http://100.64.0.1", K::away},
        {"http://100.127.255.255", K::away},
        {"http://100.128.0.1", K::away},
        {"http://[fd12:3456::1]:7480", K::home},
        {"http://[fe80::1]", K::home},
        {"http://[2001:db8::1]", K::away},
        {"http://[fd1::1]", K::away},
        {"https://velto.example.com", K::away},
        {"HTTP://10.0.0.5:7480", K::home},
        {"ftp://10.0.0.5", std::nullopt},
        {"http://", std::nullopt},
    };
    for (auto& [text, want] : cases) EXPECT_EQ(AddressChoice::kind(std::string_view(text)), want) << text;
    // Both numbers count as away, so only this check tells the two sides of the range's edge
    // apart.
    EXPECT_TRUE(AddressChoice::isTailscaleNumber("100.64.0.1"));
    EXPECT_FALSE(AddressChoice::isTailscaleNumber("100.128.0.1"));
    EXPECT_FALSE(AddressChoice::origin(url("ftp://10.0.0.5")));
}

TEST(AddressChoice, OriginAndOrder) {
    EXPECT_EQ(AddressChoice::origin(url("https://me:pw@velto.example.com:8443/a/b?q=1#f"))->text(),
              "https://velto.example.com:8443");
    auto ordered = AddressChoice::order({{url("http://100.64.0.7:7480"), url("https://velto.example.com"),
                                          url("HTTP://10.0.0.5:7480"), url("http://10.0.0.5:7480/x"),
                                          url("http://127.0.0.1:7480"), url("ftp://10.0.0.9")}});
    std::vector<std::string> texts;
    for (auto& u : ordered) texts.push_back(u.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"http://127.0.0.1:7480", "http://10.0.0.5:7480", "https://velto.example.com",
                                               "http://100.64.0.7:7480"}));
}

namespace {

// A probe whose answer for each address comes after a set delay of virtual time.
struct ScriptedProbe {
    Clock& clock;
    std::map<std::string, std::pair<double, bool>> script;
    std::vector<std::pair<std::string, double>> calls;
    // The returned function holds a pointer to this object, which must stay in place until the
    // probes end.
    AddressChoice::Probe probe() {
        return [this](Url u) -> asio::awaitable<bool> {
            // Noted before the sleep, so it is the start time; taking off 1000 makes times count
            // from the start of the case.
            calls.emplace_back(u.text(), clock.uptime().count() - 1000);
            // Throws for an address the case didn't script.
            auto [delay, yes] = script.at(u.text());
            if (!co_await clock.sleep(Duration(delay))) co_return false;
            co_return yes;
        };
    }
};

// The addresses and probe are taken by value so they live as long as the coroutine; the clock and
// the result are references and must outlive it.
asio::awaitable<void> runChoose(std::vector<Url> addresses, AddressChoice::Probe probe, Clock& clock,
                                std::optional<AddressChoice::Choice>& out) {
    out = co_await AddressChoice::choose(std::move(addresses), AddressChoice::awayHeadStart, probe, clock);
}

}  // namespace

TEST(AddressChoice, RaceTable) {
    const std::string home = "http://192.168.1.20:7480", away = "http://100.64.0.7:7480", away2 = "https://velto.example.com";
    struct Case {
        const char* name;
        std::vector<std::string> addresses;
        std::map<std::string, std::pair<double, bool>> script;
        std::optional<std::string> winner;
        ConnectionSearch searched;
        std::vector<std::pair<std::string, double>> calls;  // address, start time
    };
    // An away address waits 0.3 s, or less if the one before it fails sooner. With a slow home,
    // away starts at 0.3 and answers at 0.5, well before home's 1.0.
    std::vector<Case> cases{
        {"home answers first", {home, away}, {{home, {0.1, true}}, {away, {0.1, true}}}, home, ConnectionSearch::both,
         {{home, 0}}},
        {"home fails fast: away starts at once", {home, away}, {{home, {0.1, false}}, {away, {0.05, true}}}, away,
         ConnectionSearch::both, {{home, 0}, {away, 0.1}}},
        {"home slow: away after the head start wins", {home, away}, {{home, {1.0, true}}, {away, {0.2, true}}}, away,
         ConnectionSearch::both, {{home, 0}, {away, 0.3}}},
        {"both fail", {home, away}, {{home, {0.5, false}}, {away, {0.5, false}}}, std::nullopt, ConnectionSearch::both,
         {{home, 0}, {away, 0.3}}},
        {"only away: 0.3 s apart", {away, away2}, {{away, {1.0, false}}, {away2, {1.0, true}}}, away2,
         ConnectionSearch::both, {{away, 0}, {away2, 0.3}}},
        {"only home", {home}, {{home, {0.1, false}}}, std::nullopt, ConnectionSearch::home, {{home, 0}}},
        {"nothing", {}, {}, std::nullopt, ConnectionSearch::home, {}},
    };
    for (auto& c : cases) {
        // The task is declared last of these, so it is destroyed before the clock, probe and loop
        // it uses.
        MainLoop loop;
        ManualClock clock(loop, Date{0});
        ScriptedProbe probe{clock, c.script, {}};
        std::vector<Url> urls;
        for (auto& a : c.addresses) urls.push_back(url(a));
        std::optional<AddressChoice::Choice> out;
        auto task = spawn(loop, runChoose(urls, probe.probe(), clock, out));
        // Lets the first probe start before the clock moves, so its start is 0.
        loop.runUntilIdle();
        // Forty steps of 0.05 s allow 2 s, more than the longest race, which ends at 1.3 s.
        for (int i = 0; i < 40 && !out; ++i) clock.advance(Duration(0.05));
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->url ? std::optional(out->url->text()) : std::nullopt, c.winner) << c.name;
        EXPECT_EQ(out->searched, c.searched) << c.name;
        ASSERT_EQ(probe.calls.size(), c.calls.size()) << c.name;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(probe.calls[i].first, c.calls[i].first) << c.name;
            // The tolerance is just over one clock step, as a start may be seen up to a step late.
            EXPECT_NEAR(probe.calls[i].second, c.calls[i].second, 0.051) << c.name;
        }
        // The loser must be stopped too: with a slow home, its sleep still has about 0.5 s to run
        // when away wins.
        EXPECT_EQ(clock.pendingTimers(), 0u) << c.name << ": every child ended";
    }
}
