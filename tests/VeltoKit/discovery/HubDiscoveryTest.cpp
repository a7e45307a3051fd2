/*
 * Drives hub discovery without a network: the test plays the service browser's events by hand and
 * moves a manual clock, then looks at the list of hubs, the refusal flag and the number of change
 * calls. Rig ties these together, and its maker hands discovery a new fake browser for each
 * browse, keeping the old ones so that their late events can be played too. Waits run as tasks on
 * the rig's loop and move on when the loop runs or the clock advances. The last tests use the real
 * Avahi browser with a bus address that leads nowhere.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/discovery/AvahiBrowser.h"
#include "VeltoKit/discovery/HubDiscovery.h"
#include "VeltoKit/hub/HubRoutes.h"
#include "tests/support/ExitRace.h"

using namespace velto::kit;
using namespace velto::platform;
using State = ServiceBrowser::State;
using Record = std::map<std::string, std::string>;

namespace {

// Stands in for the network: the test plays the browser's callbacks.
struct FakeBrowser : ServiceBrowser {
    // Kept after cancel(), so a test can still send events from a browser that discovery has
    // already dropped.
    Handlers handlers;
    bool cancelled = false;
    void start(Handlers h) override { handlers = std::move(h); }
    void cancel() override { cancelled = true; }
    // Calls the handler directly on the test's thread, so its effects can be checked on the next
    // line. Without a code the handler gets no error at all, rather than an error of zero.
    void state(State s, std::optional<int> code = std::nullopt) {
        handlers.state(s, code ? std::optional<Error>(Error{*code, "x"}) : std::nullopt);
    }
    void results(std::vector<Result> r) { handlers.results(std::move(r)); }
};

ServiceBrowser::Result service(std::string name, Record txt) { return {std::move(name), std::move(txt)}; }
Record hubRecord(std::string id, std::string host = "studio.local", std::string port = "7480") {
    return {{"id", std::move(id)}, {"host", std::move(host)}, {"port", std::move(port)}};
}

// The maker and the change handler hold this rig's address, so a rig must stay where it was built.
// The loop comes before the clock, which is built on it, and the lists the maker fills come before
// discovery.
struct Rig {
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    std::vector<std::shared_ptr<FakeBrowser>> browsers;
    std::vector<std::string> typesAsked;
    std::shared_ptr<HubDiscovery> discovery = HubDiscovery::make(
        [this](const std::string& type) {
            typesAsked.push_back(type);
            browsers.push_back(std::make_shared<FakeBrowser>());
            return browsers.back();
        },
        clock);
    int changes = 0;
    Rig() {
        discovery->onChange([this] { ++changes; });
    }
    // The newest browser. Something must have started a browse first, since back() on an empty
    // vector is undefined.
    FakeBrowser& browser() { return *browsers.back(); }

    // A settling wait run as a task; `got` fills in when it gives its list.
    struct Wait {
        std::optional<std::vector<FoundHub>> got;
        Task task;
    };
    // Starts the wait and runs the loop until nothing more is ready, so on return the wait has
    // either given its list or is held up by the clock or an event. The coroutine writes through a
    // plain pointer, so the caller must keep the returned Wait until the task ends.
    std::unique_ptr<Wait> settle(double seconds) {
        auto w = std::make_unique<Wait>();
        // The lambda captures nothing and takes all it needs as parameters: those are copied into
        // the coroutine's frame, while captures would be lost with the temporary lambda at the
        // first suspension.
        w->task = spawn(loop, [](std::shared_ptr<HubDiscovery> d, double s, Wait* w) -> asio::awaitable<void> {
            w->got = co_await d->foundAfterSettling(s);
        }(discovery, seconds, w.get()));
        loop.runUntilIdle();
        return w;
    }
};

std::vector<std::string> ids(const std::vector<FoundHub>& hubs) {
    std::vector<std::string> out;
    for (auto& h : hubs) out.push_back(h.id);
    return out;
}

}  // namespace

// A record needs an id, a host and a port under exactly these lower-case keys. The port runs from
// 1 to 65535, so 65535 gives a URL and 65536 gives none; a leading plus is accepted and disappears
// from the URL, while a minus, a space or a letter spoils the record.
TEST(FoundHub, ReadsOnlyWholeRecords) {
    struct Case {
        Record record;
        std::optional<std::string> url;
    };
    std::vector<Case> cases{
        {hubRecord("h1"), "http://studio.local:7480"},
        {hubRecord("h1", "192.168.1.20", "+7480"), "http://192.168.1.20:7480"},
        {hubRecord("h1", "studio", "1"), "http://studio:1"},
        {hubRecord("h1", "studio", "65535"), "http://studio:65535"},
        {hubRecord("h1", "studio", "0"), std::nullopt},
        {hubRecord("h1", "studio", "65536"), std::nullopt},
        {hubRecord("h1", "studio", "74a0"), std::nullopt},
        {hubRecord("h1", "studio", ""), std::nullopt},
        {hubRecord("h1", "studio", "-7480"), std::nullopt},
        {hubRecord("h1", "studio", " 7480"), std::nullopt},
        {hubRecord("h1", "-studio"), std::nullopt},
        {hubRecord("h1", ".studio"), std::nullopt},
        {hubRecord("h1", "stu_dio"), std::nullopt},
        {hubRecord("h1", "fe80::1"), std::nullopt},
        {hubRecord("h1", ""), std::nullopt},
        {hubRecord("h1", "stüdio"), std::nullopt},
        {hubRecord("h1", "studio/x"), std::nullopt},
        {hubRecord(""), std::nullopt},
        {{{"host", "studio"}, {"port", "7480"}}, std::nullopt},
        {{{"id", "h1"}, {"port", "7480"}}, std::nullopt},
        {{{"id", "h1"}, {"host", "studio"}}, std::nullopt},
        {{{"ID", "h1"}, {"host", "studio"}, {"port", "7480"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto hub = FoundHub::from("Studio Mac", c.record);
        // Looks before calling at(), which throws for a missing key, as some records lack the host
        // or the port on purpose.
        auto where = c.record.count("host") ? c.record.at("host") : "-";
        ASSERT_EQ(hub.has_value(), c.url.has_value()) << where << " " << (c.record.count("port") ? c.record.at("port") : "-");
        if (!hub) continue;
        EXPECT_EQ(hub->url.text(), *c.url);
        EXPECT_EQ(hub->name, "Studio Mac");
        EXPECT_EQ(hub->id, "h1");
    }
}

TEST(HubDiscovery, KeepsTheReadableServicesInTheBrowsersOrder) {
    Rig rig;
    EXPECT_TRUE(rig.discovery->found().empty());
    EXPECT_TRUE(rig.browsers.empty());  // reading starts nothing
    // Unlike found(), foundNow() starts the browse, yet it returns at once with what is known,
    // which is nothing so far.
    EXPECT_TRUE(rig.discovery->foundNow().empty());
    ASSERT_EQ(rig.browsers.size(), 1u);
    EXPECT_EQ(rig.typesAsked, std::vector<std::string>{"_velto._tcp"});
    // Starting again while a browse runs must not make a second browser.
    rig.discovery->start();
    EXPECT_EQ(rig.browsers.size(), 1u);
    // Three of the six are dropped: one for the underscore in its host, one without a TXT record
    // and one without a name. The two with id "z" both stay, since discovery doesn't merge
    // services by id.
    rig.browser().results({service("Zed", hubRecord("z")), service("Bad", hubRecord("b", "x_y")),
                           ServiceBrowser::Result{std::string("No TXT"), std::nullopt},
                           ServiceBrowser::Result{std::nullopt, hubRecord("n")}, service("Again", hubRecord("z", "10.0.0.5")),
                           service("Alpha", hubRecord("a"))});
    EXPECT_EQ(ids(rig.discovery->found()), (std::vector<std::string>{"z", "z", "a"}));
    EXPECT_EQ(rig.discovery->found()[1].name, "Again");
    // One event counts as one change, however many services it carries.
    EXPECT_EQ(rig.changes, 1);
    // Each results event replaces the list whole.
    rig.browser().results({service("Alpha", hubRecord("a"))});
    EXPECT_EQ(ids(rig.discovery->found()), std::vector<std::string>{"a"});
    EXPECT_EQ(rig.changes, 2);
}

TEST(HubDiscovery, SettlingWaitsForTheFirstHubOrTheSettleTime) {
    {
        Rig rig;
        auto w = rig.settle(1.5);
        // 1.3 s is short of the 1.5 s settle time; the next step brings the clock to 1.55 s and
        // ends the wait with an empty list.
        rig.clock.advance(Duration(1.3));
        EXPECT_FALSE(w->got);
        rig.clock.advance(Duration(0.25));
        ASSERT_TRUE(w->got);
        EXPECT_TRUE(w->got->empty());
    }
    {
        Rig rig;
        auto w = rig.settle(1.5);
        rig.clock.advance(Duration(0.3));
        rig.browser().results({service("Studio", hubRecord("h1"))});
        // The clock stands at 0.4 s, well before 1.5 s, so it is the hub that ended the wait.
        rig.clock.advance(Duration(0.1));
        ASSERT_TRUE(w->got);
        EXPECT_EQ(ids(*w->got), std::vector<std::string>{"h1"});
    }
    {
        // The settle time counts from the start of the browse, not from the call.
        Rig rig;
        rig.discovery->start();
        rig.clock.advance(Duration(10));
        // Ten seconds of browsing have already used up the 1.5 s, so the wait ends inside settle()
        // with no further clock step.
        auto w = rig.settle(1.5);
        ASSERT_TRUE(w->got);
        EXPECT_TRUE(w->got->empty());
    }
    {
        // A cancelled waiter gives what there is at once.
        Rig rig;
        auto w = rig.settle(1.5);
        w->task.cancel();
        // The clock isn't moved here, so the cancellation alone must wake the waiter. It still
        // gives a list instead of leaving by an exception that would keep `got` unset.
        rig.loop.runUntilIdle();
        ASSERT_TRUE(w->got);
        EXPECT_TRUE(w->task.done());
    }
}

TEST(HubDiscovery, RefusedAccessEndsTheWaitAndReadyClearsIt) {
    Rig rig;
    auto w = rig.settle(1.5);
    // A refusal arrives as a waiting state with this one code, not as a failure, so the browse
    // stays in place and can later become ready.
    rig.browser().state(State::waiting, ServiceBrowser::policyDenied);
    EXPECT_TRUE(rig.discovery->notAllowed());
    EXPECT_EQ(rig.changes, 1);
    // Just 0.1 s of the 1.5 s has passed: with access refused, the rest of the wait would bring
    // nothing.
    rig.clock.advance(Duration(0.1));
    ASSERT_TRUE(w->got);
    EXPECT_TRUE(w->got->empty());
    rig.browser().state(State::ready);
    EXPECT_FALSE(rig.discovery->notAllowed());
    // Waiting with any other error isn't a refusal, so the flag stays down.
    rig.browser().state(State::waiting, -65554);
    EXPECT_FALSE(rig.discovery->notAllowed());
    // Every state event is announced, including the last one, which changed nothing that can be
    // read.
    EXPECT_EQ(rig.changes, 3);
}

TEST(HubDiscovery, AFailedBrowseIsDroppedAndTheNextStartBrowsesAgain) {
    Rig rig;
    rig.discovery->start();
    rig.browser().results({service("Studio", hubRecord("h1"))});
    std::vector<std::string> seenByHandler;
    // Takes the place of the rig's counter, as discovery holds a single handler. It copies the
    // list at the moment of the call, which shows whether the call came before or after the
    // emptying.
    rig.discovery->onChange([&] { seenByHandler = ids(rig.discovery->found()); });
    auto first = rig.browsers.back();
    first->state(State::failed, -65563);
    // The handler ran while the old list still stood; it isn't called again for the emptying.
    EXPECT_EQ(seenByHandler, std::vector<std::string>{"h1"});
    EXPECT_TRUE(rig.discovery->found().empty());
    EXPECT_TRUE(first->cancelled);
    EXPECT_FALSE(rig.discovery->notAllowed());
    rig.discovery->start();
    // The failed browser isn't used again: the maker is asked for a new one.
    ASSERT_EQ(rig.browsers.size(), 2u);
    // A late results event of the replaced browser changes nothing but is still announced.
    seenByHandler = {"unset"};
    first->results({service("Old", hubRecord("old"))});
    EXPECT_TRUE(rig.discovery->found().empty());
    // The handler ran and found an empty list; had it not been called, "unset" would still be
    // there.
    EXPECT_TRUE(seenByHandler.empty());
    // A failure of a replaced browser leaves the current one alone.
    first->state(State::failed, -65563);
    rig.discovery->start();
    // start() made no third browser, so the second browse was still held as running.
    EXPECT_EQ(rig.browsers.size(), 2u);
}

TEST(HubDiscovery, StopForgetsTheHubsButNotTheRefusal) {
    Rig rig;
    rig.discovery->start();
    rig.browser().results({service("Studio", hubRecord("h1"))});
    // Sent after the results, so both a hub and a refusal are there when stop() has to tell them
    // apart.
    rig.browser().state(State::waiting, ServiceBrowser::policyDenied);
    auto first = rig.browsers.back();
    rig.discovery->stop();
    EXPECT_TRUE(first->cancelled);
    EXPECT_TRUE(rig.discovery->found().empty());
    EXPECT_TRUE(rig.discovery->notAllowed());
    // The browser's events after it went are ignored.
    first->results({service("Studio", hubRecord("h1"))});
    EXPECT_TRUE(rig.discovery->found().empty());
    // Asking again after a stop starts a new browse. The new browser has reported nothing yet, so
    // the list is empty though a second browser exists.
    EXPECT_TRUE(rig.discovery->foundNow().empty());
    EXPECT_EQ(rig.browsers.size(), 2u);
}

TEST(HubDiscovery, OneChangeHandlerAtATime) {
    Rig rig;
    int first = 0, second = 0;
    rig.discovery->onChange([&] { ++first; });
    rig.discovery->onChange([&] { ++second; });
    rig.discovery->start();
    rig.browser().state(State::ready);
    // Setting a handler replaces the one before, so the first never hears of this event.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // A null handler turns the announcements off, and the event that follows must pass without
    // calling anything.
    rig.discovery->onChange(nullptr);
    rig.browser().state(State::ready);
    EXPECT_EQ(second, 1);
    // A handler may call back in without blocking.
    rig.discovery->onChange([&] { rig.discovery->stop(); });
    // The handler stops discovery from inside this very event, so the list just stored is gone
    // again by the time results() returns. Holding a lock across the handler call would hang here.
    rig.browser().results({service("Studio", hubRecord("h1"))});
    EXPECT_TRUE(rig.discovery->found().empty());
}

TEST(HubDiscovery, FeedsTheRouteKeeper) {
    Rig rig;
    MemoryDefaults store;
    HubSignals signals;
    std::vector<std::string> probed;
    HubRoutes::Sources sources;
    // This source may wait for a first hub while the next one answers at once; both read the same
    // discovery, so they share one browse.
    sources.found = rig.discovery->settlingSource(HubDiscovery::widgetSettle);
    sources.foundNow = rig.discovery->nowSource();
    // With no configured addresses and no guesses, the chosen address can have come from discovery
    // alone.
    sources.configured = [] { return std::vector<Url>{}; };
    sources.guesses = [] { return std::vector<Url>{}; };
    // Agrees that any address is hub h1 and notes what was asked. A coroutine lambda reaches its
    // captures through the lambda object, so that object has to live until the coroutine is done.
    HelloProbe probe = [&](Url u) -> asio::awaitable<ProbeResult> {
        probed.push_back(u.text());
        co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}};
    };
    auto routes = HubRoutes::make("vk_test_key", sources, signals, store, rig.clock, probe);
    std::optional<Url> chosen;
    // The result is written through a reference, so `chosen` is declared before the task and must
    // outlive it.
    auto task = spawn(rig.loop, [](std::shared_ptr<HubRoutes> r, std::optional<Url>& out) -> asio::awaitable<void> {
        out = co_await r->resolve();
    }(routes, chosen));
    // Lets resolve() run up to its wait, which starts the browse. Before that there is no browser
    // to send results from.
    rig.loop.runUntilIdle();
    ASSERT_EQ(rig.browsers.size(), 1u);
    rig.browser().results({service("Studio", hubRecord("h1", "192.168.1.20"))});
    // At most 20 steps of 0.1 s, 2 s in all, so a resolve that never finishes fails the assertion
    // below instead of hanging.
    for (int i = 0; i < 20 && !chosen; ++i) rig.clock.advance(Duration(0.1));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->text(), "http://192.168.1.20:7480");
    // The address was probed once, although two sources can offer it.
    EXPECT_EQ(probed, std::vector<std::string>{"http://192.168.1.20:7480"});
}

TEST(AvahiBrowser, WithoutTheDaemonTheBrowseFailsCleanly) {
    // The bus address points nowhere, so nothing can reach a real network.
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied before the variable is changed, as the pointer from getenv may no longer be valid
    // after setenv.
    std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velto-test-bus", 1);
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    auto discovery = HubDiscovery::make(AvahiBrowser::maker(), clock);
    // Atomic, so the count may be raised on one thread while another reads it.
    std::atomic<int> changes{0};
    discovery->onChange([&] { ++changes; });
    // The second round shows that a failed browse leaves discovery able to start another.
    for (int browse = 0; browse < 2; ++browse) {
        int was = changes;
        EXPECT_TRUE(discovery->foundNow().empty());
        // The bus connection fails in real time, which the manual clock doesn't govern, so the
        // wait has a limit of ten real seconds.
        loop.runUntil([&] { return changes > was; }, std::chrono::seconds(10));
        // Exactly one announcement for each failed browse.
        EXPECT_EQ(changes, was + 1);
        EXPECT_TRUE(discovery->found().empty());
        EXPECT_FALSE(discovery->notAllowed());
    }
    // Discovery goes before the environment is changed back, since setenv must not run while
    // another thread may be reading the environment.
    discovery->stop();
    discovery.reset();
    if (before)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", before->c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// A browser let go by its own handler is taken apart off its poll thread. The program ends while that
// handler still runs: exit waits for it rather than destroying what it uses under it.
namespace {
// Runs in the death test's child process, so the changed environment variable needn't be put back.
[[noreturn]] void exitWhileABrowserGoesOnItsOwnThread() {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velto-test-bus", 1);
    // Static, so the handler can reach it without a capture. That matters because the reset inside
    // the handler lets go of the browser whose call is still running.
    static std::shared_ptr<ServiceBrowser> held = std::make_shared<AvahiBrowser>("_velto._tcp");
    held->start({[](State, std::optional<ServiceBrowser::Error>) {
                     held.reset();
                     velto::test::exitRace.useWhileExiting();
                 },
                 {}});
    // Exit must begin while the handler is at work. Without this wait the process could end first
    // and the test would show nothing.
    velto::test::exitRace.waitUntilRunning();
    velto::test::exitRace.exitNow(0);
}
}  // namespace

TEST(AvahiBrowserDeathTest, ExitWaitsForAHandlerThatLetsItsBrowserGo) {
    // This style starts the test program afresh for the child instead of going on from a bare
    // fork, which would carry over just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A crash or a signal during exit gives another status than 0 and fails the test.
    EXPECT_EXIT(exitWhileABrowserGoesOnItsOwnThread(), testing::ExitedWithCode(0), "");
}
