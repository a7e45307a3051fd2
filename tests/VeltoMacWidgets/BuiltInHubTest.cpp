#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/status/StatusReads.h"
#include "VeltoMacWidgets/BuiltInHub.h"
#include "tests/VeltoMacWidgets/WidgetRig.h"

namespace velto::widgets {
namespace {

using test::WidgetRig;

template <class F>
auto offMain(F f) {
    return std::async(std::launch::async, f).get();
}

TEST(BuiltInHubTest, InsideAnExtensionTheInstallRootDecides) {
    WidgetRig rig;
    rig.install(R"({"port":7500})");
    rig.key(test::goodKey);
    auto hub = rig.hub();
    EXPECT_TRUE(hub->insideExtension());
    auto client = hub->client();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->address().text(), "http://127.0.0.1:7500");
    EXPECT_EQ(client->key(), test::goodKey);
    EXPECT_FALSE(client->routes());
    EXPECT_FALSE(client->lookOnly());
    EXPECT_EQ(offMain([&] { return hub->key(); }), test::goodKey);
    EXPECT_EQ(rig.toolCalls(), "");
}

TEST(BuiltInHubTest, NoKeyNoClient) {
    {
        WidgetRig rig;  // the standard layout: no root
        rig.facts.environment.erase("VELTO_ROOT");
        auto hub = rig.hub();
        EXPECT_EQ(hub->localAddress().text(), "http://127.0.0.1:7480");
        EXPECT_FALSE(hub->client());
        EXPECT_FALSE(offMain([&] { return hub->key(); }));
        EXPECT_EQ(rig.toolCalls(), "");
    }
    {
        WidgetRig rig;  // a development build skips the key file
        rig.key(test::goodKey);
        rig.facts.development = true;
        auto hub = rig.hub();
        EXPECT_FALSE(hub->client());
        EXPECT_FALSE(offMain([&] { return hub->key(); }));
    }
    {
        WidgetRig rig;  // a key without the prefix, a port out of range, and an install file that isn't JSON
        rig.key("xx_widget_key");
        rig.install(R"({"port":70000})");
        auto hub = rig.hub();
        EXPECT_FALSE(hub->client());
        EXPECT_EQ(hub->localAddress().text(), "http://127.0.0.1:7480");
        rig.install("port = 7500");
        EXPECT_EQ(hub->localAddress().text(), "http://127.0.0.1:7480");
    }
}

TEST(BuiltInHubTest, LookOnlyCopy) {
    WidgetRig rig;
    rig.key(test::goodKey);
    rig.facts.testCopy = true;
    auto client = rig.hub()->client();
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->lookOnly());
}

TEST(BuiltInHubTest, TheAddressFollowsTheInstallFilesChangeTime) {
    WidgetRig rig;
    rig.key(test::goodKey);
    rig.install(R"({"port":7500})");
    rig.touchInstall(1000);
    auto hub = rig.hub();
    EXPECT_EQ(hub->client()->address().text(), "http://127.0.0.1:7500");
    rig.install(R"({"port":7600})");
    rig.touchInstall(1000);  // same time: the remembered address stays
    EXPECT_EQ(hub->client()->address().text(), "http://127.0.0.1:7500");
    rig.touchInstall(2000);
    EXPECT_EQ(hub->client()->address().text(), "http://127.0.0.1:7600");
}

// Outside an extension the application's activation forgets the remembered address, so a hub moved to
// another port within the same second is followed; inside one nothing but the file's time does that.
TEST(BuiltInHubTest, OutsideActivationForgetsTheRememberedAddress) {
    for (bool outside : {true, false}) {
        WidgetRig rig;
        if (outside) rig.outside();
        rig.key(test::goodKey);
        rig.install(R"({"port":7500})");
        rig.touchInstall(1000);
        auto hub = rig.hub();
        EXPECT_EQ(hub->client()->address().text(), "http://127.0.0.1:7500");
        rig.install(R"({"port":7600})");
        rig.touchInstall(1000);
        rig.activation.post();
        EXPECT_EQ(hub->client()->address().text(), outside ? "http://127.0.0.1:7600" : "http://127.0.0.1:7500")
            << outside;
        hub.reset();
        rig.activation.post();  // a hub that has gone is left alone
    }
}

