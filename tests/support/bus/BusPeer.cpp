/*
 * Sends each method call asynchronously and then runs the test's main loop until the reply
 * callback has fired, so code under test on that same loop can answer meanwhile. Property reads
 * and the wait in watch are built on that one call path. Signals take another way: a match
 * callback appends them to a list owned by the peer, whenever the loop handles the connection.
 */
#include "tests/support/bus/BusPeer.h"

#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <chrono>

namespace velto::test {

namespace {

constexpr auto answerLimit = std::chrono::seconds(30);

// Copies what it needs, because the message is only borrowed during the callback. Returning 0
// leaves the signal to other handlers too.
int recordSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& seen = *static_cast<std::vector<SeenSignal>*>(userdata);
    SeenSignal s;
    if (const char* v = sd_bus_message_get_sender(m)) s.sender = v;
    if (const char* v = sd_bus_message_get_path(m)) s.path = v;
    if (const char* v = sd_bus_message_get_member(m)) s.member = v;
    for (;;) {
        char type = 0;
        const char* contents = nullptr;
        // Zero means no arguments are left and a negative value an error; both end the loop. Only
        // top-level strings are kept: arguments "a", 5, "b" give {"a", "b"}, and an array of
        // strings is skipped whole.
        if (sd_bus_message_peek_type(m, &type, &contents) <= 0) break;
        if (type == 's') {
            const char* text = nullptr;
            if (sd_bus_message_read(m, "s", &text) < 0) break;
            s.strings.emplace_back(text ? text : "");
        } else if (sd_bus_message_skip(m, nullptr) < 0) {
            break;
        }
    }
    seen.push_back(std::move(s));
    return 0;
}

}  // namespace

void MessageUnref::operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }

// On failure connection_ stays null: call then reports "not connected" and watch does nothing, but
// connection() must not be used.
BusPeer::BusPeer(platform::MainLoop& loop, platform::Clock& clock, const std::string& address) : loop_(loop) {
    auto opened = platform::BusConnection::open(loop, clock, address);
    if (!opened) {
        ADD_FAILURE() << opened.error().message;
        return;
    }
    connection_ = std::move(opened.value());
}

// seen_ is declared after connection_ and would be destroyed first, so the connection is ended
// here, while the list its matches write to still exists.
BusPeer::~BusPeer() { connection_.reset(); }

BusReply BusPeer::call(const std::string& destination, const std::string& path, const std::string& interface,
                       const std::string& member, const std::function<void(sd_bus_message*)>& fill) {
    BusReply out;
    if (!connection_ || !connection_->isOpen()) {
        out.error = "not connected";
        return out;
    }
    sd_bus_message* request = nullptr;
    if (sd_bus_message_new_method_call(connection_->bus(), &request, destination.c_str(), path.c_str(),
                                       interface.c_str(), member.c_str()) < 0) {
        out.error = "couldn't make the call";
        return out;
    }
    // Owns the request from here on, so each return below releases it.
    Message held(request);
    if (fill) fill(request);
    struct Waiting {
        Message reply;
        bool done = false;
    } waiting;
    sd_bus_slot* slot = nullptr;
    auto answered = [](sd_bus_message* m, void* userdata, sd_bus_error*) -> int {
        auto& w = *static_cast<Waiting*>(userdata);
        // Takes a reference of its own, since the reply must outlive the callback.
        w.reply.reset(sd_bus_message_ref(m));
        w.done = true;
        return 0;
    };
    if (sd_bus_call_async(connection_->bus(), &slot, request, answered, &waiting, 0) < 0) {
        out.error = "couldn't send the call";
        return out;
    }
    connection_->wake();
    // A closed connection ends the wait too, rather than using up the whole limit.
    loop_.runUntil([&] { return waiting.done || !connection_->isOpen(); }, answerLimit);
    // Dropping the slot cancels a call still pending. It must happen before waiting goes out of
    // scope, or a late answer would write to a dead stack frame.
    sd_bus_slot_unref(slot);
    if (!waiting.done) {
        out.error = "no answer";
        return out;
    }
    // An error reply keeps its message as well; the "?" makes sure error isn't empty, which ok()
    // would take for success.
    if (const sd_bus_error* e = sd_bus_message_get_error(waiting.reply.get())) out.error = e->name ? e->name : "?";
    out.message = std::move(waiting.reply);
    return out;
}

BusReply BusPeer::property(const std::string& destination, const std::string& path, const std::string& interface,
                           const std::string& name) {
    BusReply reply = call(destination, path, "org.freedesktop.DBus.Properties", "Get", [&](sd_bus_message* m) {
        sd_bus_message_append(m, "ss", interface.c_str(), name.c_str());
    });
    if (reply.ok()) {
        char type = 0;
        const char* contents = nullptr;
        // Peeking gives the type inside the variant, which entering it requires: for a string
        // property contents is "s", and the caller can then read an "s" directly.
        if (sd_bus_message_peek_type(reply.message.get(), &type, &contents) <= 0 || type != 'v' ||
            sd_bus_message_enter_container(reply.message.get(), 'v', contents) < 0)
            reply.error = "not a variant";
    }
    return reply;
}

std::vector<std::string> BusPeer::propertyNames(const std::string& destination, const std::string& path,
                                                const std::string& interface) {
    std::vector<std::string> names;
    BusReply reply = call(destination, path, "org.freedesktop.DBus.Properties", "GetAll",
                          [&](sd_bus_message* m) { sd_bus_message_append(m, "s", interface.c_str()); });
    // A failed call gives an empty list, just like an interface without properties.
    if (!reply.ok()) return names;
    sd_bus_message* m = reply.message.get();
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return names;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(m, "s", &name) < 0) break;
        names.emplace_back(name ? name : "");
        // The value has to be passed over, because a container can be left only once it is read to
        // its end.
        sd_bus_message_skip(m, "v");
        sd_bus_message_exit_container(m);
    }
    return names;
}

// The match holds a raw pointer to the list, so the list may be cleared, as forget does, but not
// replaced while the connection lives.
void BusPeer::watch(const std::string& rule) {
    if (!connection_) return;
    // The match lives as long as the connection (and the list it fills with it).
    ASSERT_GE(sd_bus_add_match_async(connection_->bus(), nullptr, rule.c_str(), recordSignal, nullptr, seen_.get()), 0);
    connection_->wake();
    // The bus answers in order, so once it answers this it has taken the rule.
    BusReply ping = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping");
    EXPECT_TRUE(ping.ok()) << ping.error;
}

}  // namespace velto::test
