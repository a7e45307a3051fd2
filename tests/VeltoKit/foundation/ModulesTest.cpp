#include "VeltoKit/foundation/Modules.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/detached.hpp>
#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;

// A hub that answers named actions from a table, remembering what it was asked.
class FakeHub : public HubAPI {
public:
    using HubAPI::action;
    std::map<std::string, platform::Result<std::string, HubFailure>> replies;
    std::vector<std::pair<std::string, nlohmann::json>> asked;

    asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name, nlohmann::json input) override {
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

HubSettings settings(std::string_view list) {
    return mustRead<HubSettings>(std::string(R"({"settings":)") + std::string(list) + "}");
}

TEST(ModuleGate, WithoutAListEverythingIsOn) {
    auto gate = ModuleGate::make(std::nullopt, std::nullopt);
    EXPECT_TRUE(gate.isOn("money"));
    EXPECT_TRUE(gate.shows("jobs", ModuleApp::mac));
}

TEST(ModuleGate, BuiltInListIsOff) {
    auto gate = ModuleGate::make(HubModules::builtIn(), std::nullopt);
    EXPECT_FALSE(gate.shows("jobs", ModuleApp::mac));
    EXPECT_EQ(gate.offWords("jobs", ModuleApp::mac), "Job Search is turned off in Settings");
    EXPECT_TRUE(gate.shows("settings", ModuleApp::mac));
    EXPECT_EQ(gate.offWords("settings", ModuleApp::mac), std::nullopt);
    EXPECT_TRUE(gate.isOn("weather"));
    // the TV guide owns "tv" on the phone only
    EXPECT_FALSE(gate.shows("tv", ModuleApp::phone));
    EXPECT_TRUE(gate.shows("tv", ModuleApp::mac));
    EXPECT_TRUE(gate.shows("tv", ModuleApp::web));
}

TEST(ModuleGate, HubSwitchesDecide) {
    struct Case {
        const char* list;
        bool moneyOn;
    } cases[] = {
        {"[]", false},
        {R"([{"scope":"hub","key":"modules.money","value":"true"}])", true},
        {R"([{"scope":"hub","key":"modules.money","value":"false"}])", false},
        {R"([{"scope":"hub","key":"modules.money","value":"TRUE"}])", false},
        {R"([{"scope":"hub","key":"modules.money","value":""}])", false},
        {R"([{"scope":"bot:claude","key":"modules.money","value":"true"}])", false},
        {R"([{"scope":"hub","key":"modules.money","value":"true","unknown":true}])", false},
        {R"([{"scope":"hub","key":"modules.money","value":"false"},{"scope":"hub","key":"modules.money","value":"true"}])", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModuleGate::make(HubModules::builtIn(), settings(c.list)).isOn("money"), c.moneyOn) << c.list;
    auto tv = ModuleGate::make(HubModules::builtIn(), settings(R"([{"scope":"hub","key":"modules.tv","value":"true"},
        {"scope":"hub","key":"modules.tv","value":"false"}])"));
    EXPECT_FALSE(tv.isOn("tv"));
}

TEST(HubModules, ReadsLenientlyAndRoundTrips) {
    auto list = mustRead<HubModules>(R"({"modules":[
        {"id":"money","name":"Money","description":"d","on":true,"defaultOn":false,"pages":{"mac":["money"],"phone":5}},
        {"id":"tv","name":"TV","description":"d","on":true,"defaultOn":false},
        {"id":"jobs","name":"Jobs","description":"d","on":true,"defaultOn":false,"pages":{},"settingsGroup":4}]})");
    ASSERT_EQ(list.modules.size(), 1u);
    EXPECT_TRUE(list.modules[0].pages.phone.empty());
    EXPECT_TRUE(ModuleGate::make(list, std::nullopt).isOn("money"));
    EXPECT_EQ(mustRead<HubModules>(list.toJson().dump()), list);
    EXPECT_EQ(list.modules[0].settingKey(), "modules.money");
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

}  // namespace
}  // namespace velto::kit
