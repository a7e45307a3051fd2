/*
 * Answers StatusNotifierWatcher calls on a test's bus while the main loop passed in by the test
 * runs. The constructor connects, adds the object, then asks for the name and waits for it; a step
 * that fails is reported as a test failure. sd-bus hands the static functions in Calls the
 * TestWatcher as userdata, and they record what they hear in items_, hostOwner_ and options_. The
 * copy in options_ is live state: its host flag changes as hosts come and go.
 */
#include "tests/support/bus/TestWatcher.h"

#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace velto::test {

namespace {

constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";

}  // namespace

struct TestWatcher::Calls {
    // Each readable call adds an entry, a repeated one too, and does so before the choice to
    // answer, so waitForItems() also counts calls left hanging.
    static int registerItem(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<TestWatcher*>(userdata);
        const char* service = nullptr;
        int r = sd_bus_message_read(m, "s", &service);
        if (r < 0) return r;
        // An item may give its object's path instead of a name: then its sender is the service.
        std::string name = service ? service : "";
        // Called with "/StatusNotifierItem" by the connection :1.7, this records ":1.7".
        if (name.starts_with('/')) name = sd_bus_message_get_sender(m);
        self.items_.push_back(name);
        if (!self.options_.answers) {
            // The reference keeps the call alive past this handler, and returning 1 tells sd-bus
            // it was handled, so no error reply is sent and the caller goes on waiting.
            self.unanswered_.push_back(sd_bus_message_ref(m));
            return 1;
        }
        sd_bus_emit_signal(sd_bus_message_get_bus(m), watcherPath, watcherInterface, "StatusNotifierItemRegistered",
                           "s", name.c_str());
        return sd_bus_reply_method_return(m, nullptr);
    }

    static int registerHost(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<TestWatcher*>(userdata);
        const char* service = nullptr;
        int r = sd_bus_message_read(m, "s", &service);
        if (r < 0) return r;
        self.options_.host = true;
        // A connection that leaves is announced under its unique name, so the sender is kept and
        // not the service string. One owner is remembered: a later host replaces it.
        if (const char* sender = sd_bus_message_get_sender(m)) self.hostOwner_ = sender;
        sd_bus_emit_signal(sd_bus_message_get_bus(m), watcherPath, watcherInterface, "StatusNotifierHostRegistered",
                           nullptr);
        return sd_bus_reply_method_return(m, nullptr);
    }

    // One getter serves all three properties; a name that matches neither test falls through to
    // the list of items.
    static int property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                        void* userdata, sd_bus_error*) {
        auto& self = *static_cast<TestWatcher*>(userdata);
        std::string_view p = property;
        if (p == "IsStatusNotifierHostRegistered") return sd_bus_message_append(reply, "b", self.options_.host ? 1 : 0);
        if (p == "ProtocolVersion") return sd_bus_message_append(reply, "i", 0);
        int r = sd_bus_message_open_container(reply, 'a', "s");
        for (const auto& item : self.items_)
            if (r >= 0) r = sd_bus_message_append(reply, "s", item.c_str());
        if (r >= 0) r = sd_bus_message_close_container(reply);
        return r;
    }

    // Like several desktops' watchers, it forgets a host that left and tells no one.
    static int nameOwner(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<TestWatcher*>(userdata);
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || !name) return 0;
        // While hostOwner_ is empty, as with a host set through Options, no departure clears the
        // flag.
        if (!self.hostOwner_.empty() && self.hostOwner_ == name && (!after || !*after)) {
            self.hostOwner_.clear();
            self.options_.host = false;
        }
        return 0;
    }

    static const sd_bus_vtable vtable[];
};

// The offset 0 given for each property makes sd-bus pass the getter the object's own userdata, the
// TestWatcher, unshifted.
const sd_bus_vtable TestWatcher::Calls::vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", registerItem, 0),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", registerHost, 0),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", property, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", property, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
    SD_BUS_SIGNAL("StatusNotifierHostUnregistered", "", 0),
    SD_BUS_VTABLE_END,
};

TestWatcher::TestWatcher(platform::MainLoop& loop, platform::Clock& clock, const std::string& address,
                         Options options)
    : loop_(loop), options_(options) {
    auto opened = platform::BusConnection::open(loop, clock, address);
    if (!opened) {
        ADD_FAILURE() << opened.error().message;
        return;
    }
    connection_ = std::move(opened.value());
    sd_bus* bus = connection_->bus();
    // The object goes up before the name is asked for, so a client that reacts to the name finds
    // it there.
    if (options_.exported) exportObject();
    // arg2 is the new owner, so the match picks the changes that leave a name without one. With no
    // slot asked for, it lives as long as the bus.
    if (sd_bus_add_match(bus, nullptr,
                         "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg2=''",
                         Calls::nameOwner, this) < 0)
        ADD_FAILURE() << "the watcher's match wasn't added";
    auto taken = [](sd_bus_message* m, void* userdata, sd_bus_error*) -> int {
        *static_cast<bool*>(userdata) = !sd_bus_message_is_method_error(m, nullptr);
        return 0;
    };
    // The reply comes in while the loop runs below, and its handler writes straight into
    // holdsName_.
    if (sd_bus_request_name_async(bus, nullptr, "org.kde.StatusNotifierWatcher", 0, taken, &holdsName_) < 0) {
        ADD_FAILURE() << "the watcher's name wasn't asked for";
        return;
    }
    connection_->wake();
    loop_.runUntil([&] { return holdsName_; }, std::chrono::seconds(30));
    EXPECT_TRUE(holdsName_) << "the watcher's name wasn't taken";
}

TestWatcher::~TestWatcher() {
    // Each kept message holds a reference to its bus, so these go first. The connection is then
    // dropped while the members its handlers write to still exist.
    for (auto* m : unanswered_) sd_bus_message_unref(m);
    connection_.reset();
}

bool TestWatcher::waitForItems(std::size_t count) {
    return loop_.runUntil([&] { return items_.size() >= count; }, std::chrono::seconds(60));
}

void TestWatcher::exportObject() {
    // exported_ is set by a successful add alone, so a second call does nothing but a failed one
    // can be repeated.
    if (exported_ || !connection_) return;
    exported_ = sd_bus_add_object_vtable(connection_->bus(), nullptr, watcherPath, watcherInterface, Calls::vtable, this) >= 0;
    if (!exported_) ADD_FAILURE() << "the watcher's object wasn't added";
}

void TestWatcher::addHost() {
    // The flag is set before the signal, so an item that asks on hearing it reads true.
    options_.host = true;
    if (!connection_) return;
    sd_bus_emit_signal(connection_->bus(), watcherPath, watcherInterface, "StatusNotifierHostRegistered", nullptr);
    connection_->wake();
}

}  // namespace velto::test
