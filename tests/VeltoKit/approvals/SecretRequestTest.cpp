/*
 * Runs the secret cards and the SavedSecrets model against a recording hub whose replies are
 * scripted by call name. Coroutines run on a main loop that the tests pump themselves, so a held
 * reply stops work at a known point until it is released. Saving asks for a key with secret.seal,
 * sends the sealed value with secret.fill, and the test opens that value again with the matching
 * private key. The model tests follow its list, problem and running forget through failures,
 * overlapping loads and reads from another thread.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/log/LogCapture.h"
#include "VeltoKit/approvals/SavedSecrets.h"
#include "VeltoKit/approvals/SecretRequest.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/SequenceFaults.h"

namespace velto::kit {
namespace {

using platform::Task;

// The extra text goes in just before the closing brace, so it must be empty or start with its own
// comma.
std::string requestJson(const std::string& id, const std::string& state = "asking", const char* extra = "") {
    return R"({"id":")" + id + R"(","handle":"h","name":"GitHub token","purpose":"push","bot":"b1","botName":"Scout",)"
           R"("computer":"studio","state":")" + state + R"(","askedAt":"t1","updatedAt":"t2","words":"w")" + extra + "}";
}

// value() throws if the JSON doesn't decode, so a broken template can't pass as an empty request.
SecretRequest request(const std::string& id = "r1") { return platform::json::decode<SecretRequest>(requestJson(id)).value(); }

// Gives the public key of the private number 9, which the save test builds again to open what was
// sealed. With nullopt the reply has no computer field at all.
std::string keyReply(std::optional<std::string> computer = "studio") {
    std::string scalar(31, '\0');
    scalar += '\x09';
    auto pub = *sealcrypto::P256Key::fromPrivate(scalar)->publicBytes();
    std::string out = R"({"keyId":"k-1","publicKey":")" + platform::base64Encode(pub) + "\"";
    if (computer) out += R"(,"computer":")" + *computer + "\"";
    return out + "}";
}

struct SecretRequestTest : ::testing::Test {
    platform::MainLoop loop;
    std::shared_ptr<velto::test::RecordingHub> hub = std::make_shared<velto::test::RecordingHub>();

    // Pumps the loop until nothing is ready, so work that isn't waiting on a held reply has ended
    // on return. Held work stays suspended until a test releases the reply and pumps the loop
    // again.
    Task start(asio::awaitable<void> work) {
        auto task = platform::spawn(loop, std::move(work));
        loop.runUntilIdle();
        return task;
    }
    // Gives back the result of work that can finish inside start(). The wrapper writes into a
    // local of this method, so the work must not still be waiting on a held reply when it returns.
    template <class T>
    T run(asio::awaitable<T> work) {
        std::optional<T> out;
        // The work and the target are passed as parameters rather than captured: parameters live
        // in the coroutine's own frame, while captures would be gone with the temporary lambda
        // once the coroutine is suspended.
        auto task = start([](asio::awaitable<T> w, std::optional<T>& o) -> asio::awaitable<void> {
            o.emplace(co_await std::move(w));
        }(std::move(work), out));
        EXPECT_TRUE(out);
        return std::move(*out);
    }
    std::string list(std::initializer_list<std::string> ids) {
        std::string out = R"({"secrets":[)";
        // A last character of "[" marks the first item, which gets no comma before it.
        for (const auto& id : ids) out += (out.back() == '[' ? "" : ",") + requestJson(id, "saved");
        return out + "]}";
    }
};

TEST_F(SecretRequestTest, RequestsReadTheirStateAndWords) {
    struct Case {
        const char* state;
        const char* extra;
        SecretState read;
        const char* word;
        StatusWord status;
        bool ranOut;
    };
    // An unknown state such as "paused" reads as asking, so the card still calls for the user. A
    // declined request with an expiredAt counts as run out and says "Ended" instead of "Declined".
    const Case cases[] = {
        {"asking", "", SecretState::asking, "Asking", StatusWord::needsYou, false},
        {"paused", "", SecretState::asking, "Asking", StatusWord::needsYou, false},
        {"saved", "", SecretState::saved, "Saved", StatusWord::online, false},
        {"declined", "", SecretState::declined, "Declined", StatusWord::off, false},
        {"declined", R"(,"expiredAt":"t3")", SecretState::declined, "Ended", StatusWord::off, true},
        {"forgotten", "", SecretState::forgotten, "Deleted", StatusWord::off, false},
    };
    for (const auto& c : cases) {
        auto r = platform::json::decode<SecretRequest>(requestJson("r1", c.state, c.extra));
        ASSERT_TRUE(r) << c.state;
        EXPECT_EQ(r->state, c.read);
        EXPECT_EQ(r->word(), c.word);
        EXPECT_EQ(r->status(), c.status);
        EXPECT_EQ(r->ranOut(), c.ranOut);
    }
    auto noState = nlohmann::json::parse(requestJson("r1"));
    // A missing state is refused, unlike an unknown one.
    noState.erase("state");
    EXPECT_FALSE(platform::json::decode<SecretRequest>(noState.dump()));
    // The raw lookup itself reports an unknown state as nullopt; falling back to asking happens
    // when a request is decoded.
    EXPECT_EQ(secretStateFromRaw("paused"), std::nullopt);
    auto r = request();
    // Writing a request out and reading it back must lose nothing that equality compares.
    EXPECT_EQ(platform::json::decode<SecretRequest>(platform::json::text(r.toJson())).value(), r);
}

// Follows a typed value to the hub and checks that it leaves only in sealed form, under a key that
// may be used for the asking computer.
TEST_F(SecretRequestTest, SaveSealsToTheAskingComputerOnly) {
    const std::string value = "s3cret-Value!";
    struct Case {
        const char* name;
        std::string typed;
        // With no key reply, no secret.seal call is expected: the value is turned down before the
        // hub is asked.
        std::optional<std::string> keyReply;
        bool fills;
        std::optional<SecretSealError::Kind> error;
    };
    // The request comes from "studio", so a key naming "laptop" is refused, while a key naming no
    // computer is accepted. Text that isn't Base64 and a megabyte of "A" both end as badKey, after
    // the seal call but before the fill.
    const Case cases[] = {
        {"good", value, keyReply(), true, std::nullopt},
        {"key naming no computer", value, keyReply(std::nullopt), true, std::nullopt},
        {"too short", "abc", std::nullopt, false, SecretSealError::Kind::badValue},
        {"bad key", value, R"({"keyId":"k","publicKey":"not base64!"})", false, SecretSealError::Kind::badKey},
        {"another computer's key", value, keyReply("laptop"), false, SecretSealError::Kind::badKey},
        {"a 1 MB key", value, R"({"keyId":"k","publicKey":")" + std::string(1 << 20, 'A') + "\"}", false,
         SecretSealError::Kind::badKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hub for each row keeps recorded calls and scripted replies from carrying over, as
        // the counts below need.
        hub = std::make_shared<velto::test::RecordingHub>();
        if (c.keyReply) hub->reply("secret.seal", *c.keyReply);
        // Scripted for the failing rows too, so a missing fill call there is the card's own
        // decision and not the lack of a reply.
        hub->reply("secret.fill", requestJson("r1", "saved"));
        platform::LogCapture logs;
        auto result = run(SecretCards::save(c.typed, request(), *hub));
        EXPECT_EQ(hub->callsOf("secret.seal").size(), c.keyReply ? 1u : 0u);
        ASSERT_EQ(hub->callsOf("secret.fill").size(), c.fills ? 1u : 0u);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(std::get<SecretSealError>(result.error()).kind, *c.error);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->state, SecretState::saved);
        }
        // Runs for the failing rows as well: neither an input sent to the hub nor a log message
        // may contain what was typed.
        for (const auto& call : hub->calls) EXPECT_EQ(call.input.dump().find(c.typed), std::string::npos) << call.name;
        for (const auto& line : logs.messages()) EXPECT_EQ(line.find(c.typed), std::string::npos);
        if (!c.fills) continue;
        auto seal = hub->callsOf("secret.seal").front();
        // Only the request's id is sent when asking for the key.
        EXPECT_EQ(seal.input.dump(), R"({"id":"r1"})");
        EXPECT_EQ(seal.timeout, platform::Duration(30));
        auto fill = hub->callsOf("secret.fill").front();
        EXPECT_EQ(fill.timeout, platform::Duration(45));
        // Collected in the order sent, which isn't alphabetical, so the comparison pins the order
        // as well as the names and catches an added field.
        std::vector<std::string> keys;
        for (auto it = fill.input.begin(); it != fill.input.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "sealed", "clientId"}));
        EXPECT_EQ(fill.input["clientId"].get<std::string>().size(), 36u);
        std::vector<std::string> sealedKeys;
        for (auto it = fill.input["sealed"].begin(); it != fill.input["sealed"].end(); ++it) sealedKeys.push_back(it.key());
        EXPECT_EQ(sealedKeys, (std::vector<std::string>{"v", "keyId", "epk", "iv", "ct"}));
        auto sealed = platform::json::decode<SealedSecret>(fill.input["sealed"].dump());
        ASSERT_TRUE(sealed);
        // The same private number as in keyReply(), so this is the other half of the key the card
        // sealed to.
        std::string scalar(31, '\0');
        scalar += '\x09';
        auto pub = *sealcrypto::P256Key::fromPrivate(scalar)->publicBytes();
        auto opened = openSealed(*sealed, "r1", scalar, pub);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->view(), c.typed);
    }
}

// Checks the inputs and timeouts of the short calls and how the list call treats filters and
// malformed replies.
TEST_F(SecretRequestTest, DeclineForgetAndListSendWhatTheHubReads) {
    hub->reply("secret.decline", requestJson("r1", "declined"));
    hub->reply("secret.forget", requestJson("r1", "forgotten"));
    EXPECT_EQ(run(SecretCards::decline(request(), *hub))->state, SecretState::declined);
    // Declines the same request again to compare the two client ids below.
    EXPECT_TRUE(run(SecretCards::decline(request(), *hub)));
    EXPECT_EQ(run(SecretCards::forget(request(), *hub))->state, SecretState::forgotten);
    auto declines = hub->callsOf("secret.decline");
    ASSERT_EQ(declines.size(), 2u);
    EXPECT_EQ(declines[0].input["id"], "r1");
    // Each decline gets a client id of its own, even for the same request.
    EXPECT_NE(declines[0].input["clientId"], declines[1].input["clientId"]);
    // No timeout is passed for a decline, whereas a forget sets one.
    EXPECT_EQ(declines[0].timeout, std::nullopt);
    EXPECT_EQ(hub->callsOf("secret.forget").front().timeout, platform::Duration(45));

    hub->reply("secret.list", list({"a", "b"}));
    auto listed = run(SecretCards::list(*hub, std::nullopt, std::nullopt));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 2u);
    // A filter that isn't given is left out of the input instead of being sent as null.
    EXPECT_EQ(hub->callsOf("secret.list").back().input.dump(), "{}");
    (void)run(SecretCards::list(*hub, std::string("c1"), std::string("kept")));
    EXPECT_EQ(hub->callsOf("secret.list").back().input.dump(), R"({"chatId":"c1","show":"kept"})");

    // An incomplete item, text that isn't JSON and a list of the wrong type each fail the whole
    // call, so no shortened or empty list comes back as if it were good.
    for (const char* bad : {R"({"secrets":[{"id":"x"}]})", "<html>ok</html>", R"({"secrets":5})"}) {
        hub->reply("secret.list", bad);
        EXPECT_FALSE(run(SecretCards::list(*hub, std::nullopt, std::nullopt))) << bad;
    }
}

// With a null hub a load still ends as loaded, with an empty list and a problem to show, and a
// forget leaves no card marked as being forgotten.
TEST_F(SecretRequestTest, SavedSecretsWithoutAHubSaysSo) {
    SavedSecrets saved(nullptr);
    auto t = start(saved.load());
    EXPECT_EQ(saved.problem(), "No Velto");
    EXPECT_TRUE(saved.loaded());
    EXPECT_TRUE(saved.cards().empty());
    auto f = start(saved.forget(request()));
    EXPECT_EQ(saved.forgetting(), std::nullopt);
}

TEST_F(SecretRequestTest, SavedSecretsLoadsKeepTheLastGoodListAndTheNewestWins) {
    SavedSecrets saved(hub);
    hub->fail("secret.list", HubError::refused());
    auto t1 = start(saved.load());
    // A failed first load counts as loaded too: loaded() tells that an attempt has ended, not that
    // it worked.
    EXPECT_TRUE(saved.loaded());
    ASSERT_TRUE(saved.problem());
    // The model asks for kept secrets only and names no chat.
    EXPECT_EQ(hub->callsOf("secret.list").back().input.dump(), R"({"show":"kept"})");

    hub->reply("secret.list", list({"a", "b"}));
    auto t2 = start(saved.load());
    // A good load clears the earlier problem.
    EXPECT_EQ(saved.problem(), std::nullopt);
    ASSERT_EQ(saved.cards().size(), 2u);

    hub->fail("secret.list", HubError::refused());
    auto t3 = start(saved.load());
    EXPECT_TRUE(saved.problem());
    // The failure is shown beside the two cards from the last good load, not instead of them.
    EXPECT_EQ(saved.cards().size(), 2u);

    // Two loads overlap: the older one's reply, landing first, is dropped; the newer one's shows.
    hub->hold("secret.list");
    auto older = start(saved.load());
    auto newer = start(saved.load());
    // Each reply is scripted just before its release, so the older load gets three cards and the
    // newer one gets one.
    hub->reply("secret.list", list({"a", "b", "c"}));
    hub->release("secret.list");
    loop.runUntilIdle();
    // Still the two cards from before the overlap, since the three-card reply belonged to the load
    // that had been overtaken.
    EXPECT_EQ(saved.cards().size(), 2u);
    hub->reply("secret.list", list({"b"}));
    hub->release("secret.list");
    loop.runUntilIdle();
    ASSERT_EQ(saved.cards().size(), 1u);
    EXPECT_EQ(saved.cards()[0].id, "b");
    EXPECT_EQ(saved.problem(), std::nullopt);
}

// A reload that brings back the same list must not notify readers, while a changed list must.
TEST_F(SecretRequestTest, SavedSecretsTellOnlyWhatChanged) {
    SavedSecrets saved(hub);
    hub->reply("secret.list", list({"a"}));
    // Loading once before watching gets the first change of the list and of loaded() out of the
    // way.
    auto first = start(saved.load());
    struct Watch {
        const char* name;
        std::function<void()> read;
    };
    const Watch watches[] = {
        {"cards", [&] { (void)saved.cards(); }},
        {"loaded", [&] { (void)saved.loaded(); }},
        {"problem", [&] { (void)saved.problem(); }},
        {"forgetting", [&] { (void)saved.forgetting(); }},
    };
    for (const auto& w : watches) {
        int told = 0;
        // Calls the read once and notes which properties it touched; the second function runs when
        // one of them changes. Each property is watched alone, so a failure names the one that
        // told too much.
        auto tracking = platform::Tracking::run(w.read, [&] { ++told; });
        auto again = start(saved.load());
        EXPECT_EQ(told, 0) << w.name;
    }
    int told = 0;
    auto tracking = platform::Tracking::run([&] { (void)saved.cards(); }, [&] { ++told; });
    hub->reply("secret.list", list({"a", "b"}));
    auto changed = start(saved.load());
    // One changed list gives exactly one notice.
    EXPECT_EQ(told, 1);
}

// The list, its state and its problem share one check: a load binds them to this thread, and a read of
// any of them from another thread is reported.
TEST_F(SecretRequestTest, SavedSecretsReadFromAnotherThreadAreReportedInTheDebugBuild) {
    // Set up before the model is used, so that reports are collected here for the comparison at
    // the end.
    test::SequenceFaults faults;
    SavedSecrets saved(hub);
    hub->reply("secret.list", list({"a"}));
    auto t = start(saved.load());
    ASSERT_EQ(saved.cards().size(), 1u);
    // The thread is joined at once, so nothing runs beside it: what gets reported is reading from
    // the wrong thread, not an actual collision.
    std::thread([&] {
        (void)saved.forgetting();
        (void)saved.loaded();
    }).join();
    // Two reads give two reports where sequence checks are on, and none where they are off.
    EXPECT_EQ(faults.reported(), platform::sequenceChecks ? std::vector<std::string>(2, "a model property")
                                                          : std::vector<std::string>{});
}

// A second forget is ignored while one is running, and a forget's failure stays visible after the
// list is loaded again.
TEST_F(SecretRequestTest, OneForgetAtATimeAndItsFailureOutlivesTheReload) {
    SavedSecrets saved(hub);
    hub->reply("secret.list", list({"a"}));
    hub->reply("secret.forget", requestJson("a", "forgotten"));
    // Holding the reply keeps the first forget in flight while the second is started.
    hub->hold("secret.forget");
    auto first = start(saved.forget(request("a")));
    EXPECT_EQ(saved.forgetting(), "a");
    auto second = start(saved.forget(request("b")));
    // Still one waiting call, and forgetting() goes on naming "a": the request for "b" was
    // dropped, not queued. The total of one call after the release confirms it.
    EXPECT_EQ(hub->waiting("secret.forget"), 1u);
    EXPECT_EQ(saved.forgetting(), "a");
    hub->release("secret.forget");
    loop.runUntilIdle();
    EXPECT_EQ(saved.forgetting(), std::nullopt);
    EXPECT_EQ(hub->callsOf("secret.forget").size(), 1u);
    // The list is loaded once, by the forget that went through; the ignored one adds no load.
    EXPECT_EQ(hub->callsOf("secret.list").size(), 1u);
    EXPECT_EQ(saved.problem(), std::nullopt);

    // The hold is still in place, so this forget also needs a release. The list reply is still a
    // good one, so a reload that cleared the problem would hide the failure.
    hub->fail("secret.forget", HubError::refused());
    auto failing = start(saved.forget(request("a")));
    hub->release("secret.forget");
    loop.runUntilIdle();
    EXPECT_EQ(saved.forgetting(), std::nullopt);
    EXPECT_EQ(saved.cards().size(), 1u);
    ASSERT_TRUE(saved.problem());
    // The problem is the wording of the forget's own failure, so the reload neither cleared nor
    // replaced it.
    EXPECT_EQ(*saved.problem(), failureDescription(HubFailure(HubError::refused())));
}

}  // namespace
}  // namespace velto::kit
