#include <set>
#include <stdexcept>
#include <string>
#include <vector>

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

// Held notices run when the outermost hold ends; an observer that throws doesn't stop the others, and its
// exception reaches the one who ended the hold, as it would without a hold.
TEST(NoticeHoldTest, AThrowingObserverIsHandedToTheCallerOnceAllWereTold) {
    std::vector<std::string> heard;
    NoticeHold outer;
    {
        NoticeHold inner;
        NoticeHold::give([&] { heard.push_back("one"); });
        NoticeHold::give([&] {
            heard.push_back("two");
            // Given while the held ones run: it joins the queue.
            NoticeHold::give([&] { heard.push_back("late"); });
            throw std::runtime_error("observer failed");
        });
        NoticeHold::give([&] { throw std::logic_error("second failure"); });
        NoticeHold::give([&] { heard.push_back("three"); });
        inner.end();
        EXPECT_TRUE(heard.empty()) << "an inner hold tells nobody";
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_THROW(outer.end(), std::runtime_error);
    EXPECT_EQ(heard, (std::vector<std::string>{"one", "two", "three", "late"}));

    // The hold is over: a notice runs at once, and a throwing one reaches its caller directly.
    heard.clear();
    NoticeHold::give([&] { heard.push_back("now"); });
    EXPECT_EQ(heard, (std::vector<std::string>{"now"}));
    EXPECT_THROW(NoticeHold::give([] { throw std::runtime_error("direct"); }), std::runtime_error);
}

// A hold left by an exception still tells its observers; the exception on its way is the one that leaves.
TEST(NoticeHoldTest, AHoldLeftByAnExceptionStillTellsAndKeepsThatException) {
    std::vector<std::string> heard;
    const auto work = [&] {
        NoticeHold hold;
        NoticeHold::give([&] { heard.push_back("told"); });
        NoticeHold::give([] { throw std::logic_error("observer failed"); });
        throw std::runtime_error("work failed");
    };
    EXPECT_THROW(work(), std::runtime_error);
    EXPECT_EQ(heard, (std::vector<std::string>{"told"}));
    heard.clear();
    NoticeHold::give([&] { heard.push_back("now"); });
    EXPECT_EQ(heard, (std::vector<std::string>{"now"}));
}

}  // namespace
}  // namespace velto::platform