// Outside an extension each key has its own route chooser, kept and reused; inside there is none.
TEST(BuiltInHubTest, OutsideEachKeyHasOneRouteChooser) {
    WidgetRig rig;
    rig.outside();
    rig.key(test::goodKey);
    rig.install(R"({"port":7500})");
    auto hub = rig.hub();
    auto client = hub->client();
    ASSERT_TRUE(client && client->routes());
    EXPECT_EQ(hub->client()->routes(), client->routes());
    EXPECT_EQ(hub->routes(test::goodKey), client->routes());
    auto other = hub->routes(test::otherKey);
    ASSERT_TRUE(other);
    EXPECT_NE(other, client->routes());

    WidgetRig inside;
    inside.key(test::goodKey);
    EXPECT_FALSE(inside.hub()->routes(test::goodKey));
}

TEST(BuiltInHubTest, SavedHubOrigins) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {" http://192.168.1.20:7480/ ", "http://192.168.1.20:7480"},
        {"HTTPS://Hub.Example:8443/path?q#f", "https://Hub.Example:8443"},
        {"http://[::1]:7480", "http://[::1]:7480"},
        {"::1", std::nullopt},
        {"ftp://192.168.1.20", std::nullopt},
        {"http://", std::nullopt},
        {"http://a b", std::nullopt},
    };
    for (const auto& [setting, origin] : cases) {
        auto url = savedHubOrigin(setting);
        EXPECT_EQ(url ? std::optional<std::string>(url->text()) : std::nullopt, origin) << setting;
    }
}

TEST(BuiltInHubTest, WaitLimits) {
    WidgetRig rig;
    rig.facts.waitSecond = platform::Duration(1);
    auto hub = rig.hub();
    EXPECT_DOUBLE_EQ(hub->waitLimit().count(), 4);
    for (auto [seconds, limit] : {std::pair{10.0, 15.0}, {1.0, 4.0}, {100.0, 30.0}}) {
        rig.standard->set(BuiltInHub::readSecondsKey, seconds);
        EXPECT_DOUBLE_EQ(hub->waitLimit().count(), limit) << seconds;
    }
}

TEST(BuiltInHubTest, InsideAnExtensionTheSettingIsNeverRead) {
    WidgetRig rig;
    rig.key(test::goodKey);
    rig.standard->set(BuiltInHub::hubAddressKey, "http://192.168.1.20:7480");
    auto hub = rig.hub();
    EXPECT_EQ(hub->client()->address().text(), "http://127.0.0.1:7480");
    EXPECT_EQ(rig.toolCalls(), "");
}

TEST(BuiltInHubTest, OutsideASavedHubIsUnreadThenSaved) {
    WidgetRig rig;
    rig.outside();
    rig.key(test::goodKey);
    rig.standard->set(BuiltInHub::hubAddressKey, " http://192.168.1.20:7480/ ");
    rig.secret("Velto hub", std::string(test::otherKey) + "\n");
    auto hub = rig.hub();
    auto first = hub->savedHubState();
    EXPECT_EQ(first.kind, SavedHubState::Kind::unread);
    // The local key is not used while a hub is saved: none while the saved one is unread, then that one
    // (the read may already have ended).
    auto key = hub->key();
    EXPECT_TRUE(!key || *key == test::otherKey) << *key;
    auto state = offMain([&] { return hub->savedHubState(); });
    EXPECT_EQ(state, SavedHubState::saved(*platform::Url::parse("http://192.168.1.20:7480"), test::otherKey));
    auto client = hub->client();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->address().text(), "http://192.168.1.20:7480");
    EXPECT_EQ(client->key(), test::otherKey);
    EXPECT_NE(rig.toolCalls().find("lookup service Velto hub account http://192.168.1.20:7480"), std::string::npos);
    EXPECT_TRUE(rig.standard->getDouble(BuiltInHub::readSecondsKey));
}

