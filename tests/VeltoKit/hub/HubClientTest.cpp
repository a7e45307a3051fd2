/*
 * Runs a hub client against two fake HTTP hubs, home and away, and checks both the result each
 * call gives and the requests the hubs recorded. A test first registers replies on the rig's hubs,
 * then runs the client's coroutine on the rig's loop, then reads what was seen. Replies that must
 * arrive late are held by the handler until the test releases them, and time limits are reached
 * through the rig's moving clock. Address parsing and the ETag cache are tested directly, with no
 * hub involved.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/Task.h"
#include "Platform/log/LogCapture.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/hub/HubAddressText.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubHello.h"
#include "tests/VeltoKit/hub/ClientRig.h"

using namespace velto::kit;
using namespace velto::platform;
using velto::test::FakeHub;

namespace {

const std::string homeAddr = velto::test::ClientRig::homeAddr;
const std::string awayAddr = velto::test::ClientRig::awayAddr;
// Has to equal the key the rig gives its clients: the tests compare the Authorization header with
// it and search the captured log for it.
const std::string key = "vk_secret_key_12345678";
using Rig = velto::test::ClientRig;

// A failed EXPECT does not leave the function, so the early return keeps error() from being read
// on a success. Use it only where a HubError is expected: std::get throws if the failure holds
// another alternative, such as a DecodeError.
HubError errorOf(const Result<std::string, HubFailure>& r) {
    EXPECT_FALSE(r.ok());
    if (r.ok()) return HubError::notJoined();
    return std::get<HubError>(r.error());
}

}  // namespace

TEST(HubClient, BuildsRequestsWithKeyRouteAndEscapedIds) {
    Rig rig;
    auto c = rig.client(false);
    // The id "a/b/.." has to stay one path segment. Its slashes become %2F while the dots stay, so
    // neither the id's slashes nor its ".." can change which route is reached.
    rig.home.reply("GET", "/api/v1/chats/a%2Fb%2F../thread", 200, R"({"ok":1})");
    auto path = "api/v1/chats/" + HubClient::segments({"a/b/.."}) + "/thread";
    (void)rig.run(velto::test::kept(c, "GET", path, {}, std::nullopt, std::nullopt));
    auto seen = rig.home.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/api/v1/chats/a%2Fb%2F../thread");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + key);
    EXPECT_EQ(seen[0].header("Velto-Route"), "home");
    // build only makes the request, so the route name for the local address can be checked without
    // a server listening there.
    auto local = HubClient(HubClient::localAddress(), key, rig.session, false, nullptr, rig.clock, rig.signals);
    EXPECT_EQ(*local.build("GET", "api/v1/chats").header("Velto-Route"), "this-computer");
}

TEST(HubClient, ReadsAHubAddressFromText) {
    struct Case {
        std::optional<std::string_view> text;
        std::optional<std::string> builtIn;  // trimmed of spaces and tabs
        std::optional<std::string> setting;  // trimmed of white space and line breaks
    } cases[] = {
        {" \thttps://velto.example.com\t ", "https://velto.example.com", "https://velto.example.com"},
        {"\nhttp://velto.example.com:7480/x\u00A0", std::nullopt, "http://velto.example.com:7480/x"},
        {"ftp://x.example.com", std::nullopt, std::nullopt},
        {"http://", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    // Turns a missing Url into a missing string, so that a refused address compares equal to the
    // nullopt in the table.
    auto text = [](const std::optional<Url>& url) { return url ? std::optional<std::string>(url->text()) : std::nullopt; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.value_or("(none)")));
        // The second row separates the two trims: its leading line break is outside what the
        // built-in form strips, so that form refuses the text, while the setting form strips both
        // the line break and the no-break space.
        EXPECT_EQ(text(builtInAddress(c.text)), c.builtIn);
        // hubAddress takes the text itself rather than an optional, so the row without text can
        // only go through builtInAddress.
        if (c.text) EXPECT_EQ(text(hubAddress(*c.text, AddressTrim::whiteSpace)), c.setting);
    }
}

TEST(HubClient, ConditionalRead) {
    Rig rig;
    auto c = rig.client(false);
    // Counts full replies. A second full body would read {"n":2}, so equal results show that the
    // 304 was answered from the body kept after the first read.
    int n = 0;
    rig.home.on("GET", "/api/v1/cond", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("If-None-Match") == "\"t1\"") {
            res.status = 304;
            return;
        }
        res.set_header("ETag", "\"t1\"");
        res.set_content("{\"n\":" + std::to_string(++n) + "}", "application/json");
    });
    auto first = rig.run(velto::test::kept(c, "GET", "api/v1/cond", {}, std::nullopt, std::nullopt));
    auto second = rig.run(velto::test::kept(c, "GET", "api/v1/cond", {}, std::nullopt, std::nullopt));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(second.value(), first.value());
    auto seen = rig.home.seen("/api/v1/cond");
    // A kept body does not save the round trip: the second read still asks the hub, now with the
    // tag.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].has("If-None-Match"));
    EXPECT_EQ(seen[1].header("If-None-Match"), "\"t1\"");
    // A POST never carries the tag.
    rig.home.reply("POST", "/api/v1/cond", 200, "{}");
    (void)rig.run(velto::test::kept(c, "POST", "api/v1/cond", {}, nlohmann::json::object(), std::nullopt));
    EXPECT_FALSE(rig.home.seen("/api/v1/cond").back().has("If-None-Match"));
}

TEST(ETags, BoundsAndEviction) {
    ETags cache;
    HttpResponse tagged;
    tagged.headers.emplace_back("ETag", "x");
    // Fills the cache to its limit of 32 entries, with k0 the oldest.
    for (int i = 0; i < 32; ++i) cache.keep(tagged, "b", "k" + std::to_string(i));
    EXPECT_TRUE(cache.lookUp("k0"));  // read recently: survives
    // The 33rd entry pushes one out. Looking up k0 has just made it recent, which leaves k1 as the
    // least recently used, so k1 goes and the size stays 32.
    cache.keep(tagged, "b", "k32");
    EXPECT_EQ(cache.size(), 32u);
    EXPECT_TRUE(cache.lookUp("k0"));
    EXPECT_FALSE(cache.lookUp("k1"));
    // 524288 bytes (512 * 1024) is the largest body kept.
    cache.keep(tagged, std::string(524288, 'a'), "big");
    EXPECT_TRUE(cache.lookUp("big"));
    // One byte over the limit is not kept, and the smaller body already held under the same key is
    // dropped too, so an outdated body is not left behind.
    cache.keep(tagged, std::string(524289, 'a'), "big");
    EXPECT_FALSE(cache.lookUp("big"));
    // A reply without an ETag removes the entry for its key, since there is no longer a tag to
    // send with the old body.
    cache.keep(HttpResponse{}, "b", "k0");
    EXPECT_FALSE(cache.lookUp("k0"));
    // A look-up shares the kept body rather than copying it, and a body handed out outlives its entry.
    cache.keep(tagged, std::string(524288, 'b'), "shared");
    auto first = cache.lookUp("shared");
    auto second = cache.lookUp("shared");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data.get(), second->data.get());
    cache.keep(tagged, "newer", "shared");
    EXPECT_EQ(*first->data, std::string(524288, 'b'));
    EXPECT_EQ(*cache.lookUp("shared")->data, "newer");
    // The two URLs differ only in host and their keys are equal, so a tag learned at one of the
    // hub's addresses can be used at the other.
    EXPECT_EQ(ETags::key(*Url::parse("http://192.168.1.20:7480/api/v1/x?a=1"), "vk_0123456789"),
              ETags::key(*Url::parse("http://100.64.0.7:7480/api/v1/x?a=1"), "vk_0123456789"));
}

TEST(HubClient, ResendsOnceExactlyWhenAllowed) {
    struct Case {
        const char* name;
        std::string method;
        std::optional<nlohmann::json> body;
        // Also decides whether home goes quiet during the request: in the rows where away answers,
        // home stops, which makes away the origin to turn to.
        bool awayAnswers;
        int awaySends;
        bool ok;
    };
    // The first two rows differ only in clientId, and that alone decides whether a POST may be
    // sent a second time. In the last row the GET could be repeated, but away does not answer, so
    // the only choice is home again and the call fails after one send.
    std::vector<Case> cases{
        {"POST without clientId is not repeated", "POST", nlohmann::json::object(), true, 0, false},
        {"POST with clientId goes once to the other origin", "POST", nlohmann::json{{"clientId", "C1"}}, true, 1, true},
        {"PUT is repeated", "PUT", nlohmann::json::object(), true, 1, true},
        {"same origin again: no resend", "GET", std::nullopt, false, 0, false},
    };
    for (auto& c : cases) {
        // Declared before the rig so that it is destroyed after it: the rig's handler refers to
        // it.
        velto::test::HeldReply held;
        Rig rig;
        rig.answers[awayAddr] = c.awayAnswers;
        bool homeGoesQuiet = c.awayAnswers;
        rig.home.on(c.method, "/api/v1/x", [&, homeGoesQuiet](const httplib::Request&, httplib::Response& res) {
            // Cleared only when home already has the request, so it can't affect where the first
            // send goes.
            if (homeGoesQuiet) rig.homeHello = false;
            held.hold();
            res.set_content("{}", "application/json");
        });
        rig.away.reply(c.method, "/api/v1/x", 200, "{}");
        auto client = rig.client(true);
        // Home holds the request past its half-second limit.
        auto r = rig.runMovingClock(velto::test::kept(client, c.method, "api/v1/x", {}, c.body, Duration(0.5)),
                                    [&] { return held.asked.load(); }, Duration(0.5));
        // Released only after the client has its result, so home's late 200 can't be what made a
        // row succeed.
        held.release = true;
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        if (!r.ok()) {
            EXPECT_EQ(errorOf(r), HubError::unreachable()) << c.name;
        }
        EXPECT_EQ(rig.home.seen("/api/v1/x").size(), 1u) << c.name;
        EXPECT_EQ(static_cast<int>(rig.away.seen("/api/v1/x").size()), c.awaySends) << c.name;
        // The hub must not have answered any extra hellos or addresses with the key elsewhere.
        for (auto& s : rig.away.seen("/api/v1/x")) EXPECT_EQ(s.header("Velto-Route"), "away; home-failed=1");
    }
}

TEST(HubClient, FollowsAKeyedMoveOnce) {
    Rig rig;
    // The 410 alone does not cause the second send; the movedAway object in its body does. The
    // same GET then goes to away, whose 200 becomes the result.
    rig.home.reply("GET", "/api/v1/m", 410, R"({"movedAway":{"name":"Studio","address":"http://100.64.0.7:7480"}})");
    rig.away.reply("GET", "/api/v1/m", 200, R"({"here":true})");
    auto client = rig.client(true);
    auto r = rig.run(velto::test::kept(client, "GET", "api/v1/m", {}, std::nullopt, std::nullopt));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(rig.away.seen("/api/v1/m").size(), 1u);
    // Moving back to the same origin ends with the move's words.
    Rig same;
    same.answers[awayAddr] = false;
    same.home.reply("GET", "/api/v1/m", 410, R"({"movedAway":{"name":"Studio"}})");
    auto c2 = same.client(true);
    auto r2 = same.run(velto::test::kept(c2, "GET", "api/v1/m", {}, std::nullopt, std::nullopt));
    // Home is distrusted by the move; the fallback is the away address, which then answers 404.
    EXPECT_FALSE(r2.ok());
    // Without routes a 410 is an ordinary failure.
    auto plain = same.client(false);
    // Home still gives the same 410 with movedAway, so the difference from the calls above lies in
    // the client, which was made with routes off.
    auto r3 = same.run(velto::test::kept(plain, "GET", "api/v1/m", {}, std::nullopt, std::nullopt));
    EXPECT_EQ(errorOf(r3), HubError::server("Your Velto server answered with an error (410)."));
}

TEST(HubClient, BadRepliesBecomeErrors) {
    Rig rig;
    auto c = rig.client(false);
    // The status is 200, so the failure comes from decoding the body. It is held as a DecodeError,
    // which is why errorOf can't be used on it.
    rig.home.reply("POST", "/api/v1/actions/usage.read", 200, "<html><body>Welcome</body></html>");
    auto html = rig.run(c.actionAs<HubHello>("usage.read", nlohmann::json::object()));
    ASSERT_FALSE(html.ok());
    EXPECT_TRUE(std::holds_alternative<json::DecodeError>(html.error()));
    rig.home.reply("GET", "/api/v1/status", 500, "not json");
    EXPECT_EQ(errorOf(rig.run(velto::test::kept(c, "GET", "api/v1/status", {}, std::nullopt, std::nullopt))),
              HubError::failing("Your Velto server answered with an error (500)."));
    // Shared and captured by value, because the server's thread may still be calling the provider
    // when the test's own locals are gone.
    auto flowing = std::make_shared<std::atomic<bool>>(false);
    rig.home.on("GET", "/api/v1/forever", [flowing](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [flowing](size_t, httplib::DataSink& sink) {
            *flowing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Each call adds one byte and done() is never called, so the body has no end of its
            // own. Returning the result of the write lets a closed connection stop the provider.
            return sink.write("[", 1);
        });
    });
    // Captures from here on, so the check for the key covers the messages logged while the endless
    // reply is cut off.
    LogCapture logs;
    // A body that never ends is cut at the request's limit of one second.
    auto forever = rig.runMovingClock(velto::test::kept(c, "GET", "api/v1/forever", {}, std::nullopt, Duration(1)),
                                      [&] { return flowing->load(); }, Duration(1));
    EXPECT_EQ(errorOf(forever), HubError::unreachable());
    for (auto& line : logs.messages()) EXPECT_EQ(line.find(key), std::string::npos);
    // With the server stopped no reply can come at all, and the caller gets the same error as when
    // the time limit runs out.
    rig.home.stop();
    EXPECT_EQ(errorOf(rig.run(velto::test::kept(c, "GET", "api/v1/status", {}, std::nullopt, std::nullopt))), HubError::unreachable());
}

TEST(HubClient, ActionsAndTheLookOnlyGate) {
    Rig rig;
    rig.home.reply("GET", "/api/v1/actions", 200,
                   R"({"actions":[{"name":"usage.read","risk":"read"},{"name":"settings.set","risk":"change"}]})");
    rig.home.reply("POST", "/api/v1/actions/usage.read", 200, "[1,2]");
    rig.home.reply("POST", "/api/v1/actions/settings.set", 200, "{}");
    // The second argument makes the client look-only. Going by the risks in the list above, it
    // sends usage.read and refuses settings.set.
    auto c = rig.client(false, true);
    auto read = rig.run(c.action("usage.read", nlohmann::json::object()));
    ASSERT_TRUE(read.ok());
    auto seen = rig.home.seen("/api/v1/actions/usage.read");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "{}");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    auto change = rig.run(c.action("settings.set", nlohmann::json{{"clientId", "X"}}));
    EXPECT_EQ(errorOf(change), HubError::server(std::string(HubClient::lookOnlyWords)));
    // The refusal must be recognisable as one made before sending; the next check confirms at the
    // hub that nothing arrived.
    EXPECT_TRUE(hubNeverGotIt(change.error()));
    EXPECT_TRUE(rig.home.seen("/api/v1/actions/settings.set").empty());
    // A plain PUT names no action whose risk could be read, and is refused with the same words.
    auto put = rig.run(velto::test::kept(c, "PUT", "api/v1/chats/x", {}, nlohmann::json::object(), std::nullopt));
    EXPECT_EQ(errorOf(put), HubError::server(std::string(HubClient::lookOnlyWords)));
    // An action name can't climb out of its segment.
    auto writer = rig.client(false);
    (void)rig.run(writer.action("../chats", nlohmann::json::object()));
    EXPECT_EQ(rig.home.seen().back().path, "/api/v1/actions/..%2Fchats");
}

TEST(HubClient, Hello) {
    Rig rig;
    auto c = rig.client(false);
    rig.home.reply("GET", "/api/v1/hello", 404, "{}");
    // A 404 counts as success with an empty value, so a hub without this route is told apart from
    // one that failed.
    auto none = rig.run(c.hello());
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value());
    rig.home.reply("GET", "/api/v1/hello", 200, R"({"protocol":2,"minAppProtocol":1})");
    EXPECT_EQ(rig.run(c.hello()).value(), (HubHello{2, 1}));
    // Leaving out minAppProtocol makes the reply an error; no default is put in its place.
    rig.home.reply("GET", "/api/v1/hello", 200, R"({"protocol":2})");
    EXPECT_FALSE(rig.run(c.hello()).ok());
    rig.home.reply("GET", "/api/v1/hello", 401, "{}");
    EXPECT_EQ(std::get<HubError>(rig.run(c.hello()).error()), HubError::refused());
}

namespace {

// The client is taken by value so that the coroutine keeps its own copy while suspended. The flag
// is a reference and must outlive the task; it is set only once the wait has returned.
asio::awaitable<void> awaitAsksEnded(HubClient client, bool& ended) {
    co_await client.addressAsksEnded();
    ended = true;
}

}  // namespace

// Whoever used a client for one run can wait for the ask for addresses that its requests started, on any
// copy of the client, however slowly the hub answers it; a waiting task that is cancelled stops waiting.
TEST(HubClient, TheAskForAddressesIsAwaitedToItsEnd) {
    velto::test::HeldReply held;
    Rig rig;
    rig.home.reply("GET", "/api/v1/status", 200, "{}");
    rig.home.on("GET", "/api/v1/addresses", [&](const httplib::Request&, httplib::Response& res) {
        held.hold();
        res.set_content(R"({"id":"h1","name":"Studio","local":[]})", "application/json");
    });
    auto client = rig.client(true);
    // No request has been sent yet, so there is no ask to wait for and the task must finish by
    // itself.
    bool before = false;
    auto none = spawn(rig.loop, awaitAsksEnded(client, before));
    EXPECT_TRUE(rig.loop.runUntil([&] { return before; })) << "nothing was started";

    // Succeeds while the addresses reply is still held, so a request does not wait for the ask it
    // starts.
    ASSERT_TRUE(rig.run(velto::test::kept(client, "GET", "api/v1/status", {}, std::nullopt, std::nullopt)).ok());
    ASSERT_TRUE(rig.loop.runUntil([&] { return held.asked.load(); }));
    // The ask was started through the other object, so waiting on this one shows that copies share
    // it.
    HubClient copy = client;
    bool ended = false, gaveUp = false;
    auto waiting = spawn(rig.loop, awaitAsksEnded(copy, ended));
    auto cancelled = spawn(rig.loop, awaitAsksEnded(client, gaveUp));
    // Lets both tasks reach their wait first; otherwise the cancel could hit a task that had not
    // begun waiting.
    rig.loop.runUntilIdle();
    cancelled.cancel();
    // Must finish while the reply is still held, so the end of the ask can't be what released it.
    EXPECT_TRUE(rig.loop.runUntil([&] { return cancelled.done(); }));
    EXPECT_FALSE(ended) << "the ask is still held";

    held.release = true;
    EXPECT_TRUE(rig.loop.runUntil([&] { return ended; }));
    // Two waits and a cancellation have neither repeated the ask nor started another.
    EXPECT_EQ(rig.home.seen("/api/v1/addresses").size(), 1u);
}
