/*
 * Checks how a typed address or pasted link is cut down to an origin and a code, and how claiming
 * that code ends in a key with the address to keep, or in words to show. In the fixture two
 * lambdas stand in for the network: the hello probe gets the cleaned origin first, then the claim
 * request goes to the sender, and both record what they were given. The last test puts a real HTTP
 * session in the sender's place. Messages are compared word for word, so a change of wording in
 * HubPairing has to be made here too.
 */
#include "VeltoKit/discovery/HubPairing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "tests/fakes/FakeHub.h"
#include "tests/fakes/SilentPort.h"
#include "tests/support/RunOnLoop.h"
#include "tests/VeltoKit/discovery/ClaimReplies.h"

namespace velto::kit {
namespace {

using platform::HttpRequest;
using platform::Result;
using platform::TransportCode;
using platform::TransportError;
using platform::Url;
using Failure = HubPairing::Failure;
using Paired = HubPairing::Paired;

TEST(HubPairing, Origins) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {"HTTP://192.168.1.20:7480/pair?x=1", "http://192.168.1.20:7480"},
        {"https://192.168.1.20", "https://192.168.1.20"},
        {"  http://[fe80::1]:7480/x  ", "http://[fe80::1]:7480"},
        {"http://me:pw@Studio.local:7480#top", "http://Studio.local:7480"},
        {"ftp://192.168.1.20", std::nullopt},
        {"http://", std::nullopt},
        {"192.168.1.20:7480", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HubPairing::origin(c.text), c.want) << c.text;
}

// The first `code` parameter wins and is percent-decoded: `x=1&code=AB%20CD&code=no` gives "AB
// CD". The name is case-sensitive, so `Code` doesn't count, and a code that is absent, empty or
// without "=" gives no result. A scheme other than the web ones is refused even when it carries a
// code.
TEST(HubPairing, PastedLinks) {
    struct Case {
        const char* text;
        std::optional<HubPairing::Pasted> want;
    } cases[] = {
        {"https://velto.example.com/join?code=abcd-efgh", HubPairing::Pasted{"https://velto.example.com", "abcd-efgh"}},
        {" http://192.168.1.20:7480/j?x=1&code=AB%20CD&code=no\n", HubPairing::Pasted{"http://192.168.1.20:7480", "AB CD"}},
        {"velto://join?code=ABCDEFGH&at=192.168.1.20", std::nullopt},
        {"https://velto.example.com/join", std::nullopt},
        {"https://velto.example.com/join?code=", std::nullopt},
        {"https://velto.example.com/join?code", std::nullopt},
        {"https://velto.example.com/join?Code=ABCD", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HubPairing::Pasted::read(c.text), c.want) << c.text;
}

TEST(HubPairing, Loopback) {
    for (const char* yes : {"http://127.0.0.1:7480", "http://[::1]:7480", "http://LocalHost:7480", "https://localhost"})
        EXPECT_TRUE(HubPairing::isLoopback(yes)) << yes;
    for (const char* no : {"http://127.0.0.2", "http://192.168.1.20", " http://127.0.0.1", "localhost"})
        EXPECT_FALSE(HubPairing::isLoopback(no)) << no;
}

using test_replies::answer;
using test_replies::Sent;

// `requests` and `helloed` grow with each `claim` in a test and are not cleared, so a test that
// counts them should claim once.
struct HubPairingTest : ::testing::Test {
    platform::MainLoop loop;
    std::vector<HttpRequest> requests;
    std::vector<std::string> helloed;

    // Leave `sent` empty only where the claim has to end before the request goes out, because the
    // sender dereferences it unchecked. Both lambdas are coroutines whose captures live in the
    // closure, so the closures must outlast the run. They do, since `runOnLoop` hands back a
    // finished result.
    Result<Paired, Failure> claim(std::string address, ProbeResult said, std::optional<Sent> sent) {
        ClaimSend send = [this, sent](HttpRequest r) -> asio::awaitable<Sent> {
            requests.push_back(r);
            co_return *sent;
        };
        HelloProbe hello = [this, said](Url url) -> asio::awaitable<ProbeResult> {
            helloed.push_back(url.text());
            co_return said;
        };
        return test::runOnLoop(loop, HubPairing::claim(std::move(address), "ABCD-EFGH", "phone", "Ann's phone", send, hello));
    }
};

// The rows follow the order of the claim: address, hello, request, reply. Rows with an empty
// `sent` also show that a bad address, a moved hub or no hub stops the claim before the code is
// sent.
TEST_F(HubPairingTest, WordsAndDetails) {
    const ProbeResult hub{ProbeResult::Hub{"h1", std::nullopt}};
    const std::string home = "http://192.168.1.20:7480";
    struct Case {
        const char* name;
        std::string address;
        ProbeResult said;
        std::optional<Sent> sent;
        Result<Paired, Failure> want;
    } cases[] = {
        {"not a web address", "ftp://192.168.1.20", hub, {}, Failure("That isn't a web address. It looks like https://velto.example.com.")},
        {"moved with an address", home, {ProbeResult::MovedAway{"Loft", "https://loft.example.com"}}, {},
         Failure("That Velto moved to Loft, so join that one instead.", "It says it is now at https://loft.example.com.")},
        {"moved", home, {ProbeResult::MovedAway{"Loft", {}}}, {}, Failure("That Velto moved to Loft, so join that one instead.")},
        {"no hub", home + "/pair", {ProbeResult::No{}}, {}, Failure("Couldn't reach a Velto at " + home + ". Check the address.")},
        {"never reached", home, hub, Sent(TransportError{TransportCode::cannotFindHost, "No such host."}),
         Failure("Couldn't reach " + home + ". Check the address.", "No such host.")},
        {"timed out", home, hub, Sent(TransportError{TransportCode::timedOut, "Timed out."}),
         Failure(std::string(HubPairing::mayHaveBeenUsed), "Timed out.")},
        {"refusal", home, hub, answer(403, R"({"error":"That code was used."})"),
         Failure("Velto answered with an error, so try again.", "That code was used.")},
        {"empty 502", home, hub, answer(502, ""), Failure("Velto answered with an error, so try again.", "The Velto server answered 502.")},
        {"paired", home + "/x", hub, answer(200, R"({"key":"vk_new","machine":"Ann's phone","hubUrl":"http://10.0.0.7:7480"})"),
         Paired{home, "vk_new"}},
        {"any key shape", home, hub, answer(200, R"({"key":"odd","machine":"M"})"), Paired{home, "odd"}},
        {"through loopback the hub's own address", "http://127.0.0.1:7480", hub,
         answer(200, R"({"key":"vk_new","machine":"M","hubUrl":"http://10.0.0.7:7480"})"), Paired{"http://10.0.0.7:7480", "vk_new"}},
        {"through loopback without one", "http://localhost:7480", hub, answer(200, R"({"key":"vk_new","machine":"M"})"),
         Paired{"http://localhost:7480", "vk_new"}},
    };
    for (const auto& c : cases) {
        auto got = claim(c.address, c.said, c.sent);
        // Stops here on a mismatch, so that below `value()` or `error()` is read from both sides
        // only where both have one.
        ASSERT_EQ(got.ok(), c.want.ok()) << c.name;
        if (got)
            EXPECT_EQ(got.value(), c.want.value()) << c.name;
        else
            EXPECT_EQ(got.error(), c.want.error()) << c.name << ": " << got.error().detail.value_or("");
    }
}

TEST_F(HubPairingTest, TheRequest) {
    // The address has an uppercase scheme and a path, so the checks below show that both the probe
    // and the claim URL are built from the cleaned origin: "/pair" is gone and not put before
    // "/api/v1".
    ASSERT_TRUE(claim("HTTP://192.168.1.20:7480/pair", {ProbeResult::Hub{}}, answer(200, R"({"key":"k","machine":"m"})")));
    EXPECT_EQ(helloed, std::vector<std::string>{"http://192.168.1.20:7480"});
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url.text(), "http://192.168.1.20:7480/api/v1/connect/claim");
    EXPECT_EQ(r.timeout.count(), 20);
    EXPECT_EQ(r.header("Authorization"), "Bearer pairing");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // Compares parsed JSON, so the order of members doesn't matter. The fixture passes just the
    // code, kind and name; `os` and `arch` are filled in by the claim itself.
    EXPECT_EQ(nlohmann::json::parse(*r.body),
              nlohmann::json({{"code", "ABCD-EFGH"}, {"name", "Ann's phone"}, {"os", "darwin"}, {"arch", ""}, {"kind", "phone"}}));
}

TEST_F(HubPairingTest, AnUnreadableReplyShowsItsStartWithoutTheKey) {
    const std::string key = "vk_" + std::string(40, 'Q');
    // This is valid JSON with status 200, but it has no `machine`, which makes it unreadable. The
    // key ends at byte 51 and the filler starts at byte 61, so a 300-byte start holds fewer than
    // 300 of the 400 filler letters, whether the key is replaced before the cut or after.
    auto got = claim("http://192.168.1.20:7480", {ProbeResult::Hub{}},
                     answer(200, R"({"key":")" + key + R"(","note":")" + std::string(400, 'n') + "\"}"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().words, "Velto sent an unreadable reply, so try again.");
    const std::string detail = got.error().detail.value_or("");
    EXPECT_NE(detail.find('\n'), std::string::npos);
    EXPECT_EQ(detail.find(key), std::string::npos) << detail;
    // Finds a key that was hidden in part, which the search for the whole key would miss.
    EXPECT_EQ(detail.find("QQQQQQQQ"), std::string::npos) << detail;
    EXPECT_NE(detail.find("[hidden]"), std::string::npos) << detail;
    EXPECT_EQ(detail.find(std::string(300, 'n')), std::string::npos) << "only the first 300 bytes";
    EXPECT_NE(detail.find("nnnn"), std::string::npos);
}

// A short key that the 300-byte cut falls inside is still hidden: the redaction sees it whole.
TEST_F(HubPairingTest, AKeyTheCutFallsInsideIsStillHidden) {
    // The key starts 18 bytes after the filler's length. With 270 it fills bytes 288 to 299, so
    // the cut takes away its closing quote; with 280 just two of its bytes come before the cut.
    // The larger values push it past the cut.
    for (std::size_t before : {270u, 280u, 288u, 292u}) {
        const std::string key = "vk_short1234";
        // The stray "[}" means the body doesn't parse at all, so the key has to be found in the
        // raw text and not through a parsed member.
        const std::string body = R"({"note":")" + std::string(before, 'n') + R"(","key":")" + key + R"(","x":[})";
        auto got = claim("http://192.168.1.20:7480", {ProbeResult::Hub{}}, answer(200, body));
        ASSERT_FALSE(got);
        const std::string detail = got.error().detail.value_or("");
        EXPECT_EQ(detail.find("vk_s"), std::string::npos) << before << ": " << detail;
        EXPECT_EQ(detail.find("short"), std::string::npos) << before << ": " << detail;
    }
}

// Over real loopback connections: the fake hub, a port that never answers and one where nobody listens.
TEST(HubPairing, OverLoopback) {
    test::FakeHub fake;
    fake.reply("POST", "/api/v1/connect/claim", 200, R"({"key":"vk_new","machine":"M","hubUrl":"http://10.0.0.7:7480"})");
    test::SilentPort silent;
    const int closed = test::closedPort();
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1'000'000}};
    platform::HttpSession::Options options;
    // Kept by the clock, so a slow answer is never taken for a silent one.
    options.quietLimit = platform::Duration(0.3);
    options.clock = &clock;
    // Sends connections for this home address to the fake hub, so a claim that doesn't go through
    // loopback can run over a real socket.
    options.connectTo = {fake.mapping("192.168.1.20:7480")};
    auto session = std::make_shared<platform::HttpSession>(options);
    // The probe finds a hub at every address, so the failures below come from the claim request.
    HelloProbe hello = [](Url) -> asio::awaitable<ProbeResult> { co_return ProbeResult{ProbeResult::Hub{}}; };
    auto claim = [&](std::string address) {
        return HubPairing::claim(address, "ABCD-EFGH", "phone", "P", sendThrough(session), hello);
    };
    auto run = [&](std::string address) { return test::runOnLoop(loop, claim(address)); };

    auto local = run(fake.address());
    ASSERT_TRUE(local) << local.error().words;
    // The same reply gives two addresses: claimed through loopback, the hub's own `hubUrl` is
    // kept; claimed through the mapped home address, the typed one is.
    EXPECT_EQ(local.value(), (Paired{"http://10.0.0.7:7480", "vk_new"}));
    auto home = run("http://192.168.1.20:7480");
    ASSERT_TRUE(home) << home.error().words;
    EXPECT_EQ(home.value(), (Paired{"http://192.168.1.20:7480", "vk_new"}));

    const std::string nobody = "http://127.0.0.1:" + std::to_string(closed);
    auto refused = run(nobody);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().words, "Couldn't reach " + nobody + ". Check the address.");
    EXPECT_TRUE(refused.error().detail);

    // Once the claim is under way, the quiet limit passes.
    auto quiet = test::runMovingClock(loop, clock, claim("http://127.0.0.1:" + std::to_string(silent.port())),
                                      [&] { return clock.pendingTimers() > 0; }, platform::Duration(0.3));
    // The clock moves once a timer is pending, since moving it earlier would leave the quiet limit
    // still to run. A silent port may have received the code, so the words are those of a timeout
    // and not those of the refused connection above.
    ASSERT_FALSE(quiet);
    EXPECT_EQ(quiet.error().words, HubPairing::mayHaveBeenUsed);
}

}  // namespace
}  // namespace velto::kit
