#include "VeltoKit/hub/HubCalls.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include "VeltoKit/hub/HubAPI.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::kit {
namespace {

template <class T>
T run(asio::awaitable<T> work) {
    asio::io_context io;
    std::optional<T> out;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(work)); }, asio::detached);
    io.run();
    return std::move(*out);
}

TEST(HubModules, ReadThroughTheHub) {
    test::RecordingHub hub;
    hub.reply("modules.read", std::string(R"({"modules":[{"id":"tv","name":"TV guide","description":"",
        "on":true,"defaultOn":true,"pages":{"phone":["tv"]}}]})"));
    auto r = run(hubModules(hub));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->modules.at(0).name, "TV guide");
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "modules.read");
    EXPECT_EQ(hub.calls[0].input.dump(), "{}");

    hub.replies.clear();
    auto failed = run(hubModules(hub));
    ASSERT_FALSE(failed);
    EXPECT_EQ(std::get<HubError>(failed.error()), HubError::server("modules.read is not on the list."));
    hub.reply("modules.read", "[1]");
    auto notObject = run(hubModules(hub));
    ASSERT_FALSE(notObject);
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(notObject.error()));
}

TEST(AboutThisVelto, ReadThroughTheHub) {
    test::RecordingHub hub;
    hub.reply("about.read", R"({"hub":{"version":"1"},"install":"odd","lastBackup":{"at":"x","ok":true}})");
    auto r = run(aboutThisVelto(hub));
    ASSERT_TRUE(r);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name + " " + hub.calls[0].input.dump(), "about.read {}");
    EXPECT_EQ(r->hub.version, "1");
    EXPECT_EQ(r->install, AboutThisVelto::Install{});
    EXPECT_EQ(r->lastBackup, (AboutThisVelto::Backup{"x", true}));
}

}  // namespace
}  // namespace velto::kit
