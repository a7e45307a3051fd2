/*
 * Checks how a delivery report becomes one short line and a look, how the latest delivery is
 * picked, how a refusal is put into words, and how the push environment is read from a
 * provisioning profile. The wording tests run in a fixture that pins the present and the time
 * zone, because the line names a clock time and a day. The profile tests need neither: they feed
 * made-up bytes, then a bundle in a temporary folder.
 */
#include "VeltoKit/push/PushDeliveryWords.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

using Delivery = PushDeliveryReport::Delivery;
using Look = PushDeliveryWords::Look;

// Dereferences without a check, so the text must be a time the hub's format can read.
platform::Date at(const char* text) { return *platform::json::parseHubTime(text); }

struct PushWords : ::testing::Test {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone that createTimeZone returns, so nothing here deletes it. It
    // takes status by reference, which is why status is declared first and is already set when the
    // calendar is built.
    icu::GregorianCalendar utc{icu::TimeZone::createTimeZone("UTC"), status};
    platform::Date now = at("2025-03-04T18:00:00Z");

    PushDeliveryWords words(std::optional<PushDeliveryReport> r) { return PushDeliveryWords::make(r, now, utc); }
};

// The rules run from the broadest obstacle to the newest delivery: no report, sending not set up,
// no addresses, no delivery, then the result. The second case holds an accepted delivery and still
// says that Velto can't send, which shows that the order matters. Against a present of 18:00 on 4
// March, 16:31 that day reads "4:31 PM" and 09:05 the day before reads "Yesterday 9:05 AM".
TEST_F(PushWords, FirstRuleThatApplies) {
    Delivery took{200, true, "", at("2025-03-04T16:31:00Z"), 1};
    Delivery refused{410, false, "Unregistered", at("2025-03-03T09:05:00Z"), 2};
    EXPECT_EQ(words(std::nullopt), (PushDeliveryWords{"Can't tell yet", Look::idle}));
    EXPECT_EQ(words(PushDeliveryReport{false, {{true, took}}}),
              (PushDeliveryWords{"Velto can't send alerts: Apple access isn't set up", Look::bad}));
    EXPECT_EQ(words(PushDeliveryReport{true, {}}), (PushDeliveryWords{"This phone isn't on Velto's list yet", Look::idle}));
    EXPECT_EQ(words(PushDeliveryReport{true, {{true, std::nullopt}, {false, std::nullopt}}}),
              (PushDeliveryWords{"Not tested yet", Look::idle}));
    EXPECT_EQ(words(PushDeliveryReport{true, {{true, took}}}),
              (PushDeliveryWords{"Apple took the last one \u00B7 4:31 PM", Look::good}));
    EXPECT_EQ(words(PushDeliveryReport{true, {{true, refused}}}),
              (PushDeliveryWords{"Apple refused the last one \u00B7 Yesterday 9:05 AM: this phone's address has expired",
                                 Look::bad}));
}

// a and b share a time but differ in status and tries, so swapping them shows that the earlier
// address wins. The older delivery stands first in one list and still loses.
TEST_F(PushWords, LatestIsTheGreatestTimeAndTheFirstOnATie) {
    Delivery a{200, true, "", at("2025-03-04T10:00:00Z"), 1};
    Delivery b{0, false, "", at("2025-03-04T10:00:00Z"), 3};
    Delivery old{200, true, "", at("2025-03-01T10:00:00Z"), 1};
    EXPECT_EQ(PushDeliveryReport({true, {{true, old}, {true, a}, {false, b}}}).latest(), a);
    EXPECT_EQ(PushDeliveryReport({true, {{true, b}, {false, a}}}).latest(), b);
    EXPECT_EQ(PushDeliveryReport({true, {{true, std::nullopt}, {true, old}}}).latest(), old);
}