// Counts the reads of the "hubAddress" setting, the rest as the standard defaults hold it.
class CountingDefaults : public platform::UserDefaults {
public:
    explicit CountingDefaults(std::shared_ptr<platform::UserDefaults> held) : held_(std::move(held)) {}
    std::optional<nlohmann::json> get(std::string_view key) const override {
        if (key == BuiltInHub::hubAddressKey) ++addressReads;
        return held_->get(key);
    }
    bool set(std::string_view key, nlohmann::json value) override { return held_->set(key, std::move(value)); }
    bool remove(std::string_view key) override { return held_->remove(key); }
    std::vector<std::string> keys() const override { return held_->keys(); }
    mutable std::atomic<int> addressReads{0};

private:
    std::shared_ptr<platform::UserDefaults> held_;
};

TEST(BuiltInHubTest, AClientReadsTheSavedHubSettingOnce) {
    WidgetRig rig;
    rig.outside();
    rig.key(test::goodKey);
    rig.standard->set(BuiltInHub::hubAddressKey, " http://192.168.1.20:7480/ ");
    rig.secret("Velto hub", std::string(test::otherKey) + "\n");
    auto counting = std::make_shared<CountingDefaults>(rig.standard);
    BuiltInHub hub(rig.facts, counting, rig.loop, rig.clock, rig.activation, rig.discovery);
    // Once the lookups have answered, so that only the client's own reads count.
    EXPECT_EQ(offMain([&] { return hub.savedHubState(); }).kind, SavedHubState::Kind::saved);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);  // the second with the route chooser and the address already made
        counting->addressReads = 0;
        auto client = hub.client();
        ASSERT_TRUE(client);
        EXPECT_EQ(client->address().text(), "http://192.168.1.20:7480");
        EXPECT_EQ(client->key(), test::otherKey);
        ASSERT_TRUE(client->routes());
        EXPECT_EQ(counting->addressReads.load(), 1);
    }
}

TEST(BuiltInHubTest, OutsideASavedHubWithoutItsKeyIsBroken) {
    WidgetRig rig;
    rig.outside();
    rig.key(test::goodKey);
    rig.standard->set(BuiltInHub::hubAddressKey, "http://192.168.1.20:7480");
    auto hub = rig.hub();
    auto state = offMain([&] { return hub->savedHubState(); });
    EXPECT_EQ(state.kind, SavedHubState::Kind::broken);
    EXPECT_EQ(state.why,
              "Velto can't sign in to 192.168.1.20 on this computer anymore, so join it again or use the Velto on this computer.");
    EXPECT_EQ(state.detail, "Velto is set to use 192.168.1.20, but its key isn't in your keyring.");
    EXPECT_FALSE(offMain([&] { return hub->key(); }));
}

TEST(BuiltInHubTest, OutsideTheAppKeyComesFromTheSecretStore) {
    WidgetRig rig;
    rig.outside();
    rig.secret("velto-app", test::goodKey);
    auto hub = rig.hub();
    EXPECT_EQ(offMain([&] { return hub->key(); }), test::goodKey);
}

