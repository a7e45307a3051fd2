/*
 * Checks how the push delivery report is decoded from JSON, strictly and as a whole. An address
 * may lack a delivery, but a delivery that is present must be complete and well typed, and a
 * refusal must say what was wrong.
 */
#include "Platform/foundation/Json.h"
#include "VeltoKit/push/PushDeliveryReport.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

// A missing delivery and a null one both read as none.
TEST(PushDeliveryReport, ReadsEveryAddressAndItsLastDelivery) {
    auto r = platform::json::decode<PushDeliveryReport>(
        R"({"canSend":true,"addresses":[{"sandbox":true},{"sandbox":false,"delivery":null},)"
        R"({"sandbox":false,"delivery":{"status":410,"accepted":false,"reason":"Unregistered","at":"2024-05-01T10:00:00Z","tries":2}}]})");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(r->canSend);
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(r->addresses.size(), 3u);
    EXPECT_TRUE(r->addresses[0].sandbox);
    EXPECT_FALSE(r->addresses[0].delivery);
    EXPECT_FALSE(r->addresses[1].delivery);
    auto d = *r->addresses[2].delivery;
    EXPECT_EQ(d, (PushDeliveryReport::Delivery{410, false, "Unregistered", *platform::json::parseHubTime("2024-05-01T10:00:00Z"), 2}));
}

// A fault deep inside one address fails the whole report; nothing is skipped.
TEST(PushDeliveryReport, AMissingOrMistypedKeyFailsTheWhole) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"no addresses", R"({"canSend":true})", "addresses"},
        {"a flag as text", R"({"canSend":"yes","addresses":[]})", "canSend"},
        {"a delivery without tries",
         R"({"canSend":true,"addresses":[{"sandbox":true,"delivery":{"status":200,"accepted":true,"reason":"","at":"2024-05-01T10:00:00Z"}}]})",
         "tries"},
        {"a time no form reads",
         R"({"canSend":true,"addresses":[{"sandbox":true,"delivery":{"status":200,"accepted":true,"reason":"","at":"soon","tries":1}}]})",
         "Not an ISO 8601 time: soon"},
    };
    for (const auto& c : cases) {
        auto r = platform::json::decode<PushDeliveryReport>(c.text);
        ASSERT_FALSE(r) << c.name;
        // Looks for the key's name, or the unreadable time itself, inside the message, so the
        // wording around it may change.
        EXPECT_NE(r.error().message().find(c.message), std::string::npos) << c.name << ": " << r.error().message();
    }
}

}  // namespace
}  // namespace velto::kit