// Known reasons match by exact case and give their own words. For other reasons the status
// decides: 0 means Apple wasn't reached, and 500 and 503 mean trouble at Apple. Failing that, the
// raw reason is shown, or the status number if the reason is empty. So "Shutdown" reads three
// ways, with 503, 410 and 0.
TEST(PushDeliveryWordsReasons, NamedReasonsThenTheStatus) {
    struct Case {
        std::int64_t status;
        const char* reason;
        const char* words;
    } cases[] = {
        {400, "BadDeviceToken", "this phone's address doesn't match this build"},
        {400, "DeviceTokenNotForTopic", "this address belongs to another app"},
        {410, "ExpiredToken", "this phone's address has expired"},
        {403, "MissingProviderToken", "Apple turned away Velto's access"},
        {429, "TooManyProviderTokenUpdates", "too many at once"},
        {413, "PayloadTooLarge", "the alert was too big"},
        {400, "TopicDisallowed", "it named the wrong app"},
        {500, "badDeviceToken", "Apple had trouble"},
        {503, "Shutdown", "Apple had trouble"},
        {410, "Shutdown", "Shutdown"},
        {410, "", "Apple said 410"},
        {0, "Shutdown", "Apple couldn't be reached"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PushDeliveryWords::reasonWords({c.status, false, c.reason, {}, 1}), c.words) << c.reason << c.status;
}

// Surrounds a property list with other bytes, as in a signed profile, so the reader has to find
// where the list starts and ends. The argument is spliced in as raw XML and must be whole key and
// value pairs. The spaces after the hex escapes end them; a following hex digit would be read as
// part of the escape.
std::string profile(const std::string& entitlements) {
    return std::string("\x30\x82\x0b junk before <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>Name</key><string>Velto</string>" +
           entitlements + "</dict></plist>\n\x01\x02 signature after";
}

// Three answers are kept apart: true for development, false for production, and none when the
// profile doesn't say or can't be read. The XML head is not needed to find the list, but its
// closing tag is.
TEST(PushEnvironment, ReadsTheProfilesEnvironment) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<bool> sandbox;
    } cases[] = {
        {"development", profile("<key>Entitlements</key><dict><key>aps-environment</key><string>development</string></dict>"), true},
        {"production", profile("<key>Entitlements</key><dict><key>aps-environment</key><string>production</string></dict>"), false},
        {"no Entitlements", profile("<key>Other</key><dict/>"), std::nullopt},
        {"environment not text", profile("<key>Entitlements</key><dict><key>aps-environment</key><true/></dict>"), std::nullopt},
        {"Entitlements not a dictionary", profile("<key>Entitlements</key><string>x</string>"), std::nullopt},
        {"plist without xml head", "junk<plist version=\"1.0\"><dict><key>Entitlements</key><dict><key>aps-environment</key>"
                                   "<string>development</string></dict></dict></plist>junk", true},
        {"no end", "<plist version=\"1.0\"><dict><key>Entitlements</key><dict/></dict>", std::nullopt},
        {"an array", "<plist version=\"1.0\"><array/></plist>", std::nullopt},
        {"nothing", "just bytes", std::nullopt},
        {"broken xml", "<?xml?><plist><dict><key>a</dict></plist>", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PushEnvironment::isSandbox(c.bytes), c.sandbox) << c.name;
}

// For a bundle the answer is a plain yes or no, so both a missing profile and an unreadable one
// count as not sandbox. The same file is written twice to show that the answer follows what is on
// disk at the time of the call.
TEST(PushEnvironment, ABundleWithoutAProfileIsNotSandbox) {
    test::TempDir dir;
    auto app = dir / "Velto.app";
    std::filesystem::create_directories(app / "Contents/Resources");
    EXPECT_FALSE(PushEnvironment::isSandboxBundle(app));
    dir.write("Velto.app/Contents/Resources/embedded.mobileprovision",
              profile("<key>Entitlements</key><dict><key>aps-environment</key><string>development</string></dict>"));
    EXPECT_TRUE(PushEnvironment::isSandboxBundle(app));
    dir.write("Velto.app/Contents/Resources/embedded.mobileprovision", "<plist>");
    EXPECT_FALSE(PushEnvironment::isSandboxBundle(app));
}

}  // namespace
}  // namespace velto::kit
