// The widget centre's record of reload requests.

#include "Platform/widgetkit/WidgetCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velto::platform {
namespace {

TEST(WidgetCenter, RecordsEachRequestWithItsTimeAndKeepsTheNewest) {
    double seconds = 0;
    WidgetCenter centre([&] { return Date{seconds}; });
    // The clock lambda reads the loop counter, so requests are stamped 0 to kept + 9; the ten
    // oldest drop out, including the only "plan-limits" one, leaving 10 at the front.
    for (; seconds < WidgetCenter::kept + 10; ++seconds) centre.reloadTimelines(seconds == 0 ? "plan-limits" : "x");
    auto reloads = centre.reloads();
    ASSERT_EQ(reloads.size(), WidgetCenter::kept);
    EXPECT_EQ(reloads.front(), (WidgetCenter::Reload{"x", Date{10}}));
    EXPECT_EQ(reloads.back().at, Date{WidgetCenter::kept + 9.0});
}

TEST(WidgetCenter, SafeFromManyThreads) {
    std::atomic<int> stamps = 0;
    // Atomic because the clock may be called from several threads at once.
    WidgetCenter centre([&] { return Date{double(stamps++)}; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 50; ++j) centre.reloadTimelines("plan-limits");
        });
    for (auto& t : threads) t.join();
    // 4 threads of 50 requests make 200, which holds only while `kept` is at least 200.
    EXPECT_EQ(centre.reloads().size(), 200u);
}

}  // namespace
}  // namespace velto::platform
