#include "VeltoKit/hub/HubCalls.h"

#include <map>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {
namespace {

// A hub that answers named actions from a table, remembering what it was asked.
class FakeHub : public HubAPI {
public:
    using HubAPI::action;
    std::map<std::string, platform::Result<std::string, HubFailure>> replies;
    std::vector<std::pair<std::string, nlohmann::json>> asked;
    asio::awaitable<platform::Result<std::optional<HubHello>, HubFailure>> hello() override {
        co_return std::optional<HubHello>{};
    }
    HubEventStream events(asio::any_io_executor) override { return {}; }

    asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name, nlohmann::ordered_json input) override {
        asked.emplace_back(name, input);
        auto it = replies.find(name);
        if (it == replies.end()) co_return HubFailure(HubError::server("not on the list"));
        co_return it->second;
    }
};

template <class T>
T run(asio::awaitable<T> work) {
    asio::io_context io;
    std::optional<T> out;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(work)); }, asio::detached);
    io.run();
    return std::move(*out);
}

TEST(HubModules, ReadThroughTheHub) {
    FakeHub hub;
    hub.replies.emplace("modules.read", std::string(R"({"modules":[{"id":"tv","name":"TV guide","description":"",
        "on":true,"defaultOn":true,"pages":{"phone":["tv"]}}]})"));
    auto r = run(hubModules(hub));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->modules.at(0).name, "TV guide");
    ASSERT_EQ(hub.asked.size(), 1u);
    EXPECT_EQ(hub.asked[0].first, "modules.read");
    EXPECT_EQ(hub.asked[0].second.dump(), "{}");

    hub.replies.clear();
    auto failed = run(hubModules(hub));
    ASSERT_FALSE(failed);
    EXPECT_EQ(std::get<HubError>(failed.error()), HubError::server("not on the list"));
    hub.replies.emplace("modules.read", std::string("[1]"));
    auto notObject = run(hubModules(hub));
    ASSERT_FALSE(notObject);
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(notObject.error()));
}

TEST(AboutThisVelto, ReadThroughTheHub) {
    FakeHub hub;
    hub.replies.emplace("about.read",
                        std::string(R"({"hub":{"version":"1"},"install":"odd","lastBackup":{"at":"x","ok":true}})"));
    auto r = run(aboutThisVelto(hub));
    ASSERT_TRUE(r);
    ASSERT_EQ(hub.asked.size(), 1u);
    EXPECT_EQ(hub.asked[0].first + " " + hub.asked[0].second.dump(), "about.read {}");
    EXPECT_EQ(r->hub.version, "1");
    EXPECT_EQ(r->install, AboutThisVelto::Install{});
    EXPECT_EQ(r->lastBackup, (AboutThisVelto::Backup{"x", true}));
}

}  // namespace
}  // namespace velto::kit
