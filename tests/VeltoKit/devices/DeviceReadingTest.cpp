/*
 * Checks how a device's report is read from JSON, how rows are grouped by key, and how a length of
 * time is put into words. In a report a fact stands or falls by itself, so one bad value does not
 * spoil its neighbours, but a reading without a facts object fails as a whole. The grouping and
 * time tests need no JSON and stand apart.
 */
#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/devices/DeviceReading.h"
#include "VeltoKit/devices/Lasted.h"
#include "VeltoKit/devices/RowGroup.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using test::mustRead;
using Battery = DeviceFacts::Battery;

TEST(DeviceFacts, EachFactFallsBackOnItsOwn) {
    EXPECT_EQ(mustRead<DeviceFacts>("{}"), DeviceFacts{});
    struct Case {
        const char* json;
        Battery battery;
    } batteries[] = {
        {R"({})", Battery{}},
        {R"({"battery":null})", Battery{Battery::Case::none}},
        {R"({"battery":{"percent":80.5,"charging":true,"pluggedIn":false}})", Battery::present(80.5, true, false)},
        {R"({"battery":{"percent":80,"charging":true}})", Battery{}},
        {R"({"battery":"full"})", Battery{}},
    };
    for (const auto& c : batteries) EXPECT_EQ(mustRead<DeviceFacts>(c.json).battery, c.battery) << c.json;

    // Disk needs both of its numbers and the model needs its id, so these go entirely. For macOS
    // the version is enough, and the bad build alone is dropped. 8.0 is accepted as the whole
    // number 8.
    auto odd = mustRead<DeviceFacts>(R"({"disk":{"totalBytes":10},"addresses":"10.0.0.1","sleep":{"onPower":"never"},
        "model":{"name":"Mac mini"},"macos":{"version":"15.3","build":7},"chip":"M4","memoryBytes":8.0,"bootedAt":"soon"})");
    EXPECT_FALSE(odd.disk);
    EXPECT_TRUE(odd.addresses.empty());
    EXPECT_FALSE(odd.sleep);
    EXPECT_FALSE(odd.model);
    EXPECT_EQ(odd.macos, (DeviceFacts::MacOS{"15.3", std::nullopt}));
    EXPECT_EQ(odd.chip, "M4");
    EXPECT_EQ(odd.memoryBytes, 8);
    EXPECT_FALSE(odd.bootedAt);
    // Here null for onBattery keeps the sleep settings and leaves that one value empty.
    auto sleep = mustRead<DeviceFacts>(R"({"sleep":{"onPower":0,"onBattery":null},"disk":{"totalBytes":10,"freeBytes":4}})");
    EXPECT_EQ(sleep.sleep, (DeviceFacts::Sleep{0, std::nullopt}));
    EXPECT_EQ(sleep.disk, (DeviceFacts::Disk{10, 4}));
}

TEST(DeviceReading, FactsAreRequiredAndRunningAppsAreReadRowByRow) {
    EXPECT_FALSE(test::read<DeviceReading>(R"({"at":"2026-03-01T10:00:00Z"})"));
    EXPECT_FALSE(test::read<DeviceReading>(R"({"facts":[]})"));
    // No list and an empty list mean different things: null or an object gives no list, while []
    // says that nothing is running.
    auto none = mustRead<DeviceReading>(R"({"facts":{},"running":null,"at":5})");
    EXPECT_FALSE(none.at);
    EXPECT_FALSE(none.running);
    EXPECT_FALSE(mustRead<DeviceReading>(R"({"facts":{},"running":{"id":"a"}})").running);
    EXPECT_EQ(mustRead<DeviceReading>(R"({"facts":{},"running":[]})").running, std::vector<RunningApp>{});
    auto two = mustRead<DeviceReading>(
        R"({"at":"2026-03-01T10:00:00Z","facts":{},"running":[{"id":"a","name":"A"},{"id":"b"},{"id":"c","name":"C"}]})");
    EXPECT_EQ(two.at, Date::fromUnix(1772359200));
    // Row "b" has no name and is left out; the others keep their order.
    EXPECT_EQ(two.running, (std::vector<RunningApp>{{"a", "A"}, {"c", "C"}}));
}

TEST(RowGroups, BucketsInTheGivenOrderThenAsMet) {
    struct Row {
        std::string key;
        int n;
        bool operator==(const Row&) const = default;
    };
    const std::vector<Row> rows{{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}};
    // Keys from the given order come first, then the rest as they turn up in the rows. The
    // repeated "a" makes one bucket and "x", which has no rows, makes none, so the result is a, b,
    // c. Rows inside a bucket keep their order.
    auto buckets = bucket(rows, [](const Row& r) { return r.key; }, {"a", "x", "a"});
    ASSERT_EQ(buckets.size(), 3u);
    EXPECT_EQ(buckets[0], (Bucket<Row>{"a", {{"a", 2}}}));
    EXPECT_EQ(buckets[1], (Bucket<Row>{"b", {{"b", 1}, {"b", 3}}}));
    EXPECT_EQ(buckets[2].id, "c");
    EXPECT_TRUE(bucket(std::vector<Row>{}, [](const Row& r) { return r.key; }, {"a", "b"}).empty());
    // A new key that is also in the order comes out once, at its place in the order.
    auto again = bucket(rows, [](const Row& r) { return r.key; }, {"c", "c"});
    EXPECT_EQ(again[0].id, "c");
    EXPECT_EQ(again.size(), 3u);
}

TEST(Lasted, HowLongWithoutAgo) {
    const Date now = Date::fromUnix(1772359200);
    EXPECT_EQ(lasted(std::nullopt, now), "never");
    EXPECT_EQ(lasted(now - Duration(30), now), "under a minute");
    // A time in the future, as from a clock that runs ahead, counts as just now and not as a
    // negative length.
    EXPECT_EQ(lasted(now + Duration(600), now), "under a minute");
    EXPECT_EQ(lasted(now - Duration(180), now), "3 min");
    EXPECT_EQ(lasted(now - Duration(5 * 3600), now), "5 hr");
    EXPECT_EQ(lasted(now - Duration(3 * 86400), now), "3 days");
}

}  // namespace
}  // namespace velto::kit
