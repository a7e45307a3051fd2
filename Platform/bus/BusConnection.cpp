/*
 * Drives one sd-bus connection from the main loop. arm() asks sd-bus which socket events and
 * deadline it waits for, and each of these leads to process(), which drains the bus and arms
 * again. Errors in either end in lost(), which marks the connection closed and posts the owner's
 * callback. Queued handlers hold the shared state weakly, so one that fires after it is gone does
 * nothing.
 */
#include "Platform/bus/BusConnection.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include <asio/posix/stream_descriptor.hpp>

namespace velto::platform {

namespace {

// sd_bus_get_timeout gives an absolute CLOCK_MONOTONIC time in microseconds, so the current time
// must come from the same clock. 2 s and 500'000 ns give 2'000'500.
std::uint64_t monotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// The value sd-bus itself uses for "no time-out"; in timerDue it means no timer is set.
constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

}  // namespace

struct BusConnection::Impl : std::enable_shared_from_this<BusConnection::Impl> {
    Impl(MainLoop& l, Clock& c, sd_bus* b) : loop(l), clock(c), bus(b), socket(l.context(), sd_bus_get_fd(b)) {}

    ~Impl() {
        // The socket belongs to sd-bus, which closes it.
        asio::error_code ignored;
        socket.cancel(ignored);
        // Without this the descriptor's own destructor would close the same number again after
        // sd-bus had closed it.
        socket.release();
        sd_bus_close_unref(bus);
    }

    // Handles whatever the bus has ready (replies, calls, signals, time-outs), then waits again.
    void process() {
        // Cleared before any handler runs, so a wake() from inside one queues another pass.
        processQueued = false;
        if (!open) return;
        auto self = shared_from_this();  // a handler may drop the last BusConnection
        for (;;) {
            // One call handles a single step and returns above zero while there may be more, hence
            // the loop until 0.
            int r = sd_bus_process(bus, nullptr);
            if (!open) return;
            if (r < 0) return lost();
            if (r == 0) break;
        }
        if (sd_bus_is_open(bus) <= 0) return lost();
        arm();
    }

    void arm() {
        if (!open) return;
        int events = sd_bus_get_events(bus);
        if (events < 0) return lost();
        std::weak_ptr<Impl> weak = weak_from_this();
        // A wait fires once, and arm() runs after every pass; the flag keeps a second wait from
        // being added while one is outstanding.
        if ((events & POLLIN) && !readWaiting) {
            readWaiting = true;
            socket.async_wait(asio::posix::stream_descriptor::wait_read, [weak](const asio::error_code& ec) {
                auto self = weak.lock();
                if (!self) return;
                self->readWaiting = false;
                // Other errors still go on to process(), so that sd-bus meets the broken socket
                // itself.
                if (ec != asio::error::operation_aborted) self->process();
            });
        }
        if ((events & POLLOUT) && !writeWaiting) {
            writeWaiting = true;
            socket.async_wait(asio::posix::stream_descriptor::wait_write, [weak](const asio::error_code& ec) {
                auto self = weak.lock();
                if (!self) return;
                self->writeWaiting = false;
                if (ec != asio::error::operation_aborted) self->process();
            });
        }
        std::uint64_t due = never;
        if (sd_bus_get_timeout(bus, &due) < 0) due = never;
        if (due == never) {
            timer.cancel();
            timerDue = never;
            return;
        }
        std::uint64_t now = monotonicMicroseconds();
        // Also keeps the unsigned subtraction below from wrapping. The pass is posted, not called,
        // because arm() is itself called from process() and would recurse.
        if (due <= now) {
            timer.cancel();
            timerDue = never;
            processSoon();
            return;
        }
        // The deadline often stays the same between passes; the running timer is then kept.
        if (due == timerDue && timer.holds()) return;
        timerDue = due;
        // With due at 5'000'000 and now at 4'250'000 the timer is set for 0.75 s.
        timer = clock.after(Duration(static_cast<double>(due - now) / 1e6), [weak] {
            if (auto self = weak.lock()) {
                self->timerDue = never;
                self->timer.release();
                self->process();
            }
        });
    }

    void processSoon() {
        // Several wakes before the next pass share one posted call.
        if (processQueued || !open) return;
        processQueued = true;
        loop.post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->process();
        });
    }

    void lost() {
        if (!open) return;
        open = false;
        timer.cancel();
        asio::error_code ignored;
        socket.cancel(ignored);
        // Taken out so it runs at most once, and posted because it may destroy the connection
        // while process() is still on the stack.
        if (auto callback = std::exchange(onClosed, nullptr)) loop.post(std::move(callback));
    }

    MainLoop& loop;
    Clock& clock;
    sd_bus* bus;
    asio::posix::stream_descriptor socket;
    TimerHandle timer;
    std::uint64_t timerDue = never;
    bool readWaiting = false;
    bool writeWaiting = false;
    bool processQueued = false;
    bool open = true;
    std::function<void()> onClosed;
};

std::optional<std::string> BusConnection::sessionAddress(const Environment& environment) {
    // A variable that is set but empty counts as unset. With XDG_RUNTIME_DIR at /run/user/1000 the
    // fallback is unix:path=/run/user/1000/bus.
    if (auto it = environment.find("DBUS_SESSION_BUS_ADDRESS"); it != environment.end() && !it->second.empty())
        return it->second;
    if (auto it = environment.find("XDG_RUNTIME_DIR"); it != environment.end() && !it->second.empty()) {
        std::filesystem::path socket = std::filesystem::path(it->second) / "bus";
        std::error_code ec;
        if (socket.is_absolute() && std::filesystem::is_socket(socket, ec)) return "unix:path=" + socket.string();
    }
    return std::nullopt;
}

Result<std::unique_ptr<BusConnection>> BusConnection::open(MainLoop& loop, Clock& clock, const std::string& address) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    // Each step runs only if the ones before it succeeded, so r keeps the first failure as a
    // negative errno.
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    if (r >= 0 && sd_bus_get_fd(bus) < 0) r = -ENOTCONN;
    if (r < 0) {
        // Accepts the null left behind when sd_bus_new failed.
        sd_bus_close_unref(bus);
        return Error{"Couldn't connect to the bus at " + address + ": " + std::strerror(-r)};
    }
    auto impl = std::make_shared<Impl>(loop, clock, bus);
    // Can't be done in the constructor: weak_from_this() works only once a shared_ptr owns the
    // object.
    impl->arm();
    // Hello and anything queued before the first wait go out on the first pass.
    impl->processSoon();
    return std::unique_ptr<BusConnection>(new BusConnection(std::move(impl)));
}

BusConnection::~BusConnection() {
    // A process() further up the stack may keep the state alive past this point; it sees the flag
    // and stops.
    impl_->open = false;
    impl_->onClosed = nullptr;
    impl_->timer.cancel();
}

sd_bus* BusConnection::bus() const { return impl_->bus; }

void BusConnection::wake() { impl_->processSoon(); }

bool BusConnection::isOpen() const { return impl_->open; }

void BusConnection::onClosed(std::function<void()> callback) {
    // After a loss the callback is dropped without being run, so a late caller has to check
    // isOpen().
    if (impl_->open) impl_->onClosed = std::move(callback);
}

}  // namespace velto::platform
