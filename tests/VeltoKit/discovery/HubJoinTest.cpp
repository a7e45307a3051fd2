/*
 * Checks how a join link's code is exchanged for a key: which of the link's addresses are tried
 * and in what order, when a failure moves on to the next one and when it ends the claim, and what
 * is kept from the answer. Most tests use a Script, which answers the hello and the claim from
 * maps and records every request. The rule behind many cases is that a code may already be spent
 * once a request could have reached a hub, so nothing further is tried then. The last two tests
 * use real connections on this computer.
 */
#include "VeltoKit/discovery/HubJoin.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "tests/fakes/FakeHub.h"
#include "tests/fakes/SilentPort.h"
#include "tests/support/ForeignListener.h"
#include "tests/support/OwnAddresses.h"
#include "tests/support/RunOnLoop.h"
#include "tests/VeltoKit/discovery/ClaimReplies.h"

namespace velto::kit {
namespace {

using platform::HttpRequest;
using platform::Result;
using platform::TransportCode;
using platform::Url;

using test_replies::answer;
using test_replies::Sent;
using test_replies::failed;

// A hello answer from a hub, with or without an id, and with nothing else told about itself.
ProbeResult hubSaying(std::optional<std::string> id) { return {ProbeResult::Hub{std::move(id), std::nullopt}}; }

// A full answer to a claim: a key with the expected prefix, the device's name and hub h1, the same
// id that linkTo() gives by default.
const std::string goodKey = R"({"key":"vk_new","machine":"Phone","hub":{"id":"h1","name":"Studio"}})";

// Scripted answers by origin, and what was asked.
struct Script {
    // Looked up by origin, so the path of the claim doesn't matter; hellos are looked up by the
    // URL's whole text.
    std::map<std::string, Sent> sends;
    std::map<std::string, ProbeResult> hellos;
    std::vector<HttpRequest> requests;
    std::vector<std::string> helloed;

    // The returned sender points back at this script, which must outlive the claim. An origin
    // without an entry fails as a refused connection, which counts as never having reached a hub,
    // so the claim moves on.
    ClaimSend send() {
        return [this](HttpRequest request) -> asio::awaitable<Sent> {
            requests.push_back(request);
            auto it = sends.find(request.url.originOnly().text());
            co_return it == sends.end() ? failed(TransportCode::cannotConnect) : it->second;
        };
    }
    // An address without an entry answers No, so it is passed over without being sent the code.
    HelloProbe hello() {
        return [this](Url url) -> asio::awaitable<ProbeResult> {
            helloed.push_back(url.text());
            auto it = hellos.find(url.text());
            co_return it == hellos.end() ? ProbeResult{ProbeResult::No{}} : it->second;
        };
    }
    // The origins that were sent the code, in order, with repeats kept.
    std::vector<std::string> sentTo() const {
        std::vector<std::string> out;
        for (const auto& r : requests) out.push_back(r.url.originOnly().text());
        return out;
    }
};

const std::string home = "http://192.168.1.20:7480";
const std::string away = "https://velto.example.com";

// The addresses must parse, as the result is used unchecked. Passing nullopt makes a link that
// names no hub.
JoinLink linkTo(std::vector<std::string> addresses, std::optional<std::string> hubID = "h1") {
    JoinLink link{"ABCD-EFGH", {}, std::move(hubID)};
    for (const auto& a : addresses) link.addresses.push_back(*Url::parse(a));
    return link;
}

struct HubJoinTest : ::testing::Test {
    platform::MainLoop loop;
    Script script;

