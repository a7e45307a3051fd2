// The asks of the command line and of "velto-connect:" addresses, and the repeat filter.

#include <gtest/gtest.h>

#include "VeltoConnect/app/ConnectLaunch.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

TEST(ConnectAsk, AddressesOfTheSchemeNameAWindow) {
    // The scheme and the key match in either case, and slashes, a query, a user, a port or a
    // fragment around the key are ignored. The key must match as a whole, so "panels" names
    // nothing. A start address gives the welcome window, so a link alone can't set off an install.
    const std::pair<const char*, std::optional<ConnectAsk>> cases[] = {
        {"velto-connect://panel", ConnectAsk::panel},
        {"velto-connect://panel/", ConnectAsk::panel},
        {"velto-connect:/panel/", ConnectAsk::panel},
        {"VELTO-CONNECT://Away/", ConnectAsk::away},
        {"velto-connect:away?x=1", ConnectAsk::away},
        {"velto-connect://panel/start", ConnectAsk::panel},  // with a host, the path isn't read
        {"velto-connect://user@panel:99#start", ConnectAsk::panel},
        {"velto-connect:start", ConnectAsk::welcome},        // never an install at once
        {"velto-connect://start", ConnectAsk::welcome},
        {"velto-connect://panels", std::nullopt},
        {"velto-connect://", std::nullopt},
        {"velto-connect:", std::nullopt},
        {"https://panel", std::nullopt},
        {"velto-connectx://panel", std::nullopt},
        {"panel", std::nullopt},
        {"velto connect://panel", std::nullopt},
        {"velto-connect://%70anel", std::nullopt},           // the key is read as written
    };
    for (const auto& [url, ask] : cases) EXPECT_EQ(askOfURL(url), ask) << url;
}

TEST(ConnectAsk, TheCommandLineAsksForThePanelThenAStart) {
    // The result has a fixed order: the panel comes first although "--start" stands first on the
    // command line.
    EXPECT_EQ(launchAsks({"velto-connect", "--start", "--show-panel"}),
              (std::vector<ConnectAsk>{ConnectAsk::panel, ConnectAsk::start}));
    // Arguments must match exactly: a value after "=", a longer name or a missing "--" makes them
    // no ask.
    EXPECT_EQ(launchAsks({"velto-connect", "--start=1", "--show-panel-now", "start"}), std::vector<ConnectAsk>{});
    for (ConnectAsk ask : {ConnectAsk::panel, ConnectAsk::start, ConnectAsk::away, ConnectAsk::welcome})
        EXPECT_EQ(askNamed(askName(ask)), ask);
    // The delegate accepts "reopen" from a later copy, but it is no ask and so has no name here.
    EXPECT_FALSE(askNamed("reopen"));
}

TEST(ConnectLaunch, ALaunchAtLoginAndATestRun) {
    // The argument decides by itself, even a day after the computer started. Without it the uptime
    // must be below 600 s, and 600 itself is too late.
    EXPECT_TRUE(mainAppDueAtLaunch({"velto-connect", "--at-login"}, Duration(86400)));
    EXPECT_TRUE(mainAppDueAtLaunch({"velto-connect"}, Duration(599.9)));
    EXPECT_FALSE(mainAppDueAtLaunch({"velto-connect"}, Duration(600)));
    // Only the login entry's start is not the person's own: its panel waits for a tray.
    EXPECT_TRUE(panelWaitsForTray({"velto-connect", "--at-login"}));
    EXPECT_FALSE(panelWaitsForTray({"velto-connect", "--at-login=1", "at-login"}));
    EXPECT_FALSE(testRun({{"HOME", "/home/ana"}, {"XVELTO_ROOT", "x"}}));
    // An empty value still makes a test run, as it is the variable's presence that counts. A name
    // that merely contains it, as above, doesn't.
    EXPECT_TRUE(testRun({{"HOME", "/home/ana"}, {"VELTO_ROOT", ""}}));
    // The test desktop keeps one copy per place.
    EXPECT_FALSE(testRun({{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_OPEN", "away"}, {"VELTO_TEST_TALL", "1"}}));
    EXPECT_TRUE(testRun({{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_CONNECT_DIR", "/tmp/c"}}));
}

TEST(AskFilter, TheSameAskWithinASecondIsDropped) {
    AskFilter filter;
    const Date t = Date::fromUnix(1741082400);
    EXPECT_TRUE(filter.accept(ConnectAsk::panel, t));
    EXPECT_FALSE(filter.accept(ConnectAsk::panel, t + Duration(0.999)));
    // The filter compares with the last accepted ask alone, so a different one passes at once and
    // takes its place.
    EXPECT_TRUE(filter.accept(ConnectAsk::away, t + Duration(0.5))) << "another ask";
    // The panel was accepted at 0 s, just 0.6 s earlier, but away came between, so this is no
    // repeat.
    EXPECT_TRUE(filter.accept(ConnectAsk::panel, t + Duration(0.6)));
    // This is 0.9 s after the panel accepted at 0.6 s. The drop must leave that time as it is: if
    // it moved to 1.5 s, the ask at 1.6 s would be dropped too, and a steady run of repeats would
    // never get through.
    EXPECT_FALSE(filter.accept(ConnectAsk::panel, t + Duration(1.5)));
    EXPECT_TRUE(filter.accept(ConnectAsk::panel, t + Duration(1.6))) << "1 s after the last accepted";
    EXPECT_EQ(filter.last()->at, t + Duration(1.6));
}

}  // namespace
}  // namespace velto::connect
