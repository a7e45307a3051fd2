/*
 * Checks how hubs announced on the local network become a list with addresses, and how a typed
 * address and code become a join request. A fake browser keeps the handlers it was started with,
 * and the tests call them as the network would. Those reports reach the model through the main
 * loop, so the loop must run before the model is looked at. The address, request and scheme rules
 * are tables of input and expected result. The last test takes the model and the loop away while
 * the browser still reports.
 */
#include <gtest/gtest.h>

#include "VeltoConnect/home/HubsOnNetwork.h"

namespace velto::connect {
namespace {

using Record = std::map<std::string, std::string>;
using State = kit::ServiceBrowser::State;

// The test plays the browser's callbacks.
struct FakeBrowser : kit::ServiceBrowser {
    // Filled by start(); the tests call these directly in the network's place.
    Handlers handlers;
    bool cancelled = false;
    void start(Handlers h) override { handlers = std::move(h); }
    // Only noted. The handlers stay usable, so a test can send a report after the cancel.
    void cancel() override { cancelled = true; }
};

// The browsers and types lists stand before the model because its factory writes to them. The
// factory captures this rig, so the rig must not move.
struct NetworkRig {
    platform::MainLoop loop;
    std::vector<std::shared_ptr<FakeBrowser>> browsers;
    std::vector<std::string> types;
    // Each browse asks for a new browser, so the size of the list tells how many browses were
    // begun.
    HubsOnNetwork model{loop, [this](const std::string& type) {
                            types.push_back(type);
                            browsers.push_back(std::make_shared<FakeBrowser>());
                            return browsers.back();
                        }};
    int changes = 0;
    NetworkRig() { model.onChange([this] { ++changes; }); }
    // Gives the latest browser. A browse must have been started first, since back() on an empty
    // vector is undefined.
    FakeBrowser& browser() { return *browsers.back(); }
    // Hands over a whole list, not an addition, and runs the loop so that the model has taken it
    // in on return.
    void report(std::vector<kit::ServiceBrowser::Result> results) {
        browser().handlers.results(std::move(results));
        loop.runUntilIdle();
    }
    // Without a code the state comes with no error at all.
    void state(State s, std::optional<int> code = std::nullopt) {
        browser().handlers.state(s, code ? std::optional(kit::ServiceBrowser::Error{*code, "x"}) : std::nullopt);
        loop.runUntilIdle();
    }
};

// A port of nullopt leaves the key out, which keeps a missing port apart from an empty one.
Record txt(std::string id, std::string host, std::optional<std::string> port) {
    Record r{{"id", std::move(id)}, {"host", std::move(host)}};
    if (port) r["port"] = *port;
    return r;
}

// A hub needs a name, an id, a usable host and a port from 1 to 65535.
TEST(HubOnNetwork, ReadsTheTxtRecordByTheDiscoveryRules) {
    struct Case {
        Record record;
        std::optional<std::string> address;
    };
    // The port is read as a number and written back plainly, so "+80" and "080" both give 80,
    // while "80a" is refused whole. A host with an underscore or a bare IPv6 address is refused.
    const Case cases[] = {
        {txt("a1", "192.168.1.20", "7480"), "http://192.168.1.20:7480"},
        {txt("a1", "studio.local", "+80"), "http://studio.local:80"},
        {txt("a1", "studio.local", "080"), "http://studio.local:80"},
        {txt("a1", "studio.local", "0"), std::nullopt},
        {txt("a1", "studio.local", "65536"), std::nullopt},
        {txt("a1", "studio.local", ""), std::nullopt},
        {txt("a1", "studio.local", "80a"), std::nullopt},
        {txt("a1", "studio.local", std::nullopt), std::nullopt},
        {txt("", "studio.local", "80"), std::nullopt},
        {Record{{"host", "studio.local"}, {"port", "80"}}, std::nullopt},
        {Record{{"id", "a1"}, {"port", "80"}}, std::nullopt},
        {txt("a1", "my_hub.local", "80"), std::nullopt},
        {txt("a1", "fe80::1", "80"), std::nullopt},
        {txt("a1", "", "80"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto hub = HubOnNetwork::from("Kitchen", c.record);
        // A refused record compares as nullopt, so one line covers both outcomes.
        EXPECT_EQ(hub ? std::optional(hub->address) : std::nullopt, c.address);
        if (hub) {
            EXPECT_EQ(hub->name, "Kitchen");
            EXPECT_EQ(hub->id, "a1");
        }
    }
}

TEST(HubsOnNetwork, KeepsTheBrowsersListAndAnnouncesOnlyChanges) {
    NetworkRig rig;
    rig.model.start();
    rig.model.start();  // one browse at a time
    ASSERT_EQ(rig.browsers.size(), 1u);
    EXPECT_EQ(rig.types, std::vector<std::string>{"_velto._tcp"});
    // Two of the four stay: "Bad" has an underscore in its host, and the last result has no name.
    rig.report({{"Kitchen", txt("a1", "k.local", "7480")}, {"Twin", txt("a1", "k.local", "7480")},
                {"Bad", txt("b", "x_y", "1")}, {std::nullopt, txt("c", "c.local", "1")}});
    ASSERT_EQ(rig.model.found().size(), 2u);  // equal records both stay
    EXPECT_EQ(rig.model.found()[1].name, "Twin");
    const int changes = rig.changes;
    // The unusable results are gone from this report, but the hubs that come out of it are the
    // same, so no change is announced.
    rig.report({{"Kitchen", txt("a1", "k.local", "7480")}, {"Twin", txt("a1", "k.local", "7480")}});
    EXPECT_EQ(rig.changes, changes);
    rig.model.stop();
    EXPECT_TRUE(rig.browser().cancelled);
    EXPECT_TRUE(rig.model.found().empty());
    EXPECT_FALSE(rig.model.looking());
    rig.report({{"Late", txt("z", "z.local", "1")}});  // a stopped browse reports nothing
    EXPECT_TRUE(rig.model.found().empty());
}

// Follows the refusal flag through the states. It is set by policyDenied, whether the browse waits
// or fails, and lifted by a later state without it.
TEST(HubsOnNetwork, RefusalAndFailure) {
    NetworkRig rig;
    rig.model.start();
    rig.report({{"Kitchen", txt("a1", "k.local", "7480")}});
    // Waiting is not the end: the browse goes on and can still become ready.
    rig.state(State::waiting, kit::ServiceBrowser::policyDenied);
    EXPECT_TRUE(rig.model.notAllowed());
    EXPECT_TRUE(rig.model.looking());
    rig.state(State::ready);
    EXPECT_FALSE(rig.model.notAllowed());
    rig.state(State::failed, -1);  // any other failure ends the browse quietly
    EXPECT_FALSE(rig.model.notAllowed());
    EXPECT_FALSE(rig.model.looking());
    EXPECT_TRUE(rig.model.found().empty());
    rig.model.start();
    // The failed browse is over, so this start makes a second browser, where a start during a
    // browse makes none.
    EXPECT_EQ(rig.browsers.size(), 2u);
    rig.state(State::failed, kit::ServiceBrowser::policyDenied);
    EXPECT_TRUE(rig.model.notAllowed());  // survives until a later state says otherwise
    // Starting again does not lift the refusal by itself; no state has come from the new browser
    // yet.
    rig.model.start();
    EXPECT_TRUE(rig.model.notAllowed());
}

TEST(JoinRequest, BuildsHubCodeAndTime) {
    // The fraction shows that the time is cut and not rounded: 05.75 s is written as 05.
    const auto at = platform::Date::fromUnix(1772357405.75);  // 2026-03-01T09:30:05.75Z
    struct Case {
        std::string address, code;
        std::optional<std::string> hub, codeOut;
    };
    // A typed code is trimmed and wins over the one in the address, which serves only when the
    // field is blank. The hub keeps scheme, host and port and loses path, query and fragment.
    // Another scheme, or no code from either place, gives no request.
    const Case cases[] = {
        {"192.168.1.20:7480", "  AB-12 \n", "http://192.168.1.20:7480", "AB-12"},
        {"http://192.168.1.20:7480/join?x=1&code=QR-9", "", "http://192.168.1.20:7480", "QR-9"},
        {"http://192.168.1.20:7480/join?code=QR-9", "typed", "http://192.168.1.20:7480", "typed"},
        {"velto.example.com/join?code=A", "", "https://velto.example.com", "A"},
        {"studio.local", "c", "http://studio.local", "c"},
        {"studio", "c", "http://studio", "c"},
        {"10.0.0.7", "c", "http://10.0.0.7", "c"},
        {"10.0.0.300", "c", "https://10.0.0.300", "c"},
        {"https://hub.example.com:8443/x?y#z", "c", "https://hub.example.com:8443", "c"},
        {"velto://join?code=A", "", std::nullopt, std::nullopt},
        {"ftp://hub.example.com", "c", std::nullopt, std::nullopt},
        {"", "c", std::nullopt, std::nullopt},
        {"studio.local", "", std::nullopt, std::nullopt},
        {"studio.local/join?other=1", " ", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = joinRequest(c.address, c.code, at);
        EXPECT_EQ(r ? std::optional(r->at("hub")) : std::nullopt, c.hub) << c.address;
        EXPECT_EQ(r ? std::optional(r->at("code")) : std::nullopt, c.codeOut) << c.address;
        if (r) {
            EXPECT_EQ(r->at("at"), "2026-03-01T09:30:05Z");
            // Hub, code and time, and nothing else.
            EXPECT_EQ(r->size(), 3u);
        }
    }
}

TEST(JoinRequest, GuessesTheScheme) {
    const std::pair<std::string, std::string> cases[] = {
        {"studio.local", "http"}, {"Studio.LOCAL", "http"}, {"localhost", "http"},   {"studio", "http"},
        {"10.0.0.7", "http"},     {"[fe80::1]", "http"},    {"10.0.0.300", "https"}, {"hub.example.com", "https"},
        {"1.2.3", "https"},
    };
    for (const auto& [host, scheme] : cases) EXPECT_EQ(guessedScheme(host), scheme) << host;
}

// The browser's thread may report after the model and then its loop have gone: the reports are dropped.
TEST(HubsOnNetwork, ReportsAfterTheModelAndTheLoopHaveGoneAreDropped) {
    // Held outside the block, so the browser and its handlers outlive the model and the loop.
    std::shared_ptr<FakeBrowser> browser;
    {
        auto loop = std::make_unique<platform::MainLoop>();
        auto model = std::make_unique<HubsOnNetwork>(*loop, [&](const std::string&) {
            browser = std::make_shared<FakeBrowser>();
            return browser;
        });
        model->start();
        ASSERT_TRUE(browser);
        // The loop is never run, so this report is still undelivered when the model goes on the
        // next line.
        browser->handlers.results({kit::ServiceBrowser::Result{"Studio", txt("a1", "studio.local", "7480")}});
        model.reset();
        // The model has gone but the loop is still there.
        browser->handlers.state(State::ready, std::nullopt);
        loop.reset();
    }
    // Now both have gone. The test passes if these calls return without touching either.
    browser->handlers.results({kit::ServiceBrowser::Result{"Studio", txt("a1", "studio.local", "7480")}});
    browser->handlers.state(State::failed, kit::ServiceBrowser::Error{1, "gone"});
}

}  // namespace
}  // namespace velto::connect