    // Runs one claim to its end on the loop. Without hello an empty HelloProbe is passed, which is
    // a different case from a hello that answers No. The name has a curly apostrophe, so every
    // claim also goes through the clean-up of names.
    Result<ClaimedHub, JoinProblem> claim(JoinLink link, bool withHello = true) {
        return test::runOnLoop(loop, HubJoin::claim(std::move(link), "Ann\u2019s iPhone", "install-1", "ios",
                                                    script.send(), withHello ? script.hello() : HelloProbe{}));
    }
};

// A refusal with a reason (404 or 429) ends the claim, and so does a time-out or a lost
// connection, even where the next address would hand out a key. A 401 or a refused connection
// moves on. When nothing is left, the most telling failure wins: a 401 at home followed by an
// unreachable second address gives notVelto, not unreachable.
TEST_F(HubJoinTest, FailuresAcrossTheLinksAddresses) {
    struct Case {
        const char* name;
        std::map<std::string, ProbeResult> hellos;
        std::map<std::string, Sent> sends;
        JoinProblem want;
        std::vector<std::string> sentTo;
    } cases[] = {
        {"429 refuses at once", {{home, hubSaying("h1")}, {away, hubSaying("h1")}},
         {{home, answer(429, R"({"error":"Too many tries. Wait a minute."})")}, {away, answer(200, goodKey)}},
         JoinProblem::refused("Too many tries. Wait a minute."), {home}},
        {"404 with a reason refuses", {{home, hubSaying("h1")}}, {{home, answer(404, R"({"error":"That code has expired."})")}},
         JoinProblem::refused("That code has expired."), {home}},
        {"401 moves on, then nothing", {{home, hubSaying("h1")}, {away, hubSaying("h1")}},
         {{home, answer(401, R"({"error":"No."})")}}, JoinProblem::notVelto(), {home, away}},
        {"a time-out may have used the code", {{home, hubSaying("h1")}, {away, hubSaying("h1")}},
         {{home, failed(TransportCode::timedOut)}, {away, answer(200, goodKey)}}, JoinProblem::mayHaveBeenUsed(), {home}},
        {"a lost connection may have used it", {{home, hubSaying("h1")}}, {{home, failed(TransportCode::connectionLost)}},
         JoinProblem::mayHaveBeenUsed(), {home}},
        {"a refused connection moves on", {{home, hubSaying("h1")}, {away, hubSaying("h1")}},
         {{home, failed(TransportCode::cannotConnect)}, {away, failed(TransportCode::secureConnectionFailed)}},
         JoinProblem::unreachable(), {home, away}},
        {"another id, then nothing", {{home, hubSaying("h2")}}, {}, JoinProblem::anotherVelto(), {}},
        {"no id while the link names one", {{home, hubSaying(std::nullopt)}}, {}, JoinProblem::anotherVelto(), {}},
        {"moved away, then no hub", {{home, {ProbeResult::MovedAway{"Loft", {}}}}}, {}, JoinProblem::unreachable(), {}},
        {"a key without the prefix", {{home, hubSaying("h1")}}, {{home, answer(200, R"({"key":"sk_new","machine":"P"})")}},
         JoinProblem::notVelto(), {home}},
        {"200 that isn't JSON", {{home, hubSaying("h1")}}, {{home, answer(200, "<html>")}}, JoinProblem::notVelto(), {home}},
        {"a hub without a name is no answer", {{home, hubSaying("h1")}},
         {{home, answer(200, R"({"key":"vk_new","hub":{"id":"h1"}})")}}, JoinProblem::notVelto(), {home}},
        {"not a claim beats another hub", {{home, hubSaying("h2")}, {away, hubSaying("h1")}},
         {{away, answer(500, R"({"error":"Broken."})")}}, JoinProblem::notVelto(), {away}},
        // A key handed out by some other hub is no key for the hub the link is for.
        {"an answer naming another hub", {{home, hubSaying("h1")}},
         {{home, answer(200, R"({"key":"vk_new","machine":"P","hub":{"id":"h9","name":"Other"}})")}},
         JoinProblem::anotherVelto(), {home}},
    };
    for (const auto& c : cases) {
        // The recorded requests would otherwise carry over from one case to the next.
        script = Script{};
        script.hellos = c.hellos;
        script.sends = c.sends;
        // The link lists the public address first, yet the expected order is home and then away:
        // the claim sorts the addresses itself and tries the local one first.
        auto result = claim(linkTo({away, home}));
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.want) << c.name << ": " << result.error().errorDescription();
        // An empty list matters as much as the error: where the hello showed another hub, or none,
        // the code was never sent.
        EXPECT_EQ(script.sentTo(), c.sentTo) << c.name;
    }
}

TEST_F(HubJoinTest, NoAddressToTrySendsNothing) {
    // One link has no addresses, the other has one whose scheme can't be used. Both must end
    // before the hello as well as before the claim.
    for (auto link : {linkTo({}), linkTo({"ftp://192.168.1.20"})}) {
        script = Script{};
        auto result = claim(link);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), JoinProblem::unreachable());
        EXPECT_TRUE(script.helloed.empty());
        EXPECT_TRUE(script.requests.empty());
    }
}

