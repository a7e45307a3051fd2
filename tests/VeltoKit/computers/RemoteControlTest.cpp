/*
 * Runs the calls that switch jobs, change power, open apps and read the control view, and checks
 * both the request that goes out and the value that comes back. Most tests use a LoopbackHub: a
 * reply is registered for a method and path, a client made from the rig runs the coroutine to its
 * end, and the recorded request is then inspected. A reply registered later for the same path
 * takes over from the earlier one, so the order of those lines matters. One test uses a
 * RecordingHub instead, to see the arguments handed to HubAPI itself.
 */
#include "VeltoKit/computers/RemoteControl.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/fakes/RecordingHub.h"
#include "tests/support/LoopbackHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using platform::Result;
using test::LoopbackHub;

// POST with the body the hub saw: would the client send it again to another origin after a time-out?
bool repeatable(const test::FakeHub::Seen& seen) {
    // Only method and body are copied, so the verdict cannot rest on the path or on a header.
    platform::HttpRequest r;
    r.method = seen.method;
    r.body = seen.body;
    return HubClient::isSafeToRepeat(r);
}

TEST(RemoteControl, ActionsSendTheirInputsInOrderAndReadTheActionRecord) {
    struct Case {
        const char* name;
        std::function<asio::awaitable<Result<ControlAction, HubFailure>>(HubAPI&)> call;
        std::string action;
        // Compared as text, so the order of the keys counts as well as their values: machine comes
        // first, then the inputs of the action.
        std::string body;
        // Opening an app with clientId "C-1" may be repeated, while the same call with an empty
        // clientId may not. Job and power requests carry no clientId and are not repeatable
        // either.
        bool repeatable;
    };
    std::vector<Case> cases{
        {"job", [](HubAPI& api) { return switchJob(api, JobAction::restart, "com.x.job", "m1"); }, "machine.job",
         R"({"machine":"m1","action":"restart","target":"com.x.job"})", false},
        {"power", [](HubAPI& api) { return power(api, PowerAction::shutDown, "m1"); }, "machine.power",
         R"({"machine":"m1","action":"shut-down"})", false},
        {"app", [](HubAPI& api) { return openApp(api, "Safari", "m1", "C-1"); }, "machine.app",
         R"({"machine":"m1","app":"Safari","clientId":"C-1"})", true},
        {"app without clientId", [](HubAPI& api) { return openApp(api, "Safari", "m1", ""); }, "machine.app",
         R"({"machine":"m1","app":"Safari","clientId":""})", false},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps requests apart, so the lookup of the only request on a
        // path cannot meet one from an earlier case.
        LoopbackHub rig;
        std::string path = "/api/v1/actions/" + c.action;
        rig.hub.reply("POST", path, 200, R"({"id":"a9","state":"waiting","machine":"m1","target":"Safari"})");
        // The call takes the client by reference, so it has to be a named object that outlives the
        // run.
        auto client = rig.client();
        auto reply = rig.run(c.call(client));
        ASSERT_TRUE(reply.ok()) << c.name;
        EXPECT_EQ(reply.value().id, "a9") << c.name;
        EXPECT_EQ(reply.value().state, ControlState::waiting) << c.name;
        auto seen = rig.only(path);
        EXPECT_EQ(seen.method, "POST") << c.name;
        EXPECT_EQ(seen.body, c.body) << c.name;
        EXPECT_EQ(seen.header("Content-Type"), "application/json") << c.name;
        EXPECT_EQ(seen.header("Authorization"), std::string("Bearer ") + LoopbackHub::key) << c.name;
        EXPECT_EQ(repeatable(seen), c.repeatable) << c.name;
    }
}

// The id is required: a 200 reply with a valid state is still a decoding failure without it.
TEST(RemoteControl, AnActionReplyWithoutIdFailsToDecode) {
    LoopbackHub rig;
    rig.hub.reply("POST", "/api/v1/actions/machine.power", 200, R"({"state":"done"})");
    auto client = rig.client();
    EXPECT_TRUE(test::failedToDecode(rig.run(power(client, PowerAction::sleep, "m1"))));
}

