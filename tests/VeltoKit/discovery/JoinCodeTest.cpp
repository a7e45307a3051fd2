/*
 * Checks how a hub is joined, from loosely typed text to the stored record. Tables pin down the
 * code and the address alone, then the link, whose expected values show the same tidied forms.
 * Later tests take a joined hub's address texts and check how they are ranked, shown, remembered
 * and written as JSON, and the last one checks the limits on key and origin texts. The tests share
 * small helpers but no state.
 */
#include "VeltoKit/discovery/JoinCode.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "VeltoKit/discovery/HubKeyShape.h"
#include "VeltoKit/discovery/JoinLink.h"
#include "VeltoKit/discovery/JoinedHub.h"

namespace velto::kit {
namespace {

using platform::Url;

std::optional<std::string> addressText(std::string_view typed) {
    auto url = JoinCode::address(typed);
    return url ? std::optional(url->text()) : std::nullopt;
}

TEST(JoinCode, TidyReadsCodesTypedAnyWayAndRefusesOthers) {
    struct Case {
        const char* typed;
        std::optional<std::string> want;
    } cases[] = {
        {"abcd efgh", "ABCD-EFGH"},
        {"abcd-efgh", "ABCD-EFGH"},
        {"abcd\u2013efgh", "ABCD-EFGH"},
        {"  ABCDEFGH\n", "ABCD-EFGH"},
        {"AB#CD-EF#GH", "ABCD-EFGH"},
        {"2345-6789", "2345-6789"},
        {"ABCD-EFG", std::nullopt},
        {"ABCD-EFGHJ", std::nullopt},
        {"ABCD-EFG0", std::nullopt},
        {"ABCD-EFG1", std::nullopt},
        {"ABCD-EFGI", std::nullopt},
        {"ABCD-EFGO", std::nullopt},
        {"ABCD-EFG\u00C9", std::nullopt},   // an accented letter survives as a letter, then fails
        {"ABCD-EFGE\u0301", std::nullopt},  // the same, written as a letter and its accent
        {"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417", std::nullopt},  // another script
        {"ABCD-EFG\u0663", std::nullopt},   // a digit of another script
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinCode::tidy(c.typed), c.want) << c.typed;
}

// Where tidy refuses a text, shown drops what can't be in a code and formats the rest, so A0BO
// gives AB. The dash comes only with a fifth letter, and letters past the eighth are cut.
TEST(JoinCode, ShownKeepsOnlyCodeLettersWithADashAfterTheFourth) {
    struct Case {
        const char* typed;
        const char* want;
    } cases[] = {
        {"abc", "ABC"},
        {"abcd", "ABCD"},
        {"abcde", "ABCD-E"},
        {"ABCDEFGHJKLM", "ABCD-EFGH"},
        {"A0BO", "AB"},
        {"ab-cd ef", "ABCD-EF"},
        {"\u00E9\u00E9", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinCode::shown(c.typed), c.want) << c.typed;
}

TEST(JoinCode, AddressReadsOneTypedOrLinkedAddress) {
    struct Case {
        const char* typed;
        std::optional<std::string> want;
    } cases[] = {
        {"192.168.1.20:7480", "http://192.168.1.20:7480"},
        {"https://192.168.1.20:7480/x?y=1", "https://192.168.1.20:7480"},
        {"  http://studio.local:7480/  ", "http://studio.local:7480"},
        {"studio.local:7480", "http://studio.local:7480"},
        {"studio:7480", "http://studio:7480"},
        {"[::1]:7480", "http://[::1]:7480"},
        {"10.0.0.7", "http://10.0.0.7"},
        // A typed public name would otherwise send the code, and get the key back, in the clear.
        {"velto.example.com", "https://velto.example.com"},
        {"velto.example.com:8443/join", "https://velto.example.com:8443"},
        {"10.0.0.300", "https://10.0.0.300"},
        {"http://velto.example.com", "http://velto.example.com"},
        {"ftp://192.168.1.20", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"http://", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(addressText(c.typed), c.want) << c.typed;
}

// Scheme and host match in any letter case, the path is ignored and query values are
// percent-decoded. A bad address is skipped as long as a good one remains, but a bad or absent
// code fails the link. A hub of blanks becomes nullopt, the same as none given.
TEST(JoinLink, ParsesTheCodeTheAddressesAndTheHub) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<JoinLink> want;
    };
    auto home = *Url::parse("http://192.168.1.20:7480");
    auto away = *Url::parse("https://velto.example.com");
    Case cases[] = {
        {"whole", "velto://join?code=abcd-efgh&at=192.168.1.20%3A7480&at=https%3A%2F%2Fvelto.example.com%2Fx&hub=h1",
         JoinLink{"ABCD-EFGH", {home, away}, "h1"}},
        {"capitals", "VELTO://JOIN/some/path?code=ABCDEFGH&at=192.168.1.20:7480", JoinLink{"ABCD-EFGH", {home}, {}}},
        {"one bad address", "velto://join?code=ABCDEFGH&at=ftp%3A%2F%2Fx&at=192.168.1.20:7480",
         JoinLink{"ABCD-EFGH", {home}, {}}},
        {"blank hub", "velto://join?code=ABCDEFGH&at=192.168.1.20:7480&hub=%20%09",
         JoinLink{"ABCD-EFGH", {home}, {}}},
        {"hub trimmed", "velto://join?code=ABCDEFGH&at=192.168.1.20:7480&hub=%20h1%20",
         JoinLink{"ABCD-EFGH", {home}, "h1"}},
        {"first code counts", "velto://join?code=ABCDEFGH&code=nope&at=192.168.1.20:7480",
         JoinLink{"ABCD-EFGH", {home}, {}}},
        {"only a bad address", "velto://join?code=ABCDEFGH&at=ftp%3A%2F%2Fx", std::nullopt},
        {"no address", "velto://join?code=ABCDEFGH&hub=h1", std::nullopt},
        {"bad code", "velto://join?code=ABCD&at=192.168.1.20:7480", std::nullopt},
        {"no code", "velto://join?at=192.168.1.20:7480", std::nullopt},
        {"other host", "velto://chat?code=ABCDEFGH&at=192.168.1.20:7480", std::nullopt},
        {"other scheme", "https://join?code=ABCDEFGH&at=192.168.1.20:7480", std::nullopt},
        {"not a link", "join me", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinLink::parse(c.text), c.want) << c.name;
}

// The hub ID of 1,048,576 letters comes back whole. The long code fails on its length alone, since
// its letters and the address beside it are good.
TEST(JoinLink, AHugeLinkIsReadWithoutTrouble) {
    std::string huge = "velto://join?code=ABCDEFGH&at=192.168.1.20:7480&hub=" + std::string(1 << 20, 'x');
    auto link = JoinLink::parse(huge);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->hubID->size(), std::size_t(1) << 20);
    EXPECT_FALSE(JoinLink::parse("velto://join?code=" + std::string(1 << 20, 'A') + "&at=192.168.1.20"));
}

JoinedHub hubWith(std::vector<std::string> addresses) {
    return JoinedHub{std::move(addresses), "vk_key", "Phone", "h1", "Studio"};
}

std::vector<std::string> texts(const std::vector<Url>& urls) {
    std::vector<std::string> out;
    for (const auto& u : urls) out.push_back(u.text());
    return out;
}

// The ranks are home, then https away, then http away. The input starts with http away, so keeping
// list order would fail, and text that doesn't parse is left out.
TEST(JoinedHub, UrlsPutHomeFirstThenSecureAway) {
    auto hub = hubWith({"http://velto.example.com", "http://192.168.1.20:7480", "https://velto.example.net", "not a url"});
    EXPECT_EQ(texts(hub.urls()),
              (std::vector<std::string>{"http://192.168.1.20:7480", "https://velto.example.net", "http://velto.example.com"}));
}

// The ranking differs from urls(): https away comes first, then home, then http away. Of two home
// addresses the first in the list is shown.
TEST(JoinedHub, ShownAddressPrefersSecureAway) {
    struct Case {
        std::vector<std::string> addresses;
        std::optional<std::string> want;
    } cases[] = {
        {{"http://192.168.1.20:7480", "https://velto.example.com"}, "https://velto.example.com"},
        {{"http://192.168.1.20:7480", "http://studio.local:7480"}, "http://192.168.1.20:7480"},
        {{"http://velto.example.com"}, "http://velto.example.com"},
        {{"http://velto.example.com", "http://studio.local"}, "http://studio.local"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto shown = hubWith(c.addresses).shownAddress();
        EXPECT_EQ(shown ? std::optional(shown->text()) : std::nullopt, c.want);
    }
}

// There is one slot for an away address, and https wins it even when an http one stands earlier in
// the list. Plain http is used when it is the only one away.
TEST(JoinedHub, MemoryKeepsHomeAddressesAndOneAway) {
    platform::Date now{1000};
    auto memory = hubWith({"http://velto.example.com", "http://192.168.1.20:7480", "https://velto.example.net"}).memory(now);
    EXPECT_EQ(memory.id, "h1");
    EXPECT_EQ(memory.name, "Studio");
    EXPECT_EQ(memory.local, std::vector<std::string>{"http://192.168.1.20:7480"});
    EXPECT_EQ(memory.away, "https://velto.example.net");
    EXPECT_EQ(memory.awayKind, std::nullopt);
    EXPECT_EQ(memory.learnedAt, now);
    EXPECT_EQ(memory.workedAt, std::nullopt);
    EXPECT_EQ(hubWith({"http://velto.example.com"}).memory(now).away, "http://velto.example.com");
    EXPECT_EQ(hubWith({"http://192.168.1.20:7480"}).memory(now).away, std::nullopt);
}

// The dump is compared as text, so key order counts: an object that sorts its keys would put hubID
// before key. Missing hub facts are left out, not written as null, and decoding must accept their
// absence.
TEST(JoinedHub, JsonFormRoundTripsAndLeavesOutMissingHubFacts) {
    JoinedHub bare{{"http://192.168.1.20:7480"}, "vk_key", "Phone", {}, {}};
    EXPECT_EQ(bare.write().dump(), R"({"addresses":["http://192.168.1.20:7480"],"key":"vk_key","name":"Phone"})");
    auto whole = hubWith({"http://192.168.1.20:7480"});
    EXPECT_EQ(whole.write().dump(),
              R"({"addresses":["http://192.168.1.20:7480"],"key":"vk_key","name":"Phone","hubID":"h1","hubName":"Studio"})");
    for (const auto& hub : {bare, whole}) EXPECT_EQ(platform::json::decode<JoinedHub>(hub.write().dump()).value(), hub);
    EXPECT_FALSE(platform::json::decode<JoinedHub>(R"({"addresses":[],"key":"vk_key"})"));
}

TEST(HubKeyShape, KeysAndOrigins) {
    // A key is at most 512 bytes: 3 for vk_ and these 509.
    const std::string allowed(509, 'a');
    struct Case {
        std::string text;
        bool key;
    } keys[] = {
        {"vk_" + allowed, true},
        {"vk_" + allowed + "b", false},
        {"vk_aZ09_-", true},
        {"vk_", false},
        {"vk_a.b", false},
        {"vk_a b", false},
        {"xk_abc", false},
        {"vk_\u00E9", false},
    };
    for (const auto& c : keys) EXPECT_EQ(HubKeyShape::isKey(c.text), c.key) << c.text.size();

    struct Origin {
        std::string text;
        bool origin;
    } origins[] = {
        {"http://127.0.0.1:7480", true},
        {"http://[::1]:7480", true},
        {"https://velto.example.com", true},
        {"http://127.0.0.1:7480/", false},
        {"http://me@127.0.0.1:7480", false},
        {"http://127.0.0.1:7480?x=1", false},
        {"http://127.0.0.1:7480#top", false},
        {"ftp://127.0.0.1", false},
        {"http://" + std::string(289, 'a') + ".com", true},
        {"http://" + std::string(290, 'a') + ".com", false},
        {"http://velto_hub.local", false},
    };
    for (const auto& c : origins) EXPECT_EQ(HubKeyShape::isOrigin(c.text), c.origin) << c.text;
}

}  // namespace
}  // namespace velto::kit
