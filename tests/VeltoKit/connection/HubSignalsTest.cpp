/*
 * Checks the small state that HubSignals keeps about the hub: whether it is updating, and by which
 * route it was reached. Replies and times are passed in by hand, so nothing waits on a real clock.
 * The steps within a test build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include "Platform/net/HttpSession.h"
#include "VeltoKit/connection/ConnectionState.h"
#include "VeltoKit/connection/HubSignals.h"

using namespace velto::kit;
using velto::platform::Date;
using velto::platform::HttpResponse;

namespace {
HttpResponse reply(int status, std::optional<std::string> update = {}) {
    HttpResponse r;
    r.status = status;
    // Without a word the header is left out altogether, which is not the same as sending it empty.
    if (update) r.headers.emplace_back("x-velto-update", *update);
    return r;
}
}  // namespace

TEST(HubSignals, UpdateHeaderRule) {
    HubSignals s;
    Date t0{1000};
    auto holding = reply(503, "holding");
    s.answered(&holding, t0);
    // The hold lasts 1800 seconds from the answer, with the end excluded: 1799 is inside, 1800 is
    // not. A time before the answer also counts as inside.
    EXPECT_TRUE(s.updating(t0 + velto::platform::Duration(1799)));
    EXPECT_FALSE(s.updating(t0 + velto::platform::Duration(1800)));
    EXPECT_TRUE(s.updating(t0 - velto::platform::Duration(5)));
    // A 404 without the header, or no response at all, leaves an earlier hold standing.
    auto notFound = reply(404);
    s.answered(&notFound, t0);
    EXPECT_TRUE(s.updating(t0));
    s.answered(nullptr, t0);
    EXPECT_TRUE(s.updating(t0));
    auto otherWord = reply(200, "Holding");
    s.answered(&otherWord, t0);
    EXPECT_FALSE(s.updating(t0));
    // The hold is set again so that the plain 200 below has something to clear.
    s.answered(&holding, t0);
    auto ok = reply(200);
    s.answered(&ok, t0);
    EXPECT_FALSE(s.updating(t0));
}

TEST(HubSignals, RouteAndReset) {
    HubSignals s;
    s.setRoute(ConnectionPlace::away, ConnectionSearch::both, velto::platform::Url::parse("http://100.64.0.7:7480"));
    // Route, search, address, online state and hold are filled in first, so the empty values after
    // the reset prove that it cleared them.
    s.setOnline(true);
    auto holding = reply(503, "holding");
    s.answered(&holding, Date{0});
    EXPECT_EQ(s.place(), ConnectionPlace::away);
    EXPECT_EQ(s.searched(), ConnectionSearch::both);
    EXPECT_EQ(s.via()->text(), "http://100.64.0.7:7480");
    s.reset();
    EXPECT_FALSE(s.place());
    EXPECT_FALSE(s.searched());
    EXPECT_FALSE(s.via());
    EXPECT_FALSE(s.deviceOnline());
    EXPECT_FALSE(s.updating(Date{0}));
}