TEST(RemoteControl, ALookOnlyClientSendsOnlyWhatTheHubListsAsReading) {
    LoopbackHub rig;
    // The hub calls machine.job a change and machine.app a read, and does not mention
    // machine.power. The tests below expect the unlisted action to be refused just like the listed
    // change.
    rig.hub.reply("GET", "/api/v1/actions", 200,
                  R"({"actions":[{"name":"machine.job","risk":"change"},{"name":"machine.app","risk":"read"}]})");
    rig.hub.reply("POST", "/api/v1/actions/machine.app", 200, R"({"id":"a1"})");
    rig.hub.reply("GET", "/api/v1/control", 200, "{}");
    auto client = rig.client(true);
    auto job = rig.run(switchJob(client, JobAction::stop, "com.x.job", "m1"));
    EXPECT_EQ(test::hubErrorOf(job), HubError::server(std::string(HubClient::lookOnlyWords)));
    auto powered = rig.run(power(client, PowerAction::sleep, "m1"));
    EXPECT_EQ(test::hubErrorOf(powered), HubError::server(std::string(HubClient::lookOnlyWords)));
    // The refusal must come before sending; an error returned after the request had reached the
    // hub would leave an entry here.
    EXPECT_TRUE(rig.hub.seen("/api/v1/actions/machine.job").empty());
    EXPECT_TRUE(rig.hub.seen("/api/v1/actions/machine.power").empty());
    // Allowed because the hub lists this action as read, although it is sent as a POST.
    EXPECT_TRUE(rig.run(openApp(client, "Notes", "m1", "C")).ok());
    EXPECT_TRUE(rig.run(control(client)).ok());
}

TEST(RemoteControl, ControlReadsFreshEveryTimeAndA404MeansNothingToControl) {
    LoopbackHub rig;
    auto client = rig.client();
    // No reply is registered for the path yet, so this is the case of a hub without control: it
    // succeeds with an empty view and is not an error.
    auto none = rig.run(control(client));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), ControlView::none());

    // The ETag is there to tempt the client. If it kept the tag, the second read would carry
    // If-None-Match, which the loop below rules out.
    rig.hub.reply("GET", "/api/v1/control", 200, R"({"machines":[{"id":"m1","online":true}],"recent":[{"id":"a"}]})",
                  {{"ETag", "\"v1\""}});
    auto first = rig.run(control(client));
    auto second = rig.run(control(client));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.value().machines.size(), 1u);
    EXPECT_EQ(second.value(), first.value());
    for (const auto& seen : rig.hub.seen("/api/v1/control")) {
        EXPECT_EQ(seen.method, "GET");
        EXPECT_TRUE(seen.body.empty());
        EXPECT_FALSE(seen.has("If-None-Match"));
        EXPECT_FALSE(seen.has("Content-Type"));
    }
    // A 304 without a kept body is the hub's mistake, not a reply.
    rig.hub.reply("GET", "/api/v1/control", 304, "");
    EXPECT_FALSE(rig.run(control(client)).ok());
}

TEST(RemoteControl, ControlFailures) {
    LoopbackHub rig;
    auto client = rig.client();
    rig.hub.reply("GET", "/api/v1/control", 500, R"({"error":"Control is stuck."})");
    EXPECT_EQ(test::hubErrorOf(rig.run(control(client))), HubError::failing("Control is stuck."));
    // An array is valid JSON but not the expected object, and the empty body further down is not
    // JSON at all. Both must fail to decode, whereas "{}" is accepted as a view in the look-only
    // test.
    rig.hub.reply("GET", "/api/v1/control", 200, "[]");
    EXPECT_TRUE(test::failedToDecode(rig.run(control(client))));
    rig.hub.reply("GET", "/api/v1/control", 200, "");
    EXPECT_TRUE(test::failedToDecode(rig.run(control(client))));
}

TEST(RemoteControl, ControlIsAFreshPlainRequestThatAnyHubAnswers) {
    test::RecordingHub hub;
    hub.reply("GET api/v1/control", R"({"machines":[{"id":"m1","online":true}]})");
    auto view = test::runToEnd(control(hub));
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(view.value().machines.size(), 1u);
    ASSERT_EQ(hub.calls.size(), 1u);
    // A fresh reading asks for no kept copy, in line with the missing If-None-Match in the test
    // over HTTP.
    EXPECT_EQ(hub.calls[0].reading, HubAPI::Reading::fresh);
    EXPECT_EQ(hub.calls[0].timeout, platform::Duration(10));
    EXPECT_EQ(hub.calls[0].input.dump(), "{}");
    // From here the fake behaves as a hub without this path, and the result must equal the one for
    // a 404.
    hub.lacks("GET api/v1/control");
    auto none = test::runToEnd(control(hub));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), ControlView::none());
}

}  // namespace
}  // namespace velto::kit
