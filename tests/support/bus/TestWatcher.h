#pragma once
// A tray's watcher for tests: holds org.kde.StatusNotifierWatcher on a private bus, takes items'
// registrations and says whether a host is there, as a desktop's tray does.

#include <memory>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/bus/BusConnection.h"

struct sd_bus_message;

namespace velto::test {

class TestWatcher {
public:
    struct Options {
        // A host showing the items has registered with the watcher.
        bool host = true;
        // Registrations are answered; a watcher that hangs leaves them unanswered.
        bool answers = true;
        // The watcher's object is there as soon as it holds its name; else only after exportObject(),
        // and calls before that are refused as calls to an unknown object.
        bool exported = true;
    };

    // Connects and takes the watcher's name, waiting (at most 10 s) until it holds it.
    TestWatcher(platform::MainLoop& loop, platform::Clock& clock, const std::string& address)
        : TestWatcher(loop, clock, address, Options{}) {}
    TestWatcher(platform::MainLoop& loop, platform::Clock& clock, const std::string& address, Options options);
    // Leaves the bus, as a tray that ends does.
    ~TestWatcher();
    TestWatcher(const TestWatcher&) = delete;
    TestWatcher& operator=(const TestWatcher&) = delete;

    bool holdsName() const { return holdsName_; }
    // The services items registered, in order of registration.
    const std::vector<std::string>& items() const { return items_; }
    // Waits (at most 10 s) until `count` registrations have arrived.
    bool waitForItems(std::size_t count);

    // A host registers with the watcher, which tells the items so.
    void addHost();
    // Adds the watcher's object, for a watcher made with `exported` false.
    void exportObject();
    // Whether a host is registered now. A host that registered through the bus (by calling
    // RegisterStatusNotifierHost) is forgotten, without a word to the items, when it leaves the bus.
    bool hostRegistered() const { return options_.host; }

    struct Calls;

private:

    platform::MainLoop& loop_;
    Options options_;
    std::unique_ptr<platform::BusConnection> connection_;
    bool holdsName_ = false;
    bool exported_ = false;
    // The unique name of the host that registered through the bus.
    std::string hostOwner_;
    std::vector<std::string> items_;
    std::vector<sd_bus_message*> unanswered_;
};

}  // namespace velto::test