TEST_F(HubJoinTest, ASuccessfulClaimKeepsTheHubsAddressesOnce) {
    const std::string studio = "http://studio.local:7480";
    // The link's own address is the one that answers; the others come from the answer and are
    // stored without being tried.
    script.hellos = {{studio, hubSaying("h1")}};
    // Covers each kind of address: hubUrl loses its path, a bare name becomes https, a bare IP
    // address with a port becomes http, and the ftp entry is left out.
    script.sends = {{studio, answer(200, R"({"key":"vk_new","machine":"Ann's phone","hubUrl":"http://STUDIO.local:7480/x",)"
                                         R"("addresses":["velto.example.com","10.0.0.7:7480","ftp://no"],)"
                                         R"("hub":{"id":"h1","name":"Studio"},"chatId":"c1"})")}};
    auto result = claim(linkTo({studio}));
    ASSERT_TRUE(result) << result.error().errorDescription();
    // The link's studio.local and the answer's STUDIO.local are one host, as case doesn't count in
    // host names, so it appears once, in the answer's spelling.
    EXPECT_EQ(result->hub, (JoinedHub{{"http://10.0.0.7:7480", "http://STUDIO.local:7480", "https://velto.example.com"},
                                      "vk_new", "Ann's phone", "h1", "Studio"}));
    EXPECT_EQ(result->chatID, "c1");
}

