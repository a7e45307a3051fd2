/*
 * Checks that hubModules and aboutThisVelto work through the hub interface as named calls with an
 * empty object for input. Each test scripts a reply in a RecordingHub, runs the call to its end,
 * and looks at both the recorded call and the decoded result.
 */
#include "VeltoKit/hub/HubCalls.h"

#include <gtest/gtest.h>

#include "VeltoKit/hub/HubAPI.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

TEST(HubModules, ReadThroughTheHub) {
    test::RecordingHub hub;
    hub.reply("modules.read", std::string(R"({"modules":[{"id":"tv","name":"TV guide","description":"",
        "on":true,"defaultOn":true,"pages":{"phone":["tv"]}}]})"));
    auto r = test::runToEnd(hubModules(hub));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->modules.at(0).name, "TV guide");
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "modules.read");
    EXPECT_EQ(hub.calls[0].input.dump(), "{}");

    // A call without a scripted reply fails with the hub's own words, as a HubError.
    hub.replies.clear();
    auto failed = test::runToEnd(hubModules(hub));
    ASSERT_FALSE(failed);
    EXPECT_EQ(std::get<HubError>(failed.error()), HubError::server("modules.read is not on the list."));
    // Valid JSON of the wrong shape is a DecodeError, another kind of failure.
    hub.reply("modules.read", "[1]");
    auto notObject = test::runToEnd(hubModules(hub));
    ASSERT_FALSE(notObject);
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(notObject.error()));
}

TEST(AboutThisVelto, ReadThroughTheHub) {
    test::RecordingHub hub;
    hub.reply("about.read", R"({"hub":{"version":"1"},"install":"odd","lastBackup":{"at":"x","ok":true}})");
    auto r = test::runToEnd(aboutThisVelto(hub));
    ASSERT_TRUE(r);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name + " " + hub.calls[0].input.dump(), "about.read {}");
    EXPECT_EQ(r->hub.version, "1");
    // An install that isn't an object reads as an empty one instead of failing the whole reply.
    EXPECT_EQ(r->install, AboutThisVelto::Install{});
    EXPECT_EQ(r->lastBackup, (AboutThisVelto::Backup{"x", true}));
}

}  // namespace
}  // namespace velto::kit
