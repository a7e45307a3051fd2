#include <set>

#include <gtest/gtest.h>

#include "Platform/dispatch/ChangeTracking.h"

namespace velto::platform {
namespace {

struct Box {
    Observed observed;
    int value = 0;
    int get() const {
        observed.read();
        return value;
    }
    void set(int v) {
        value = v;
        observed.changed();
    }
};

TEST(ChangeTrackingTest, OneCallBackAtTheFirstChangeOfWhatWasRead) {
    Box a, b, unread;
    int calls = 0;
    auto tracking = Tracking::run([&] { (void)(a.get() + b.get() + a.get()); }, [&] { ++calls; });
    EXPECT_TRUE(tracking.armed());
    unread.set(1);
    EXPECT_EQ(calls, 0);
    b.set(2);
    a.set(3);
    b.set(4);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tracking.armed());

    // Reads outside a build are not recorded; a new build arms again.
    (void)a.get();
    auto again = Tracking::run([&] { (void)a.get(); }, [&] { ++calls; });
    b.set(5);
    EXPECT_EQ(calls, 1);
    a.set(6);
    EXPECT_EQ(calls, 2);
}

TEST(ChangeTrackingTest, DroppedOrNestedTrackings) {
    Box a, b;
    int outer = 0, inner = 0;
    {
        auto dropped = Tracking::run([&] { (void)a.get(); }, [&] { ++outer; });
    }
    a.set(1);
    EXPECT_EQ(outer, 0);

    Tracking nested;
    auto tracking = Tracking::run(
        [&] {
            (void)a.get();
            nested = Tracking::run([&] { (void)b.get(); }, [&] { ++inner; });
        },
        [&] { ++outer; });
    b.set(2);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 0);
    tracking.cancel();
    a.set(3);
    EXPECT_EQ(outer, 0);
}

TEST(ChangeTrackingTest, AnObservedValueTellsOnlyOfADifferentValue) {
    ObservedValue<std::set<int>> held;
    int calls = 0;
    auto rearm = [&] { return Tracking::run([&] { (void)held.get(); }, [&] { ++calls; }); };
    auto tracking = rearm();
    EXPECT_FALSE(held.set({}));
    EXPECT_FALSE(held.update([](std::set<int>& s) { return s.erase(1) > 0; }));
    EXPECT_EQ(calls, 0) << "nothing differs";
    EXPECT_TRUE(held.update([](std::set<int>& s) { return s.insert(1).second; }));
    EXPECT_EQ(calls, 1);

    // The model's own look, through `held`, is no read: only the build that read through `get` hears.
    auto looked = Tracking::run([&] { (void)held.held(); }, [&] { calls += 10; });
    tracking = rearm();
    EXPECT_TRUE(held.set({2}));
    EXPECT_EQ(held.get(), std::set<int>{2});
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace velto::platform
