// The widgets' reads while a program of another account listens on the port that the install file names
// (the hub is stopped, or not started yet): the key never goes there, and the widget says why.

#include <gtest/gtest.h>

#include <string>

#include "tests/VeltoMacWidgets/WidgetRig.h"
#include "tests/support/ForeignListener.h"

namespace velto::widgets {
namespace {

TEST(WidgetForeignListener, TheWidgetsNeverSendTheKeyToAnotherAccountsListenerOnTheHubsPort) {
    const struct {
        const char* name;
        bool outside;  // outside the extension, the reads go through a route chooser
    } cases[] = {{"inside the extension", false}, {"outside it, with routes", true}};
    for (const auto& c : cases) {
        test::ForeignListener other;
        if (!other.made()) GTEST_SKIP() << "only root can make another account's listener";
        test::WidgetRig rig;
        if (c.outside) rig.outside();
        rig.install(R"({"port":)" + std::to_string(other.port()) + "}");
        rig.key(test::goodKey);
        auto hub = rig.hub();
        WidgetReadContext context{*hub, *rig.standard, "com.kestrelby.velto.mac.widgets", rig.clock};
        auto read = test::runOnLoop(rig.loop, readLimits(context, "limits"));
        EXPECT_TRUE(read.failed) << c.name;
        EXPECT_FALSE(read.value) << c.name;
        EXPECT_EQ(read.message, std::optional<std::string>("Something else listens on the hub's port on this "
                                                           "computer, so the widget didn't send it the key."))
            << c.name;
        EXPECT_EQ(other.heard().find(test::goodKey), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace velto::widgets
