#pragma once
// A test's own connection to a bus, driven by the test's main loop like the code under test: it calls
// methods and reads properties, waiting for each answer by running the loop (at most 10 s), and records
// the signals it is told to watch.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/bus/BusConnection.h"

struct sd_bus_message;

namespace velto::test {

struct MessageUnref {
    void operator()(sd_bus_message* m) const;
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

struct BusReply {
    Message message;
    // The D-Bus error's name; empty for a method return.
    std::string error;
    bool ok() const { return message && error.empty(); }
};

struct SeenSignal {
    std::string sender;
    std::string path;
    std::string member;
    // The signal's string arguments, in order.
    std::vector<std::string> strings;
    bool operator==(const SeenSignal&) const = default;
};

class BusPeer {
public:
    // Connects to `address`; a failed test assertion when it can't.
    BusPeer(platform::MainLoop& loop, platform::Clock& clock, const std::string& address);
    ~BusPeer();
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    platform::BusConnection& connection() { return *connection_; }
    platform::MainLoop& loop() { return loop_; }

    // Calls a method; `fill` appends its arguments. Waits for the answer; an empty message on time-out.
    BusReply call(const std::string& destination, const std::string& path, const std::string& interface,
                  const std::string& member, const std::function<void(sd_bus_message*)>& fill = {});
    // Properties.Get: on success the reply's read position is inside the variant.
    BusReply property(const std::string& destination, const std::string& path, const std::string& interface,
                      const std::string& name);
    // Properties.GetAll: the names given, in order.
    std::vector<std::string> propertyNames(const std::string& destination, const std::string& path,
                                           const std::string& interface);

    // Records, from now on, every signal that matches `rule`; returns once the bus has taken the rule.
    void watch(const std::string& rule);
    const std::vector<SeenSignal>& seen() const { return *seen_; }
    void forget() { seen_->clear(); }

private:
    platform::MainLoop& loop_;
    std::unique_ptr<platform::BusConnection> connection_;
    std::shared_ptr<std::vector<SeenSignal>> seen_ = std::make_shared<std::vector<SeenSignal>>();
};

}  // namespace velto::test