TEST_F(HubJoinTest, TheRequestCarriesTheCodeAndTheBearerWordOnly) {
    script.hellos = {{home, hubSaying("h1")}};
    script.sends = {{home, answer(200, goodKey)}};
    ASSERT_TRUE(claim(linkTo({home})));
    ASSERT_EQ(script.requests.size(), 1u);
    const auto& r = script.requests[0];
    EXPECT_EQ(r.method, "POST");
    // The claim goes to a fixed path below the origin.
    EXPECT_EQ(r.url.text(), home + "/api/v1/connect/claim");
    // Much longer than the session's quiet limit of 8 s, so a silent hub is given up long before
    // this.
    EXPECT_EQ(r.timeout.count(), 60);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // The header carries a fixed word; the code itself travels in the body alone.
    EXPECT_EQ(r.header("Authorization"), "Bearer pairing");
    // Compared as text, so the order of the fields and the empty "arch" are part of what is
    // checked. The curly apostrophe has become a plain one.
    EXPECT_EQ(r.body, R"({"code":"ABCD-EFGH","name":"Ann's iPhone","os":"ios","arch":"","kind":"app","install":"install-1"})");
}

// The answer's hub is kept if it names one, else the link's id stands with no hub name. The
// device's name likewise comes from "machine" if the answer has it, else from the cleaned name
// that was sent.
TEST_F(HubJoinTest, WhatTheHubSaysAboutItselfDecidesItsIdentity) {
    struct Case {
        const char* name;
        std::optional<std::string> linkHub;
        std::string body;
        std::optional<std::string> hubID, hubName;
        std::string deviceName;
    } cases[] = {
        {"answer names the hub", "h1", goodKey, "h1", "Studio", "Phone"},
        // Kept, so the route keeper sends the key only where that hub has shown itself.
        {"answer names none", "h1", R"({"key":"vk_new"})", "h1", std::nullopt, "Ann's iPhone"},
        {"link names none", std::nullopt, R"({"key":"vk_new","hub":{"id":"h7","name":"Loft"}})", "h7", "Loft", "Ann's iPhone"},
    };
    for (const auto& c : cases) {
        script = Script{};
        // The two addresses show different hubs, so the link's id decides which one may get the
        // code.
        script.hellos = {{home, hubSaying("h7")}, {away, hubSaying("h1")}};
        script.sends = {{home, answer(200, c.body)}, {away, answer(200, c.body)}};
        auto result = claim(linkTo({home, away}, c.linkHub));
        ASSERT_TRUE(result) << c.name << ": " << result.error().errorDescription();
        EXPECT_EQ(result->hub.hubID, c.hubID) << c.name;
        EXPECT_EQ(result->hub.hubName, c.hubName) << c.name;
        EXPECT_EQ(result->hub.name, c.deviceName) << c.name;
        // A link for h1 passes over home, which says h7, and goes to away. A link that names no
        // hub takes whichever hub answers first, which is home.
        EXPECT_EQ(script.sentTo(), std::vector<std::string>{c.linkHub ? away : home}) << c.name;
    }
}

TEST_F(HubJoinTest, WithASenderAndNoHelloEveryAddressCountsAsTheLinksHub) {
    // The answer names no hub, so the id checked below can have come from the link alone.
    script.sends = {{home, answer(200, R"({"key":"vk_new"})")}};
    auto result = claim(linkTo({home}), false);
    ASSERT_TRUE(result);
    EXPECT_TRUE(script.helloed.empty());
    EXPECT_EQ(result->hub.hubID, "h1");
}

// Letters and signs outside ASCII are dropped, apart from the curly apostrophe, which turns into a
// plain one. Leading punctuation and outer spaces go, while signs within the name stay. If nothing
// is left, the fallback is used. In the case of 47 letters, a space and "b", the length limit cuts
// off the "b" and the space left at the end is trimmed.
TEST(HubJoin, DeviceNames) {
    struct Case {
        std::string text;
        std::string want;
    } cases[] = {
        {"Ann\u2019s iPhone", "Ann's iPhone"},
        {"--. Kitchen iPad", "Kitchen iPad"},
        {"\U0001F600\U0001F600", "iPhone"},
        {"***", "iPhone"},
        {"", "iPhone"},
        {std::string(47, 'a') + " b", std::string(47, 'a')},
        {"Caf\u00E9 Mac", "Caf Mac"},
        {"  a_b.c-d  ", "a_b.c-d"},
    };
    for (const auto& c : cases) EXPECT_EQ(HubJoin::deviceName(c.text, "iPhone"), c.want) << c.text;
}

TEST(HubJoin, NeverReachedTheHub) {
    // With these the request can't have arrived, so the code is unspent and the next address may
    // be tried.
    for (auto code : {TransportCode::cannotConnect, TransportCode::cannotFindHost, TransportCode::dnsFailed,
                      TransportCode::notConnected, TransportCode::secureConnectionFailed, TransportCode::badAddress})
        EXPECT_TRUE(neverReachedHub({code, ""}));
    // With these the hub may have received the code and used it, even though no answer came back.
    for (auto code : {TransportCode::timedOut, TransportCode::connectionLost, TransportCode::cancelled,
                      TransportCode::tooLarge, TransportCode::other})
        EXPECT_FALSE(neverReachedHub({code, ""}));
}

// Over real loopback connections: the fake hub, a port that never answers and one where nobody listens.
TEST(HubJoin, OverLoopback) {
    test::FakeHub fake;
    fake.reply("GET", "/api/v1/hello", 200, R"({"protocol":2,"hub":{"id":"h1","name":"Studio"}})");
    fake.reply("POST", "/api/v1/connect/claim", 200, goodKey);
    test::SilentPort silent;
    // Nobody listens on this port, so connecting is refused at once instead of timing out.
    const int closed = test::closedPort();
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1'000'000}};

    auto options = HubJoin::sessionOptions();
    // Both limits are checked as the real claim sets them, before the test changes the options.
    EXPECT_EQ(options.connectLimit, platform::Duration(8));
    EXPECT_EQ(options.quietLimit, platform::Duration(8));
    // Kept by the clock, so a slow answer is never taken for a silent one.
    options.clock = &clock;
    // Each entry sends one address of the links to a port on this computer, so the claim sees
    // ordinary local addresses and no request leaves the machine.
    options.connectTo = {fake.mapping("192.168.1.20:7480"),
                         "studio.local:7480:127.0.0.1:" + std::to_string(silent.port()),
                         "10.0.0.7:7480:127.0.0.1:" + std::to_string(closed)};
    auto session = std::make_shared<platform::HttpSession>(options);
    ProbeResult said = hubSaying("h1");
    // Every address passes as hub h1 without a connection, so the claim is the first thing the
    // session sends, and the silent port is met there and not at the hello.
    HelloProbe hello = [said](Url) -> asio::awaitable<ProbeResult> { co_return said; };

    // Only builds the claim: an asio awaitable does nothing until it is awaited, which lets the
    // silent case below run it with a moving clock.
    auto claim = [&](std::vector<std::string> addresses) {
        return HubJoin::claim(linkTo(std::move(addresses)), "Phone", "i", "ios", sendThrough(session), hello);
    };
    auto run = [&](std::vector<std::string> addresses) { return test::runOnLoop(loop, claim(std::move(addresses))); };
    // The first address refuses the connection, so the claim goes on to the fake hub with the same
    // code.
    auto joined = run({"http://10.0.0.7:7480", "http://192.168.1.20:7480"});
    ASSERT_TRUE(joined) << joined.error().errorDescription();
    EXPECT_EQ(joined->hub.key, "vk_new");
    auto seen = fake.seen("/api/v1/connect/claim");
    // The hub got the code once: the refused attempt left no trace and nothing was repeated.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer pairing");
    EXPECT_FALSE(seen[0].has("Cookie"));

    // Once the claim is under way, the quiet limit passes.
    auto silentClaim = test::runMovingClock(loop, clock, claim({"http://studio.local:7480", "http://192.168.1.20:7480"}),
                                            [&] { return clock.pendingTimers() > 0; }, platform::Duration(8));
    // The silent port takes the connection but never answers, so the code may have been used and
    // the claim must stop there.
    ASSERT_FALSE(silentClaim);
    EXPECT_EQ(silentClaim.error(), JoinProblem::mayHaveBeenUsed());
    // The single request is the one from the first claim; the fake hub, second in this link, got
    // none from this one.
    EXPECT_EQ(fake.seen("/api/v1/connect/claim").size(), 1u) << "nothing is tried after a silent address";
}

