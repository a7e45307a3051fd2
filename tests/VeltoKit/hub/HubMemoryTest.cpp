/*
 * Pins down what three small value types produce. A RouteChoice turns an address and a failed flag
 * into a header, a HubMemory goes to JSON and back through a MemoryDefaults store, and two
 * HubAbout values give a reason for staleness or none. Saving and loading both go through
 * storageKey, so a change in how it forms keys would lose what was stored before.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAbout.h"
#include "VeltoKit/hub/HubMemory.h"
#include "VeltoKit/hub/RouteChoice.h"

using namespace velto::kit;
using namespace velto::platform;

TEST(RouteChoice, Headers) {
    auto choice = [](const char* u, bool failed) { return RouteChoice{*Url::parse(u), failed}; };
    EXPECT_EQ(choice("http://100.64.0.7:7480", true).header(), "away; home-failed=1");
    EXPECT_EQ(choice("http://100.64.0.7:7480", false).header(), "away");
    EXPECT_EQ(choice("http://192.168.1.20:7480", true).header(), "home");
    EXPECT_EQ(choice("http://127.0.0.1:7480", false).header(), "this-computer");
    // The host is the one that counts as home above, but an ftp address without a port isn't taken
    // for home.
    EXPECT_EQ(choice("ftp://192.168.1.20", false).route(), AddressChoice::Kind::away);
}

TEST(HubMemory, StorageKeyIsShortDigest) {
    for (std::string key : std::vector<std::string>{"", "vk_abc", "vk_" + std::string(200, 'x')}) {
        auto k = HubMemory::storageKey(key);
        // Ten characters of "hubMemory." and twelve hex digits make 22, whether the key has 0
        // characters or 203.
        EXPECT_EQ(k.size(), 22u);
        EXPECT_TRUE(std::regex_match(k, std::regex("hubMemory\\.[0-9a-f]{12}"))) << k;
        EXPECT_EQ(k, HubMemory::storageKey(key));
        // The key itself must not show in the storage key. An empty string is found in any string
        // at position 0, so the empty key looks for a byte that can't occur there instead.
        EXPECT_EQ(k.find(key.empty() ? "\x01" : key), std::string::npos);
    }
    // SHA-256("") begins e3b0c44298fc.
    EXPECT_EQ(HubMemory::storageKey(""), "hubMemory.e3b0c44298fc");
}

TEST(HubMemory, JsonForm) {
    EXPECT_EQ(HubMemory{}.write().dump(), R"({"local":[]})");
    HubMemory idOnly;
    idOnly.id = "hub-1";
    EXPECT_EQ(idOnly.write().dump(), R"({"id":"hub-1","local":[]})");

    MemoryDefaults store;
    // The half second in the first date checks that fractions survive the round trip.
    HubMemory full{"hub-1", "Studio", {"http://192.168.1.20:7480"}, "https://velto.example.com", "custom", Date{100.5}, Date{200}};
    full.save("vk_key", store);
    EXPECT_EQ(HubMemory::load("vk_key", store), full);
    EXPECT_EQ(HubMemory::load("vk_other", store), HubMemory{});

    struct Case {
        const char* stored;
        HubMemory want;
    };
    // A null name reads as no name and the id stays. A missing or mistyped "local", or a mistyped
    // "learnedAt", costs the whole memory instead, so {"id":"x"} alone loads as empty.
    HubMemory nullName;
    nullName.id = "x";
    std::vector<Case> cases{
        {R"({"id":"x"})", HubMemory{}},
        {R"({"id":"x","name":null,"local":[]})", nullName},
        {R"({"local":"nope"})", HubMemory{}},
        {R"({"local":[],"learnedAt":"yesterday"})", HubMemory{}},
        {R"([1,2])", HubMemory{}},
        {R"(not json)", HubMemory{}},
    };
    for (auto& c : cases) {
        // Writes the raw text past save, so that load meets forms save wouldn't produce.
        store.set(HubMemory::storageKey("vk_key"), std::string(c.stored));
        EXPECT_EQ(HubMemory::load("vk_key", store), c.want) << c.stored;
    }
}

TEST(HubAbout, StaleReason) {
    auto at = [](double s) { return Date{s}; };
    // Names compare by their lower-case forms, letters beyond ASCII included.
    const struct {
        const char* home;
        const char* away;
        std::optional<std::string> reason;
    } names[] = {
        {"Studio", "studio", std::nullopt},
        {"Studio", "Attic", "it calls itself Studio, the address for away says Attic"},
        {"\u00c9tudes", "\u00e9tudes", std::nullopt},
        {"\u00c5TTIC \u0394", "\u00e5ttic \u03b4", std::nullopt},
        {"\u00c9tudes", "\u00c8tudes", "it calls itself \u00c9tudes, the address for away says \u00c8tudes"},
    };
    for (const auto& c : names)
        EXPECT_EQ(HubAbout::staleReason(HubAbout{c.home, {}, {}}, HubAbout{c.away, {}, {}}), c.reason)
            << c.home << " / " << c.away;
    EXPECT_FALSE(HubAbout::staleReason(std::nullopt, HubAbout{"Attic", {}, {}}));
    // The home hub is two changes behind in the checks that follow. Its last change must also be
    // more than 120 s older than the other's: 121 s gives a reason, exactly 120 s doesn't.
    HubAbout home{{}, 10, at(43200)};
    EXPECT_EQ(HubAbout::staleReason(home, HubAbout{{}, 12, at(43200 + 121)}),
              "its records stopped at change 10, the address for away is at 12");
    EXPECT_FALSE(HubAbout::staleReason(home, HubAbout{{}, 12, at(43200 + 120)}));
    // Home is ahead here, 12 against 10, so the 1000 s between them don't matter.
    EXPECT_FALSE(HubAbout::staleReason(HubAbout{{}, 12, at(0)}, HubAbout{{}, 10, at(1000)}));
    // Without a time for home's last change the gap can't be measured, so being behind gives no
    // reason.
    EXPECT_FALSE(HubAbout::staleReason(HubAbout{{}, 10, {}}, HubAbout{{}, 12, at(1000)}));
}
