/*
 * Runs two hub calls, one that looks at a computer and one that lists the devices holding keys,
 * against a hub that records requests and gives canned replies. Each test first checks the request
 * and a full fixture reply, then goes through short replies with missing or odd values. The two
 * readers differ in strictness: a look falls back field by field, while the device list fails as a
 * whole when an entry lacks a usable name or kind.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/log/LogCapture.h"
#include "VeltoKit/computers/ComputerLook.h"
#include "VeltoKit/computers/DeviceKeys.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/LoopbackHub.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

using platform::Date;

std::string fixture(const char* name) { return test::readWholeFile(test::sourceDir() / "tests/fixtures/devices" / name); }

// The parse result is dereferenced unchecked, so the text must be a valid hub time.
Date at(const char* text) { return *platform::json::parseHubTime(text); }

TEST(ComputerLook, SendsTheMachineAloneAndReadsEachFieldOnItsOwn) {
    test::RecordingHub hub;
    hub.reply("computer.look", fixture("look-done.json"));
    auto look = test::runToEnd(lookAtComputer(hub, "m1"));
    ASSERT_TRUE(look.ok());
    // Counted before the table below, since calls keeps growing with every further request to the
    // same hub.
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "computer.look");
    EXPECT_EQ(platform::json::text(hub.calls[0].input), R"({"machine":"m1"})");
    EXPECT_FALSE(hub.calls[0].timeout);
    EXPECT_EQ(look.value().state, SwitchState::done);
    EXPECT_EQ(look.value().machine, "studio");
    ASSERT_TRUE(look.value().reading);
    EXPECT_EQ(look.value().reading->facts.kind(), DeviceKind::desktop);
    EXPECT_EQ(look.value().reading->isOpen("com.x.notes"), true);

    // A field of the wrong type falls back to its default without harming its neighbours. State
    // words are matched by exact case, so "DONE" reads as unknown while detail and machine are
    // kept. A reading needs a facts object: without one the reading is dropped, but an empty one
    // is enough to keep it.
    struct Case {
        const char* what;
        const char* reply;
        DeviceLook look;
    } cases[] = {
        {"empty", "{}", DeviceLook{}},
        {"DONE is no word of it", R"({"state":"DONE","detail":"d","machine":"m"})",
         DeviceLook{SwitchState::unknown, "d", "m", std::nullopt}},
        {"a state that isn't text", R"({"state":1,"detail":null,"machine":7})", DeviceLook{}},
        {"a reading without facts", R"({"state":"failed","detail":"asleep","machine":"m","reading":{"at":"2026-05-01T10:00:00Z"}})",
         DeviceLook{SwitchState::failed, "asleep", "m", std::nullopt}},
        {"a reading with empty facts", R"({"reading":{"facts":{}}})",
         DeviceLook{SwitchState::unknown, "", "", DeviceReading{std::nullopt, DeviceFacts::nothing, std::nullopt}}},
    };
    for (const auto& c : cases) {
        hub.reply("computer.look", c.reply);
        auto read = test::runToEnd(lookAtComputer(hub, "m1"));
        ASSERT_TRUE(read.ok()) << c.what;
        EXPECT_EQ(read.value(), c.look) << c.what;
    }
    // Leniency ends at the outer shape: "{}" reads as an empty look, an array is a decoding
    // failure.
    hub.reply("computer.look", "[]");
    EXPECT_TRUE(test::failedToDecode(test::runToEnd(lookAtComputer(hub, "m1"))));
    // The hub's own refusal must come through unchanged, not turned into an empty look or a
    // decoding failure.
    hub.fail("computer.look", HubError::refused());
    auto refused = test::runToEnd(lookAtComputer(hub, "m1"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), HubFailure(HubError::refused()));
}

TEST(DeviceKeys, ReadsNineFieldsAndNothingElse) {
    // Created before the first call, so the check at the end covers the log lines of every read in
    // this test.
    platform::LogCapture log;
    test::RecordingHub hub;
    hub.reply("computer.list", fixture("keys.json"));
    auto devices = test::runToEnd(keyedDevices(hub));
    ASSERT_TRUE(devices.ok());
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "computer.list");
    EXPECT_EQ(platform::json::text(hub.calls[0].input), "{}");
    EXPECT_FALSE(hub.calls[0].timeout);
    std::vector<KeyedDevice> expected{
        {"Studio", "mac", "invite", true, at("2026-01-02T03:04:05Z"), at("2026-05-01T10:00:00.250Z"),
         at("2026-05-01T09:00:00Z"), true, at("2026-04-30T08:00:00Z")},
        {"Phone", "iphone", "setup", false, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
    };
    EXPECT_EQ(devices.value(), expected);

    // Only name and kind have to be right. Odd optional values fall back: "yes" and 1 are not
    // booleans and read as false, "last week" gives no time, and a joinedBy that is not text
    // becomes "setup".
    struct Case {
        const char* what;
        const char* reply;
        std::vector<KeyedDevice> devices;
    } cases[] = {
        {"an empty list", R"({"devices":[]})", {}},
        {"odd optional values",
         R"({"devices":[{"name":"A","kind":"k","removable":"yes","since":"last week","thisDevice":1,"joinedBy":4}]})",
         {{"A", "k", "setup", false, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt}}},
        {"one device, two keys", R"({"devices":[{"name":"A","kind":"mac"},{"name":"A","kind":"phone"}]})",
         {{"A", "mac", "setup", false, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
          {"A", "phone", "setup", false, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt}}},
    };
    for (const auto& c : cases) {
        hub.reply("computer.list", c.reply);
        auto read = test::runToEnd(keyedDevices(hub));
        ASSERT_TRUE(read.ok()) << c.what;
        EXPECT_EQ(read.value(), c.devices) << c.what;
    }
    // Both entries stay in the list, yet they share an id because it does not take the differing
    // kind into account. The id alone cannot tell these two apart.
    EXPECT_EQ(cases[2].devices[0].id(), cases[2].devices[1].id());

    // One bad entry fails the whole list, even after a good one: B has no kind, so A is not
    // returned either. Two replies carry a key, to prove that the failure does not repeat it.
    for (const char* bad : {R"({})", R"({"devices":[{"name":"A","kind":"k"},{"name":"B","key":"vk_live_x"}]})",
                            R"({"devices":[{"name":5,"kind":"k","key":"vk_live_x"}]})", R"({"devices":{}})"}) {
        hub.reply("computer.list", bad);
        auto read = test::runToEnd(keyedDevices(hub));
        // Has to stop the test on a mismatch, because std::get on the next line throws if the
        // failure is not a DecodeError.
        ASSERT_TRUE(test::failedToDecode(read)) << bad;
        EXPECT_EQ(std::get<platform::json::DecodeError>(read.error()).message().find("vk_live"), std::string::npos) << bad;
    }
    for (const auto& line : log.messages()) EXPECT_EQ(line.find("vk_live"), std::string::npos) << line;
}

}  // namespace
}  // namespace velto::kit
