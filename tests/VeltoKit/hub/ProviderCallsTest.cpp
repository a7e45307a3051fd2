/*
 * Checks the action names, inputs and timeouts that the provider calls send, and that a bad reply
 * or a hub error comes back as a failed result. Each call runs to its end against a recording hub.
 */
#include "VeltoKit/hub/ProviderCalls.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/HubAPI.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

TEST(ProviderCalls, SendTheirActions) {
    test::RecordingHub hub;
    const char* list = R"({"providers":[]})";
    for (const char* name : {"provider.list", "provider.choose", "provider.test"}) hub.reply(name, list);
    ASSERT_TRUE(test::runToEnd(providerList(hub)));
    ASSERT_TRUE(test::runToEnd(chooseProviderCopy(hub, "claude", "own")));
    ASSERT_TRUE(test::runToEnd(chooseProviderCopy(hub, "claude", "own")));
    ASSERT_TRUE(test::runToEnd(runProviderTest(hub, "codex", "studio")));
    ASSERT_EQ(hub.calls.size(), 4u);
    EXPECT_EQ(hub.calls[0].name + " " + hub.calls[0].input.dump(), "provider.list {}");
    EXPECT_FALSE(hub.calls[0].timeout);
    std::string ids[2];
    for (int i = 0; i < 2; ++i) {
        const auto& input = hub.calls[1 + i].input;
        // The first 44 characters end right after the "clientId" key, which leaves out the value
        // that differs from call to call.
        EXPECT_EQ(input.dump().substr(0, 44), R"({"provider":"claude","copy":"own","clientId")");
        ids[i] = input.at("clientId").get<std::string>();
        auto uuid = platform::Uuid::parse(ids[i]);
        ASSERT_TRUE(uuid);
        // Parsing and printing must give the same text, so the id is sent in the UUID's standard
        // spelling.
        EXPECT_EQ(uuid->text(), ids[i]);
    }
    // Two identical choices still get an id each.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(hub.calls[3].name + " " + hub.calls[3].input.dump(), R"(provider.test {"provider":"codex","computer":"studio"})");
    ASSERT_TRUE(hub.calls[3].timeout);
    EXPECT_EQ(hub.calls[3].timeout->count(), 90);
}

TEST(ProviderCalls, AnUnreadableReplyFailsTheCall) {
    test::RecordingHub hub;
    hub.reply("provider.list", R"({"providers":[{"id":"claude"}]})");
    auto r = test::runToEnd(providerList(hub));
    ASSERT_FALSE(r);
    // The error is a variant: an entry lacking its other fields gives a DecodeError, while a hub
    // failure passes through as the HubError itself.
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(r.error()));
    hub.fail("provider.test", HubError::unreachable());
    auto down = test::runToEnd(runProviderTest(hub, "codex", "studio"));
    ASSERT_FALSE(down);
    EXPECT_EQ(std::get<HubError>(down.error()), HubError::unreachable());
}

}  // namespace
}  // namespace velto::kit
