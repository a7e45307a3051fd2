/*
 * Checks what is concluded from a device's facts and readings: its kind, whether it can sleep, how
 * much disk is used, whether a reading is current and whether an app is open. It also covers the
 * time words and the open or closed state of folds. Several answers have three values, with an
 * empty optional for not known, and the tests keep that apart from a plain no. Time words depend
 * on a style shared by the whole process, which the fixture sets before each of its tests.
 */
#include <limits>

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/devices/DeviceReading.h"
#include "VeltoKit/devices/Folds.h"
#include "VeltoKit/devices/Lasted.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using test::mustRead;
using Battery = DeviceFacts::Battery;

// Time words follow the process's one style; these tests read them in the relative style.
class DeviceWords : public ::testing::Test {
protected:
    void SetUp() override { TimeShown::shared().setStyle(TimeShown::Style::relative); }
    const Date now = Date::fromUnix(1'800'000'000);
};

DeviceFacts facts(std::optional<std::string> name, std::string id, Battery battery = {}) {
    DeviceFacts f;
    // With neither an id nor a name the model is left out, which is how the rows without a model
    // are made.
    if (!id.empty() || name) f.model = DeviceFacts::Model{std::move(id), std::move(name)};
    f.battery = battery;
    return f;
}

TEST_F(DeviceWords, KindByTheModelsWordsElseTheBattery) {
    struct Case {
        const char* what;
        DeviceFacts facts;
        std::optional<DeviceKind> kind;
    } cases[] = {
        {"MacBookPro18,1 alone", facts(std::nullopt, "MacBookPro18,1"), DeviceKind::laptop},
        {"Mac mini, any case", facts("MAC Mini", "Mac14,3"), DeviceKind::desktop},
        {"iMac", facts("iMac", "iMac21,1"), DeviceKind::desktop},
        {"Mac Studio", facts("Mac Studio", "Mac13,1"), DeviceKind::desktop},
        {"a tab is no space: left to the battery", facts("Mac\tmini", "X1", Battery::present(50, false, true)),
         DeviceKind::laptop},
        {"a tab and no battery word", facts("Mac\tmini", "X1"), std::nullopt},
        {"no model, a battery", facts(std::nullopt, "", Battery::present(10, true, true)), DeviceKind::laptop},
        {"no model, no battery", facts(std::nullopt, "", Battery{Battery::Case::none}), DeviceKind::desktop},
        {"no model, not checked", facts(std::nullopt, ""), std::nullopt},
        {"other words, no battery", facts("ThinkPad", "T14", Battery{Battery::Case::none}), DeviceKind::desktop},
    };
    for (const auto& c : cases) EXPECT_EQ(c.facts.kind(), c.kind) << c.what;
    EXPECT_EQ(deviceKindFromRaw("laptop"), DeviceKind::laptop);
    EXPECT_EQ(deviceKindFromRaw("Laptop"), std::nullopt);
}

TEST_F(DeviceWords, SleepAndUsedBytes) {
    auto desktop = [](std::optional<std::int64_t> power, std::optional<std::int64_t> battery, bool settings = true) {
        DeviceFacts f = facts("Mac mini", "Mac14,3");
        if (settings) f.sleep = DeviceFacts::Sleep{power, battery};
        return f;
    };
    struct Case {
        const char* what;
        DeviceFacts facts;
        std::optional<bool> canSleep;
    } cases[] = {
        {"a laptop, whatever its settings", [] { auto f = facts("MacBook Air", "M"); f.sleep = DeviceFacts::Sleep{0, 0}; return f; }(), true},
        {"onPower 0, onBattery none", desktop(0, std::nullopt), false},
        {"onPower 10", desktop(10, std::nullopt), true},
        {"onBattery 5 only", desktop(std::nullopt, 5), true},
        {"both none", desktop(std::nullopt, std::nullopt), std::nullopt},
        {"no settings", desktop(1, 1, false), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.facts.canSleep(), c.canSleep) << c.what;

    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    constexpr auto bottom = std::numeric_limits<std::int64_t>::min();
    struct Disk {
        std::int64_t total, free, used;
    } disks[] = {{100, 40, 60}, {100, 140, 0}, {5, 5, 0}, {top, bottom, top}, {0, bottom, top}, {bottom, top, 0},
                 {top, -1, top}};
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    for (const auto& d : disks)
        EXPECT_EQ((DeviceFacts::Disk{d.total, d.free}.usedBytes()), d.used) << d.total << " " << d.free;
    EXPECT_EQ(mustRead<DeviceFacts>("{}"), DeviceFacts::nothing);
}

TEST_F(DeviceWords, AReadingIsCurrentFromAMinuteAheadToUnderTwentyMinutes) {
    struct Case {
        double age;
        bool current;
    } cases[] = {{-61, false}, {-60, true}, {-30, true}, {0, true}, {1199, true}, {1200, false}};
    for (const auto& c : cases) {
        DeviceReading r{now - Duration(c.age), {}, std::nullopt};
        EXPECT_EQ(r.isCurrent(true, now), c.current) << c.age;
        // A false first argument overrules even a fresh reading.
        EXPECT_FALSE(r.isCurrent(false, now)) << c.age;
    }
    EXPECT_FALSE((DeviceReading{std::nullopt, {}, std::nullopt}.isCurrent(true, now)));
}

TEST_F(DeviceWords, LastReportedLineAndOpenApps) {
    EXPECT_EQ((DeviceReading{std::nullopt, {}, std::nullopt}.lastReportedLine(now)), "Last reported");
    EXPECT_EQ((DeviceReading{now - Duration(300), {}, std::nullopt}.lastReportedLine(now)), "Last reported 5 min ago");

    // Without a list of running apps the answer is unknown, whereas an empty list is a firm no.
    auto noWord = mustRead<DeviceReading>(R"({"facts":{}})");
    EXPECT_EQ(noWord.isOpen("com.x"), std::nullopt);
    auto none = mustRead<DeviceReading>(R"({"facts":{},"running":[]})");
    EXPECT_EQ(none.isOpen("com.x"), false);
    auto some = mustRead<DeviceReading>(R"({"facts":{},"running":[{"id":"com.x","name":"X"},{"id":"com.y"}]})");
    EXPECT_EQ(some.isOpen("com.x"), true);
    EXPECT_EQ(some.isOpen("COM.X"), false);
    // This row had no name, so it was dropped on reading and its app counts as not open.
    EXPECT_EQ(some.isOpen("com.y"), false);
}

TEST_F(DeviceWords, AgoIsTheUsersTimeWords) {
    EXPECT_EQ(ago(std::nullopt, now), "never");
    EXPECT_EQ(ago(now - Duration(7200), now), "2 hr ago");
    // The style is shared by the process, so it has to be put back below or later tests would read
    // other words. The check between does not stop the test when it fails, so the reset still
    // runs.
    TimeShown::shared().setStyle(TimeShown::Style::both);
    EXPECT_NE(ago(now - Duration(7200), now).find("2 hr ago · "), std::string::npos);
    TimeShown::shared().setStyle(TimeShown::Style::relative);
}

TEST(Folds, InSequence) {
    Folds folds;
    // Until something is set for all, the second argument decides as the fold's own default.
    EXPECT_TRUE(folds.isOpen("a", true));
    EXPECT_FALSE(folds.isOpen("a", false));
    folds.toggle("a");
    EXPECT_FALSE(folds.isOpen("a", true));
    EXPECT_TRUE(folds.isOpen("b", true));
    // Setting all forgets the single flips and overrules the defaults: "b" is closed now although
    // its default says open.
    folds.setAll(false);
    EXPECT_TRUE(folds.flipped.empty());
    EXPECT_FALSE(folds.isOpen("a", true));
    EXPECT_FALSE(folds.isOpen("b", true));
    folds.toggle("b");
    EXPECT_TRUE(folds.isOpen("b", false));
    EXPECT_FALSE(folds.isOpen("a", true));
    // A second toggle takes the id out again and leaves no trace, so the state equals one that was
    // never toggled.
    folds.toggle("b");
    EXPECT_EQ(folds, (Folds{{}, false}));
}

}  // namespace
}  // namespace velto::kit