TEST(BuiltInHubTest, TwoWaitersOneRunAndASlowToolIsWaitedForOnce) {
    WidgetRig rig;
    rig.outside();
    rig.secret("velto-app", test::goodKey);
    rig.dir.write("bin/slow", "");
    rig.facts.waitSecond = platform::Duration(0.25);
    auto hub = rig.hub();
    // The limit is 4 "seconds" of 0.25 s; the tool takes 2 s, so waiting again would take another second.
    auto a = std::async(std::launch::async, [&] { return hub->localKey(); });
    auto b = std::async(std::launch::async, [&] { return hub->localKey(); });
    EXPECT_FALSE(a.get());
    EXPECT_FALSE(b.get());
    auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(offMain([&] { return hub->localKey(); }));  // gave up once: no more waiting
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
    // The late answer is kept.
    ASSERT_TRUE(rig.loop.runUntil([&] { return hub->localKey().has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(hub->localKey(), test::goodKey);
    std::string calls = rig.toolCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1);  // one run for every caller
}

// A device on the network that announces itself with the hub's id and answers the hello as the hub
// would: the widgets' client sends the key to this Mac's own hub, never to it, whether or not the hub has
// named its addresses yet, and also while this Mac's hub is briefly not answering.
TEST(BuiltInHubTest, AnAnnouncedImpostorNeverGetsTheKey) {
    struct Browser : kit::ServiceBrowser {
        Handlers handlers;
        void start(Handlers h) override { handlers = std::move(h); }
        void cancel() override {}
    };
    const struct {
        const char* name;
        bool named;  // the hub has given its own addresses
        int firstHello;  // what this Mac's hub answers the first hello
    } cases[] = {
        {"the hub named its addresses and is briefly silent", true, 503},
        {"nothing remembered, and the hub is briefly silent", false, 503},
        {"nothing remembered, and the hub answers", false, 200},
    };
    for (const auto& c : cases) {
        WidgetRig rig;
        rig.outside();
        test::FakeHub real, impostor;
        rig.install(R"({"port":)" + std::to_string(real.port()) + "}");
        rig.key(test::goodKey);
        const std::string hello = R"({"protocol":2,"hub":{"id":"h1","name":"Studio"}})";
        impostor.reply("GET", "/api/v1/hello", 200, hello);
        real.reply("GET", "/api/v1/hello", c.firstHello, hello);
        if (c.named) {
            kit::HubMemory memory;
            memory.id = "h1";
            memory.local = {real.address()};
            memory.learnedAt = rig.clock.now();
            memory.save(test::goodKey, *rig.standard);
        }
        auto browser = std::make_shared<Browser>();
        rig.discovery = kit::HubDiscovery::make([browser](const std::string&) { return browser; }, rig.clock);
        rig.discovery->start();
        browser->handlers.results(
            {{"Studio", std::map<std::string, std::string>{{"id", "h1"}, {"host", "127.0.0.1"},
                                                          {"port", std::to_string(impostor.port())}}}});
        ASSERT_EQ(rig.discovery->found().size(), 1u);
        auto hub = rig.hub();
        auto client = hub->client();
        ASSERT_TRUE(client && client->routes());
        EXPECT_TRUE(test::runOnLoop(rig.loop, kit::usage(*client))) << c.name;
        real.reply("GET", "/api/v1/hello", 200, hello);
        client->routes()->networkChanged();
        EXPECT_TRUE(test::runOnLoop(rig.loop, kit::usage(*client))) << c.name;

        const std::string bearer = std::string("Bearer ") + test::goodKey;
        for (const auto& seen : impostor.seen())
            EXPECT_NE(seen.header("Authorization"), bearer) << seen.path << ": " << c.name;
        auto keyed = real.seen("/api/v1/actions/usage.read");
        ASSERT_EQ(keyed.size(), 2u) << c.name;
        EXPECT_EQ(keyed[0].header("Authorization"), bearer) << c.name;
    }
}

// The race the widgets' reads lost: the saved hub, reached before, is briefly silent, so an impostor announcing the hub's
// id is used once and answers the ask for the hub's addresses with its own. That list is not believed, so
// when the saved hub answers again (however slowly) the impostor is not raced against it: it isn't asked
// at all, and never gets the key again. The saved hub's slowness is a held answer, not real time: it
// answers once the race has had every chance (in the injected clock's time) to try another address.
TEST(BuiltInHubTest, AnImpostorUsedOnceIsNotRememberedAsTheHub) {
    struct Browser : kit::ServiceBrowser {
        Handlers handlers;
        void start(Handlers h) override { handlers = std::move(h); }
        void cancel() override {}
    };
    WidgetRig rig;
    rig.outside();
    test::FakeHub real, impostor;
    rig.install(R"({"port":)" + std::to_string(real.port()) + "}");
    rig.key(test::goodKey);
    rig.standard->set(BuiltInHub::hubAddressKey, real.address());
    rig.secret("Velto hub", std::string(test::otherKey) + "\n");
    // The saved hub was reached before and gave its id, but not yet its addresses.
    kit::HubMemory memory;
    memory.id = "h1";
    memory.save(test::otherKey, *rig.standard);
    const std::string hello = R"({"protocol":2,"hub":{"id":"h1","name":"Studio"}})";
    std::atomic<bool> realAnswers{false};
    std::atomic<int> realAsked{0};
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    real.on("GET", "/api/v1/hello", [&, answered](const httplib::Request&, httplib::Response& res) {
        if (!realAnswers) {
            res.status = 503;
            return;
        }
        ++realAsked;
        // Held until the test lets it go; the bound only keeps a failed test from hanging.
        answered.wait_for(std::chrono::seconds(10));
        res.set_content(hello, "application/json");
    });
    impostor.reply("GET", "/api/v1/hello", 200, hello);
    // Saying "holding" lets the test see when the client has read the list.
    impostor.reply("GET", "/api/v1/addresses", 200,
                   R"({"id":"h1","name":"Studio","local":[")" + impostor.address() + R"("]})",
                   {{"X-Velto-Update", "holding"}});
    auto browser = std::make_shared<Browser>();
    rig.discovery = kit::HubDiscovery::make([browser](const std::string&) { return browser; }, rig.clock);
    rig.discovery->start();
    browser->handlers.results({{"Studio", std::map<std::string, std::string>{{"id", "h1"}, {"host", "127.0.0.1"},
                                                                             {"port", std::to_string(impostor.port())}}}});
    auto hub = rig.hub();
    ASSERT_EQ(offMain([&] { return hub->savedHubState(); }).kind, SavedHubState::Kind::saved);
    auto client = hub->client();
    ASSERT_TRUE(client && client->routes());
    auto& signals = kit::HubSignals::shared();
    signals.reset();

    EXPECT_TRUE(test::runOnLoop(rig.loop, kit::usage(*client)));
    ASSERT_TRUE(rig.loop.runUntil([&] { return signals.updating(rig.clock.now()); })) << "the addresses were not asked";
    rig.loop.runUntilIdle();
    EXPECT_EQ(client->routes()->known().local, std::vector<std::string>{});

    impostor.clearSeen();
    realAnswers = true;
    client->routes()->networkChanged();
    std::optional<bool> read;
    auto task = platform::spawn(rig.loop, [](kit::HubClient& c, std::optional<bool>& out) -> asio::awaitable<void> {
        out = static_cast<bool>(co_await kit::usage(c));
    }(*client, read));
    ASSERT_TRUE(rig.loop.runUntil([&] { return realAsked > 0; })) << "the saved hub was not asked";
    // Well past any head start the race gives another address, in the clock the race runs on.
    for (int i = 0; i < 10; ++i) {
        rig.clock.advance(platform::Duration(1));
        rig.loop.runUntilIdle();
    }
    answer.set_value();
    ASSERT_TRUE(rig.loop.runUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(*read);
    EXPECT_EQ(impostor.seen().size(), 0u) << "the impostor was asked: " << impostor.seen().front().path;
    const std::string bearer = std::string("Bearer ") + test::otherKey;
    for (const auto& seen : impostor.seen()) EXPECT_NE(seen.header("Authorization"), bearer) << seen.path;
    EXPECT_EQ(real.seen("/api/v1/actions/usage.read").size(), 1u);
    signals.reset();
}

}  // namespace
}  // namespace velto::widgets