// A join link naming this computer's own addresses, where another account's program on the IPv6 wildcard
// poses as the hub: neither the hello nor the code reaches it, over the real sessions. An address this
// computer lacks is left out.
TEST(HubJoinListener, AStrangerAtTheLinksAddressesOfThisComputerNeverGetsTheCode) {
    test::ForeignListener other(test::ForeignListener::Bind::dualStack);
    if (!other.made()) GTEST_SKIP() << "only root can make another account's listener";
    // Plays the hub completely, with the right id for the hello and a good key for the claim, so
    // if the claim reached it the join would succeed and the check for failure below would catch
    // it.
    other.answer([](const std::string& head) {
        const std::string body = head.starts_with("GET ") ? R"({"hub":{"id":"h1","name":"Studio"}})" : goodKey;
        // The length is worked out from the body, as the two answers differ in size.
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    });
    std::vector<std::string> addresses;
    // Addresses that need a scope are left out of the link.
    for (const auto& own : test::ownAddresses())
        if (!own.scope) addresses.push_back(own.url(other.port()));
    platform::MainLoop loop;
    // With neither a sender nor a hello given, the claim uses its own real sessions, and those are
    // what this test is about.
    auto result = test::runOnLoop(loop, HubJoin::claim(linkTo(addresses), "Ann", "install-1", "ios", nullptr, nullptr));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), JoinProblem::unreachable());
    // Stronger than the error alone: an unreachable result could still follow a hello that was
    // sent, but the listener heard nothing.
    EXPECT_EQ(other.heard(), "");
}

}  // namespace
}  // namespace velto::kit
