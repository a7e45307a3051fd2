#pragma once
// One connection to a D-Bus bus through sd-bus, driven by the main loop: its socket is watched by the
// loop and its time-outs are timers of the injected clock, so it needs no thread of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Result.h"

struct sd_bus;

namespace velto::platform {

// Main loop only: open, use and destroy it on the loop's thread.
class BusConnection {
public:
    // The session bus's address: DBUS_SESSION_BUS_ADDRESS when set, else the "bus" socket in
    // XDG_RUNTIME_DIR when it is there; none when the session has no bus.
    static std::optional<std::string> sessionAddress(const Environment& environment);

    // Connects to the bus at `address` and says hello; fails when nothing can be reached there.
    // A bus that turns out not to speak D-Bus is reported through onClosed.
    static Result<std::unique_ptr<BusConnection>> open(MainLoop& loop, Clock& clock, const std::string& address);

    // Closes the connection without waiting for anything; no callback runs after this.
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // For sd-bus calls. Messages queued outside a bus callback go out once wake() has been called.
    sd_bus* bus() const;
    // Has the loop process the connection soon: call it after queueing messages or adding slots.
    void wake();
    // False once the bus has gone away or refused us.
    bool isOpen() const;
    // Runs once, on the loop, when the connection is lost. It may destroy this connection.
    void onClosed(std::function<void()> callback);

    struct Impl;

private:
    explicit BusConnection(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

}  // namespace velto::platform
